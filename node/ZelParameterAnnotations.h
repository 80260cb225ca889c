#pragma once
/**
 * The annotation texts of a generated class's parameters.
 *
 * The generated class modules (the list makers and the subcompositions'
 * published-port classes) keep, beside their metadata text, one annotation
 * for each parameter of their event function, in parameter order: its role
 * ("zelInputData", "zelInputEvent", "zelOutputData" or "zelOutputEvent"),
 * for a data parameter "zelType:" and the type's name, and "zelDetails:" with
 * a JSON object: {} for a data parameter, and for an event parameter the port
 * whose event it is ({"data":"list"}; {} for an event-only port). Hand-written
 * classes carry none.
 *
 * Each module's annotations are a constant named by the class's entry prefix
 * in zel::node::parameterAnnotations. They describe the class to tools:
 * nothing reads them while the composition runs. Static, immutable; any thread.
 */

#include <cstddef>

namespace zel::node
{

/// The annotation texts of one parameter; `type` is NULL for an event parameter.
struct ParameterAnnotation
{
	const char *role;
	const char *type;
	const char *details;
};

/// A class's annotations, one per parameter of its event function.
struct ParameterAnnotations
{
	const ParameterAnnotation *parameters;
	std::size_t count;
};

/// The number of parameters of a function type.
template <class F>
constexpr std::size_t parameterCount = 0;
template <class R, class... Ps>
constexpr std::size_t parameterCount<R (*)(Ps...)> = sizeof...(Ps);

}

// One parameter each: the data of an input or output of type T, the event flag of port P.
#define ZEL_ANNOTATE_INPUT_DATA(T) {"zelInputData", "zelType:" #T, "zelDetails:{}"}
#define ZEL_ANNOTATE_INPUT_EVENT(P) {"zelInputEvent", nullptr, "zelDetails:{\"data\":\"" #P "\"}"}
#define ZEL_ANNOTATE_OUTPUT_DATA(T) {"zelOutputData", "zelType:" #T, "zelDetails:{}"}
#define ZEL_ANNOTATE_OUTPUT_EVENT(P) {"zelOutputEvent", nullptr, "zelDetails:{\"data\":\"" #P "\"}"}
/// The flag of an event-only input, which has no data port.
#define ZEL_ANNOTATE_EVENT_ONLY_INPUT {"zelInputEvent", nullptr, "zelDetails:{}"}

/// Declares the annotations of the class with entry prefix `prefix`.
#define ZEL_PARAMETER_ANNOTATIONS_DECLARE(prefix) \
	namespace zel::node::parameterAnnotations     \
	{                                             \
	extern const ParameterAnnotations prefix;     \
	}

/// Defines them, one per parameter of `entry` (checked at compile time).
#define ZEL_PARAMETER_ANNOTATIONS(prefix, entry, ...)                                                                     \
	namespace zel::node::parameterAnnotations                                                                             \
	{                                                                                                                     \
	namespace                                                                                                             \
	{                                                                                                                     \
	const ParameterAnnotation prefix##__parameters[] = {__VA_ARGS__};                                                    \
	static_assert(sizeof prefix##__parameters / sizeof prefix##__parameters[0] == parameterCount<decltype(&::entry)>,    \
				  "one annotation for each parameter of " #entry);                                                      \
	}                                                                                                                     \
	extern const ParameterAnnotations prefix = {prefix##__parameters,                                                     \
												sizeof prefix##__parameters / sizeof prefix##__parameters[0]};            \
	}
