// Structure descriptions (ZelStructure.h): the JSON form, the comparisons and
// the references that the generic functions derive from one table, on a
// structure of the test's own whose rows use every column.

#include "ZelStructure.h"

#include "ZelHeap.h"
#include "ZelList_ZelInteger.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

struct Sample
{
	ZelInteger id;             ///< ordered second; left out of JSON at -1
	ZelReal weight;            ///< ordered first; a JSON null is absent
	ZelList_ZelInteger values; ///< a reference; equality only
	ZelBoolean enabled;        ///< not in JSON; equality only
	ZelInteger serial;         ///< made anew when absent; written only when enabled; never compared
};

int serialsMade = 0;
ZelInteger nextSerial()
{
	return 100 + ++serialsMade;
}
bool isEnabled(const Sample &sample)
{
	return sample.enabled != 0;
}

using Integer = zel::type::kind::Integer;
using Real = zel::type::kind::Real;
using Boolean = zel::type::kind::Boolean;
using Values = ZEL_HANDLE_KIND(ZelList_ZelInteger);

constexpr zel::type::Structure sampleStructure{
	zel::type::field<Integer>(&Sample::id, "id", -1, 2, zel::type::OmittedAtDefault),
	zel::type::field<Real>(&Sample::weight, "weight", 0.5, 1, zel::type::NullIsAbsent),
	zel::type::field<Values>(&Sample::values, "values", nullptr, zel::type::equalityOnly),
	zel::type::field<Boolean>(&Sample::enabled, nullptr, 1, zel::type::equalityOnly),
	zel::type::field<Integer>(&Sample::serial, "serial", zel::type::madeBy(nextSerial), 0, 0, isEnabled),
};

Sample read(const char *text)
{
	return readJson(text, zel::type::makeFromJson<sampleStructure>);
}

std::string write(const Sample &sample)
{
	return jsonText(zel::type::getJson<sampleStructure>(sample));
}

/// Drops the list a read made (registered at a count of 0).
void drop(const Sample &sample)
{
	zel::type::retain<sampleStructure>(sample);
	zel::type::release<sampleStructure>(sample);
}

TEST(ZelStructure, ReadsPresentMembersAndDefaultsTheRest)
{
	struct Case
	{
		const char *json;
		ZelInteger id;
		ZelReal weight;
		bool hasValues;
		bool serialMade; ///< the default made anew, else `serial`
		ZelInteger serial;
	} cases[] = {
		{"{\"id\":7,\"weight\":2,\"values\":[1,2],\"serial\":3}", 7, 2, true, false, 3},
		{"{\"weight\":\"-inf\",\"values\":[]}", -1, -INFINITY, true, true, 0},
		// A null member is read by the kind, unless the row takes it as absent.
		{"{\"id\":null,\"weight\":null}", 0, 0.5, false, true, 0},
		{"{\"serial\":null}", -1, 0.5, false, false, 0},
		{"{\"enabled\":false,\"other\":1}", -1, 0.5, false, true, 0},
		// JSON that is no object gives every default.
		{"[7,2]", -1, 0.5, false, true, 0},
		{"\"id\"", -1, 0.5, false, true, 0},
		{"null", -1, 0.5, false, true, 0},
	};
	for (const Case &c : cases)
	{
		int madeBefore = serialsMade;
		Sample sample = read(c.json);
		EXPECT_EQ(sample.id, c.id) << c.json;
		EXPECT_TRUE(sample.weight == c.weight) << c.json;
		EXPECT_EQ(sample.values != nullptr, c.hasValues) << c.json;
		EXPECT_EQ(sample.enabled, 1u) << c.json;
		// The default of `serial` is made only when the member is absent.
		EXPECT_EQ(serialsMade - madeBefore, c.serialMade ? 1 : 0) << c.json;
		EXPECT_EQ(sample.serial, c.serialMade ? 100 + serialsMade : c.serial) << c.json;
		drop(sample);
	}
}

TEST(ZelStructure, WritesKeysInTableOrderAsTheOptionsSay)
{
	ZelList_ZelInteger values = ZelListCreate_ZelInteger();
	ZelListAppendValue_ZelInteger(values, 4);
	ZelRetain(values);
	struct Case
	{
		Sample sample;
		const char *json;
	} cases[] = {
		{{7, 2, values, 1, 9}, "{\"id\":7,\"weight\":2.0,\"values\":[4],\"serial\":9}"},
		// At its default, `id` is left out; a list that is NULL writes null.
		{{-1, 2, nullptr, 1, 9}, "{\"weight\":2.0,\"values\":null,\"serial\":9}"},
		// `serial` only while enabled; `enabled` never.
		{{0, NAN, values, 0, 9}, "{\"id\":0,\"weight\":\"nan\",\"values\":[4]}"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(write(c.sample), c.json);
	ZelRelease(values);

	Sample defaults = zel::type::makeDefault<sampleStructure>();
	EXPECT_EQ(defaults.id, -1);
	EXPECT_EQ(defaults.weight, 0.5);
	EXPECT_EQ(defaults.values, nullptr);
	EXPECT_EQ(defaults.enabled, 1u);
	EXPECT_EQ(defaults.serial, 100 + serialsMade);
}

TEST(ZelStructure, ComparesByRankThenLooksAtEqualityOnlyFields)
{
	ZelList_ZelInteger one = ZelListCreate_ZelInteger();
	ZelListAppendValue_ZelInteger(one, 1);
	ZelList_ZelInteger other = ZelListCreate_ZelInteger();
	ZelListAppendValue_ZelInteger(other, 2);
	ZelRetain(one);
	ZelRetain(other);
	const Sample base{5, 1.0, one, 1, 0};
	struct Case
	{
		const char *what;
		Sample b;
		bool equal, less, greater;
	} cases[] = {
		{"the same", base, true, false, false},
		{"only the uncompared serial differs", {5, 1.0, one, 1, 77}, true, false, false},
		{"weights within the real tolerance", {5, 1.000001, one, 1, 0}, true, true, false},
		// Rank 1 (weight) decides before rank 2 (id), against table order.
		{"a larger weight and a smaller id", {1, 2.0, one, 1, 0}, false, true, false},
		{"the same weight and a larger id", {6, 1.0, one, 1, 0}, false, true, false},
		{"a smaller weight", {9, 0.0, one, 1, 0}, false, false, true},
		// Equality-only fields: unequal, yet neither comes first.
		{"another list", {5, 1.0, other, 1, 0}, false, false, false},
		{"another flag", {5, 1.0, one, 0, 0}, false, false, false},
		// NaN orders nothing: the next rank decides.
		{"a NaN weight and a larger id", {6, NAN, one, 1, 0}, false, true, false},
	};
	for (const Case &c : cases)
	{
		EXPECT_EQ(zel::type::areEqual<sampleStructure>(base, c.b), c.equal) << c.what;
		EXPECT_EQ(zel::type::isLessThan<sampleStructure>(base, c.b), c.less) << c.what;
		EXPECT_EQ(zel::type::isLessThan<sampleStructure>(c.b, base), c.greater) << c.what;
	}
	ZelRelease(one);
	ZelRelease(other);
}

TEST(ZelStructure, RetainAndReleaseReachOnlyTheReferences)
{
	ZelList_ZelInteger values = ZelListCreate_ZelInteger();
	Sample sample{1, 1, values, 1, 0};
	zel::type::retain<sampleStructure>(sample);
	zel::type::retain<sampleStructure>(sample);
	EXPECT_EQ(ZelHeap_getReferenceCount(values), 2);
	zel::type::release<sampleStructure>(sample);
	EXPECT_EQ(ZelHeap_getReferenceCount(values), 1);
	size_t registered = ZelHeap_getRegisteredCount();
	zel::type::release<sampleStructure>(sample);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered - 1);

	// No list: nothing to count, nothing logged.
	Sample empty{1, 1, nullptr, 1, 0};
	zel::type::retain<sampleStructure>(empty);
	zel::type::release<sampleStructure>(empty);
}

TEST(ZelStructure, TheScalarKindsCompareAsTheirTypesDo)
{
	const double reals[] = {0, -0.0, 1, -1, 0.000004, 1e300, -1e300, NAN, INFINITY, -INFINITY};
	for (double a : reals)
		for (double b : reals)
		{
			EXPECT_EQ(Real::equal(a, b), ZelReal_areEqual(a, b)) << a << " " << b;
			EXPECT_EQ(Real::less(a, b), ZelReal_isLessThan(a, b)) << a << " " << b;
			EXPECT_EQ(zel::type::kind::PlainDouble::less(a, b), ZelReal_isLessThan(a, b)) << a << " " << b;
			float fa = static_cast<float>(a), fb = static_cast<float>(b);
			EXPECT_EQ(zel::type::kind::RealFloat::equal(fa, fb), ZelReal_areEqual(fa, fb)) << a << " " << b;
			EXPECT_EQ(zel::type::kind::RealFloat::less(fa, fb), ZelReal_isLessThan(fa, fb)) << a << " " << b;
		}
	const ZelInteger integers[] = {INT64_MIN, -1, 0, 1, INT64_MAX};
	for (ZelInteger a : integers)
		for (ZelInteger b : integers)
		{
			EXPECT_EQ(Integer::equal(a, b), ZelInteger_areEqual(a, b)) << a << " " << b;
			EXPECT_EQ(Integer::less(a, b), ZelInteger_isLessThan(a, b)) << a << " " << b;
		}
	const ZelBoolean booleans[] = {0, 1, 2, UINT64_MAX};
	for (ZelBoolean a : booleans)
		for (ZelBoolean b : booleans)
		{
			EXPECT_EQ(Boolean::equal(a, b), ZelBoolean_areEqual(a, b)) << a << " " << b;
			EXPECT_EQ(Boolean::less(a, b), ZelBoolean_isLessThan(a, b)) << a << " " << b;
		}
}

// The consistency check refuses tables that the generic functions could not serve.
constexpr zel::type::Structure duplicateKeys{
	zel::type::field<Integer>(&Sample::id, "id", 0),
	zel::type::field<Integer>(&Sample::serial, "id", 0),
};
constexpr zel::type::Structure rankGap{
	zel::type::field<Integer>(&Sample::id, "id", 0, 1),
	zel::type::field<Integer>(&Sample::serial, "serial", 0, 3),
};
constexpr zel::type::Structure rankTwice{
	zel::type::field<Integer>(&Sample::id, "id", 0, 1),
	zel::type::field<Integer>(&Sample::serial, "serial", 0, 1),
};
using Unordered = zel::type::Kind<ZelInteger, ZelInteger_makeFromJson, ZelInteger_getJson, ZelInteger_areEqual>;
constexpr zel::type::Structure rankWithoutOrder{
	zel::type::field<Unordered>(&Sample::id, "id", 0, 1),
};
constexpr zel::type::Structure equalityOnlyUnordered{
	zel::type::field<Unordered>(&Sample::id, "id", 0, zel::type::equalityOnly),
};
constexpr zel::type::Structure omittedMadeDefault{
	zel::type::field<Integer>(&Sample::serial, "serial", zel::type::madeBy(nextSerial), 0, zel::type::OmittedAtDefault),
};
static_assert(zel::type::structure::isConsistent<sampleStructure>());
static_assert(zel::type::structure::isConsistent<equalityOnlyUnordered>());
static_assert(!zel::type::structure::isConsistent<duplicateKeys>());
static_assert(!zel::type::structure::isConsistent<rankGap>());
static_assert(!zel::type::structure::isConsistent<rankTwice>());
static_assert(!zel::type::structure::isConsistent<rankWithoutOrder>());
static_assert(!zel::type::structure::isConsistent<omittedMadeDefault>());

}
