#include "ZelSerializable.h"

#include "ZelTypeConvention.h"

#include "ZelHeap.h"

#include <cstdlib>
#include <cxxabi.h>
#include <map>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

ZEL_MODULE_DETAILS(ZelSerializable, "{ \"title\" : \"Serializable Object\", \"description\" : \"Base class for serializable objects.\", }")

const std::string ZelSerializable::type;

namespace
{

// Constant-initialised, so they are ready before any static constructor runs.
std::once_flag constructorsOnce;
std::map<std::string, ZelSerializable::Maker> *constructors = nullptr;

/// The last name of a qualified C++ name: "a::b<c::d>::E" gives "E"; a name
/// ending in template arguments keeps them ("a::F<b::G>" gives "F<b::G>").
std::string withoutNamespaces(const std::string &name)
{
	int depth = 0;
	size_t start = 0;
	for (size_t i = 0; i < name.size(); ++i)
	{
		char c = name[i];
		if (c == '<' || c == '(')
			++depth;
		else if ((c == '>' || c == ')') && depth > 0)
			--depth;
		else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
		{
			start = i + 2;
			++i;
		}
	}
	return name.substr(start);
}

}

bool ZelSerializable::registerSubclass(std::string typeName, Maker maker)
{
	std::call_once(constructorsOnce, [] { constructors = new std::map<std::string, Maker>(); });
	(*constructors)[std::move(typeName)] = maker;
	return true;
}

ZelSerializable *ZelSerializable::makeFromJson(json_object *json)
{
	json_object *typeJson = nullptr;
	if (!json || !json_object_object_get_ex(json, "type", &typeJson) || !json_object_is_type(typeJson, json_type_string))
		return nullptr;
	if (!constructors)
		return nullptr;
	auto found = constructors->find(json_object_get_string(typeJson));
	if (found == constructors->end() || !found->second)
		return nullptr;
	return found->second(json);
}

void ZelSerializable::destroy(void *object)
{
	delete static_cast<ZelSerializable *>(object);
}

ZelSerializable::ZelSerializable()
{
	ZelRegisterF(this, ZelSerializable::destroy, "ZelSerializable", __LINE__, "ZelSerializable", "this");
}

ZelSerializable::~ZelSerializable() = default;

json_object *ZelSerializable::getJson()
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "type", json_object_new_string(getType().c_str()));
	return json;
}

const std::string &ZelSerializable::getType() const
{
	// Demangling takes microseconds and allocates, and widgets ask at every
	// event: each class's name is worked out once. Never freed (names are
	// handed out until the program ends); map nodes stay where they are.
	static std::mutex mutex;
	static auto *names = new std::unordered_map<std::type_index, std::string>;
	const std::type_info &type = typeid(*this);
	std::lock_guard<std::mutex> lock(mutex);
	auto [at, added] = names->try_emplace(std::type_index(type));
	if (added)
	{
		int status = 0;
		char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
		if (demangled && status == 0)
			at->second = withoutNamespaces(demangled);
		free(demangled);
	}
	return at->second;
}
