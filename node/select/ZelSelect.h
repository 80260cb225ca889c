#pragma once
/**
 * The routing rules of the select classes, over the options of any port type.
 * A structured value is copied whole; a counted one is passed on as the same
 * handle (the output port retains it).
 */

#include "ZelBoolean.h"
#include "ZelInteger.h"

#include <cstddef>

namespace zel::node
{

/// The 0-based option an integer chooses among `count`: option 1 for 1 and
/// below, option `count` for `count` and above.
inline size_t chosenByIndex(ZelInteger which, size_t count)
{
	if (which <= 1)
		return 0;
	if (static_cast<uint64_t>(which) >= count)
		return count - 1;
	return static_cast<size_t>(which) - 1;
}

/// The 0-based option a boolean chooses: the false option for 0, else the true one.
inline size_t chosenByBoolean(ZelBoolean which)
{
	return which == 0 ? 0 : 1;
}

/// Writes the chosen option and its event flag to the output.
template <class T>
void selectInput(size_t chosen, const T *options, const bool *events, T *out, bool *outEvent)
{
	*out = options[chosen];
	*outEvent = events[chosen];
}

/// Writes the first option whose flag is set, option 1 when none is.
template <class T>
void selectLatest(const T *options, const bool *events, size_t count, T *latest)
{
	for (size_t i = 0; i < count; ++i)
		if (events[i])
		{
			*latest = options[i];
			return;
		}
	*latest = options[0];
}

}

/// Defines a Select Input chosen by a boolean: `ZEL_SELECT_IN_BOOLEAN(zel_select_in_boolean_ZelReal, ZelReal)`.
#define ZEL_SELECT_IN_BOOLEAN(prefix, T)                                                                          \
	extern "C" void prefix##__nodeEvent(ZelBoolean which, T falseOption, bool falseOptionEvent, T trueOption,    \
										bool trueOptionEvent, T *out, bool *outEvent)                            \
	{                                                                                                             \
		const T options[] = {falseOption, trueOption};                                                            \
		const bool events[] = {falseOptionEvent, trueOptionEvent};                                                \
		zel::node::selectInput(zel::node::chosenByBoolean(which), options, events, out, outEvent);               \
	}

/// Defines a Select Latest (2).
#define ZEL_SELECT_LATEST_2(prefix, T)                                                                            \
	extern "C" void prefix##__nodeEvent(T option1, bool option1Event, T option2, bool option2Event, T *latest)     \
	{                                                                                                             \
		const T options[] = {option1, option2};                                                                   \
		const bool events[] = {option1Event, option2Event};                                                       \
		zel::node::selectLatest(options, events, 2, latest);                                                      \
	}

/// Defines a Select Latest (8).
#define ZEL_SELECT_LATEST_8(prefix, T)                                                                            \
	extern "C" void prefix##__nodeEvent(T option1, bool option1Event, T option2, bool option2Event, T option3,    \
										bool option3Event, T option4, bool option4Event, T option5,              \
										bool option5Event, T option6, bool option6Event, T option7,              \
										bool option7Event, T option8, bool option8Event, T *latest)              \
	{                                                                                                             \
		const T options[] = {option1, option2, option3, option4, option5, option6, option7, option8};            \
		const bool events[] = {option1Event, option2Event, option3Event, option4Event,                            \
							   option5Event, option6Event, option7Event, option8Event};                           \
		zel::node::selectLatest(options, events, 8, latest);                                                      \
	}
