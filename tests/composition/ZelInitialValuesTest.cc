// Every initial value of the top-level composition, read the way the runtime
// reads it: json-c's lenient tokener (which takes "1." and "Infinity"), then
// the reader of the port's type. A reader that falls back to the type's
// default for a value that means something else is caught here.

#include "ZelInitialValueDefaults.h"
#include "ZelTopLevelTestDoubles.h"

#include "qoba.h"

#include "ZelHeap.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace
{

const zel::engine::Composition &tables = qoba_top::composition;

/// The JSON text of what `json` reads as through `type` (a value made, held and released here).
std::string readAs(const zel::test::TestType &type, json_object *json)
{
	alignas(16) unsigned char buffer[64] = {};
	type.store(buffer, json);
	char *text = type.getString(buffer);
	std::string result = text ? text : "(null)";
	free(text);
	type.release(buffer);
	return result;
}

// The values meaning the default among the types this target reads.
std::set<std::pair<std::string, std::string>> meantAsDefaultHere()
{
	std::set<std::string> typesHere;
	for (size_t i = 0; i < tables.typeCount; ++i)
		if (const zel::test::TestType *type = zel::test::testType(i))
			typesHere.insert(type->name);
	std::set<std::pair<std::string, std::string>> here;
	for (const auto &entry : zel::test::initialValuesMeantAsDefault)
		if (typesHere.count(entry.first))
			here.insert(entry);
	return here;
}
TEST(ZelInitialValuesTest, EveryInitialValueParsesWithTheLenientTokener)
{
	size_t values = 0;
	for (size_t i = 0; i < tables.portCount; ++i)
	{
		const char *text = tables.ports[i].initialValue;
		if (!*text)
			continue;
		++values;
		json_object *json = json_tokener_parse(text);
		EXPECT_NE(json, nullptr) << tables.ports[i].identifier << " = " << text;
		json_object_put(json);
	}
	EXPECT_EQ(values, 914u);

	// The texts a strict parser would refuse still give their numbers.
	const std::pair<const char *, double> lenient[] = {{"1.", 1.0}, {"Infinity", INFINITY}, {"1.000000", 1.0}};
	for (const auto &[text, number] : lenient)
	{
		json_object *json = json_tokener_parse(text);
		ASSERT_NE(json, nullptr) << text;
		EXPECT_EQ(json_object_get_double(json), number) << text;
		json_object_put(json);
	}
}

TEST(ZelInitialValuesTest, EveryInitialValueReadsIntoItsTypeWithoutFallingBack)
{
	const std::set<std::pair<std::string, std::string>> meantAsDefault = meantAsDefaultHere();
	size_t checked = 0, defaults = 0;
	std::set<std::pair<std::string, std::string>> seenDefaults;
	std::map<std::string, size_t> unchecked;  // types whose module does not exist yet
	for (size_t n = 0; n < tables.nodeCount; ++n)
	{
		const zel::engine::Node &node = tables.nodes[n];
		const zel::engine::NodeClass &nodeClass = *node.nodeClass;
		for (size_t p = 0; p < nodeClass.portCount; ++p)
		{
			const zel::engine::PortRow &port = tables.ports[node.firstPort + p];
			if (!*port.initialValue)
				continue;
			uint32_t typeIndex = nodeClass.ports[p].typeIndex;
			const zel::test::TestType *type = zel::test::testType(typeIndex);
			if (!type)
			{
				++unchecked[tables.types[typeIndex].name];
				continue;
			}
			++checked;
			json_object *json = json_tokener_parse(port.initialValue);
			std::string value = readAs(*type, json);
			json_object_put(json);
			std::string fallback = readAs(*type, nullptr);
			if (value == fallback)
			{
				++defaults;
				seenDefaults.insert({type->name, port.initialValue});
				EXPECT_EQ(meantAsDefault.count({type->name, port.initialValue}), 1u)
					<< port.identifier << " = " << port.initialValue << " reads as the " << type->name << " default " << fallback;
			}
		}
	}
	EXPECT_GT(defaults, 0u);
	EXPECT_EQ(seenDefaults, meantAsDefault) << "each value listed as meaning the default occurs and reads so";
	EXPECT_EQ(checked + [&] {
		size_t total = 0;
		for (const auto &entry : unchecked)
			total += entry.second;
		return total;
	}(), 914u);
	// Types outside this target's test types (the library ones are doubled here);
	// ZelInitialValueTypesTest reads their values through the real modules.
	const std::map<std::string, size_t> pending = {
		{"ZelAnchor", 76}, {"ZelFont", 37}, {"ZelHorizontalAlignment", 17}, {"ZelKey", 5}, {"ZelModifierKey", 6},
		{"ZelMouseButton", 1}, {"ZelMultisample", 2}, {"ZelOrientation", 6}, {"ZelScreen", 1}, {"ZelVerticalAlignment", 8},
		{"ZelVideoOptimization", 1},
	};
	EXPECT_EQ(unchecked, pending) << "a type module arrived: add it to the test types";
}

}
