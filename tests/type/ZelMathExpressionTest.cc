// Math expressions: compiling, naming inputs and outputs, the errors, evaluating
// from a dictionary and over a list, the standard library, and fuzzed input.

#include "ZelHeap.h"
#include "ZelMathExpressionList.h"
#include "ZelMathExpressionParser.h"

#include "TypeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Names = std::vector<std::string>;

// The list comes back without an owner. The caller either retains and releases it or hands it to a
// maker that takes it over.
ZelList_ZelText textList(const Names &texts)
{
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const std::string &text : texts)
		ZelListAppendValue_ZelText(list, ZelText_make(text.c_str()));
	return list;
}

/// The texts of a new list, which is destroyed.
Names takeNames(ZelList_ZelText list)
{
	// The names are copied into strings first, because the list's texts go away with the list.
	Names names;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(list); ++i)
		names.push_back(ZelListGetValue_ZelText(list, i));
	// A new list has no owner yet. Retaining and then releasing takes its count up to one and back
	// to zero, which destroys it. For a list that someone else holds, this would destroy nothing.
	ZelList_ZelText_retain(list);
	ZelList_ZelText_release(list);
	return names;
}

// Entries are set in the order given, repeated keys included, so a test can check which of two
// equal keys counts.
ZelDictionary_ZelText_ZelReal dictionary(const std::vector<std::pair<std::string, double>> &entries)
{
	ZelDictionary_ZelText_ZelReal d = ZelDictionaryCreate_ZelText_ZelReal();
	for (const auto &entry : entries)
		ZelDictionarySetKeyValue_ZelText_ZelReal(d, ZelText_make(entry.first.c_str()), entry.second);
	return d;
}

/// The entries of a new dictionary, which is destroyed.
std::vector<std::pair<std::string, double>> takeEntries(ZelDictionary_ZelText_ZelReal d)
{
	// Keys and values are two parallel lists: position i in one belongs to position i in the
	// other.
	std::vector<std::pair<std::string, double>> entries;
	for (uint64_t i = 1; i <= ZelListGetCount_ZelText(d.keys); ++i)
		entries.emplace_back(ZelListGetValue_ZelText(d.keys, i), ZelListGetValue_ZelReal(d.values, i));
	ZelDictionary_ZelText_ZelReal_retain(d);
	ZelDictionary_ZelText_ZelReal_release(d);
	return entries;
}

/// A compiled parser held for a test, released at the end.
struct Compiled
{
	// After construction one of these two is set and the other is null; the fuzz test below checks
	// this for thousands of inputs. The object owns a reference to the parser and the whole error,
	// so it is used in place and not copied.
	ZelMathExpressionParser parser = nullptr;
	ZelMathExpressionError error = nullptr;

	explicit Compiled(const std::string &expression)
	{
		parser = ZelMathExpressionParser_makeFromSingleExpression(expression.c_str(), &error);
		ZelRetain(parser);
	}
	explicit Compiled(const Names &expressions)
	{
		// The list is held just for the compile and released right after it, so the tests that
		// follow also show that the parser works without the caller's list.
		ZelList_ZelText list = textList(expressions);
		ZelList_ZelText_retain(list);
		parser = ZelMathExpressionParser_makeFromMultipleExpressions(list, &error);
		ZelList_ZelText_release(list);
		ZelRetain(parser);
	}
	~Compiled()
	{
		ZelRelease(parser);
		ZelMathExpressionError_free(error);
	}
	Names inputs() const { return takeNames(ZelMathExpressionParser_getInputVariables(parser)); }
	Names outputs() const { return takeNames(ZelMathExpressionParser_getOutputVariables(parser)); }
	std::string message() const { return error ? ZelMathExpressionError_getMessage(error) : "<no error>"; }
	// Positions of the expressions at fault, counted from 1. The list is empty when the error
	// belongs to no particular expression, as with single expressions.
	std::vector<int64_t> indices() const
	{
		std::vector<int64_t> result;
		ZelList_ZelInteger list = ZelMathExpressionError_getExpressionIndices(error);
		for (uint64_t i = 1; i <= ZelListGetCount_ZelInteger(list); ++i)
			result.push_back(ZelListGetValue_ZelInteger(list, i));
		ZelList_ZelInteger_retain(list);
		ZelList_ZelInteger_release(list);
		return result;
	}
	/// The first result with the given values.
	double evaluate(const std::vector<std::pair<std::string, double>> &values = {}) const
	{
		// The input dictionary is held across the call and released only after the results have
		// been copied out.
		ZelDictionary_ZelText_ZelReal in = dictionary(values);
		ZelDictionary_ZelText_ZelReal_retain(in);
		auto out = takeEntries(ZelMathExpressionParser_calculate(parser, in));
		ZelDictionary_ZelText_ZelReal_release(in);
		// With no results this gives NaN, which equals no number, so a comparison with an expected
		// value fails instead of passing by chance.
		return out.empty() ? NAN : out.front().second;
	}
};

TEST(ZelMathExpression, TheApplicationsExpressions)
{
	for (const char *expression : {"A / 72", "A / 16 * 9"})
	{
		Compiled c(expression);
		ASSERT_NE(c.parser, nullptr) << c.message();
		EXPECT_EQ(c.inputs(), Names({"A"}));
		EXPECT_EQ(c.outputs(), Names({"result"}));
	}
	Compiled c("A / 72");
	// B doesn't occur in the expression and is ignored; 144 / 72 gives 2. In the check after these
	// results A has no value at all and counts as 0, so the result is 0.
	ZelDictionary_ZelText_ZelReal values = dictionary({{"B", 5}, {"A", 144}});
	ZelDictionary_ZelText_ZelReal_retain(values);
	auto results = takeEntries(ZelMathExpressionParser_calculate(c.parser, values));
	ZelDictionary_ZelText_ZelReal_release(values);
	ASSERT_EQ(results.size(), 1u);
	EXPECT_EQ(results[0].first, "result");
	EXPECT_EQ(results[0].second, 2);
	EXPECT_EQ(c.evaluate(), 0);
	EXPECT_EQ(c.evaluate({{"A", 1}, {"A", 720}}), 10); // the later of two equal keys wins
	// Division and multiplication run from left to right: 32 / 16 is 2, times 9 is 18.
	EXPECT_EQ(Compiled("A / 16 * 9").evaluate({{"A", 32}}), 18);
}

TEST(ZelMathExpression, NamesOfSingleExpressions)
{
	// The comparison operators contain "=" but must not be taken for an assignment, so their
	// result keeps the default name. Variable names are case-sensitive and come sorted with
	// capitals first: "b + a + B" gives B, a, b. A variable called result is the output and not
	// listed as an input, and neither is the constant pi.
	struct Case
	{
		const char *expression;
		Names inputs, outputs;
	} cases[] = {
		{"y = x + 1", {"x"}, {"y"}},
		{"a <= b", {"a", "b"}, {"result"}},
		{"a >= b", {"a", "b"}, {"result"}},
		{"a != b", {"a", "b"}, {"result"}},
		{"a == b", {"a", "b"}, {"result"}},
		{"result + 1", {}, {"result"}},
		{"b + a + B", {"B", "a", "b"}, {"result"}},
		{"2 * pi", {}, {"result"}},
	};
	for (const Case &c : cases)
	{
		Compiled compiled(c.expression);
		ASSERT_NE(compiled.parser, nullptr) << c.expression << ": " << compiled.message();
		EXPECT_EQ(compiled.error, nullptr);
		EXPECT_EQ(compiled.inputs(), c.inputs) << c.expression;
		EXPECT_EQ(compiled.outputs(), c.outputs) << c.expression;
	}
	// A dictionary key naming the output still sets that variable.
	EXPECT_EQ(Compiled("result + 1").evaluate({{"result", 4}}), 5);
	// The output can be read back under its own name: x is 4, so y is 8.
	EXPECT_EQ(Compiled("y = x * 2").evaluate({{"x", 4}}), 8);
}

TEST(ZelMathExpression, ErrorsOfSingleExpressions)
{
	// These three messages are compared word for word, so a change in the wording has to be made
	// here too.
	struct Case
	{
		const char *expression;
		const char *message;
	} cases[] = {
		{"y = x = 1", "Too many \"=\" operators"},
		{"a, b", "Unexpected \",\""},
		{"y = y + 1", "Variable \"y\" can't be on both sides of the \"=\" operator"},
	};
	for (const Case &c : cases)
	{
		Compiled compiled(c.expression);
		EXPECT_EQ(compiled.parser, nullptr) << c.expression;
		EXPECT_EQ(compiled.message(), c.message);
		EXPECT_TRUE(compiled.indices().empty());
	}
	// For plain syntax errors the test asks only that there is a message and that it carries no "
	// at position " part. The wording itself is left open.
	for (const char *broken : {"1 +", "(a", "a b", "", "sin(", "3 = x"})
	{
		Compiled compiled(broken);
		EXPECT_EQ(compiled.parser, nullptr) << broken;
		ASSERT_NE(compiled.error, nullptr) << broken;
		EXPECT_FALSE(compiled.message().empty()) << broken;
		EXPECT_EQ(compiled.message().find(" at position "), std::string::npos) << compiled.message();
	}
	// No text reads as the empty text.
	ZelMathExpressionError error = nullptr;
	EXPECT_EQ(ZelMathExpressionParser_makeFromSingleExpression(nullptr, &error), nullptr);
	EXPECT_NE(error, nullptr);
	ZelMathExpressionError_free(error);
}

// Builds a sum of distinct variables: a count of 3 with the prefix "v" gives "v0 + v1 + v2".
std::string sumOfVariables(int count, const char *prefix)
{
	std::string expression;
	for (int i = 0; i < count; ++i)
		expression += (i ? " + " : "") + std::string(prefix) + std::to_string(i);
	return expression;
}

TEST(ZelMathExpression, AtMost64Variables)
{
	Compiled fits(sumOfVariables(64, "v"));
	ASSERT_NE(fits.parser, nullptr) << fits.message();
	EXPECT_EQ(fits.inputs().size(), 64u);
	// The 62 variables without a value count as 0, so 1 + 2 gives 3. Using the first and the last
	// one shows that both ends of the range are connected.
	EXPECT_EQ(fits.evaluate({{"v0", 1}, {"v63", 2}}), 3);

	Compiled tooMany(sumOfVariables(65, "v"));
	EXPECT_EQ(tooMany.parser, nullptr);
	EXPECT_EQ(tooMany.message(), "Too many variables");

	// Each expression of a set fits, together they don't.
	Compiled set(Names{sumOfVariables(40, "a"), sumOfVariables(40, "b")});
	// 40 + 40 makes 80 distinct names, over the limit of 64. No single expression is at fault, so
	// the error names none.
	EXPECT_EQ(set.parser, nullptr);
	EXPECT_EQ(set.message(), "Too many variables");
	EXPECT_TRUE(set.indices().empty());
}

TEST(ZelMathExpression, Sets)
{
	Compiled leftTwice(Names{"y = x", "y = 2"});
	EXPECT_EQ(leftTwice.parser, nullptr);
	EXPECT_EQ(leftTwice.message(), "Variable \"y\" can't be on the left side of the \"=\" operator in multiple expressions");
	EXPECT_EQ(leftTwice.indices(), (std::vector<int64_t>{1, 2}));

	// The error lists the expression that assigns y (2) and those that read it (3 and 4), in
	// order. The first one has no part in it and is left out.
	Compiled readAndAssigned(Names{"z = 1", "y = x + 1", "w = y * 2", "q = y"});
	EXPECT_EQ(readAndAssigned.message(), "Variable \"y\" can't be on both sides of the \"=\" operator");
	EXPECT_EQ(readAndAssigned.indices(), (std::vector<int64_t>{2, 3, 4}));

	// Every expression's syntax is checked before any expression's names.
	Compiled secondBroken(Names{"x + 1", "y = y", "z"});
	EXPECT_EQ(secondBroken.message(), "Variable \"y\" can't be on both sides of the \"=\" operator");
	EXPECT_EQ(secondBroken.indices(), (std::vector<int64_t>{2}));
	// Expression 2 has a name error and expression 3 a syntax error. The syntax error is the one
	// reported, with index 3, although it comes later.
	Compiled thirdBroken(Names{"x + 1", "y = y", "1 +"});
	EXPECT_EQ(thirdBroken.message().find(" at position "), std::string::npos);
	EXPECT_EQ(thirdBroken.indices(), (std::vector<int64_t>{3}));
	Compiled chained(Names{"x + 1", "a = b = 2"});
	EXPECT_EQ(chained.message(), "Too many \"=\" operators");
	EXPECT_EQ(chained.indices(), (std::vector<int64_t>{2}));

	// Results without a name are numbered when a set has several expressions. Both read the same
	// x, which is listed once; with x = 5 they give 5 + 1 = 6 and 2 * 5 = 10.
	Compiled two(Names{"x + 1", "2 * x"});
	ASSERT_NE(two.parser, nullptr) << two.message();
	EXPECT_EQ(two.outputs(), Names({"result1", "result2"}));
	EXPECT_EQ(two.inputs(), Names({"x"}));
	ZelDictionary_ZelText_ZelReal values = dictionary({{"x", 5}});
	ZelDictionary_ZelText_ZelReal_retain(values);
	auto results = takeEntries(ZelMathExpressionParser_calculate(two.parser, values));
	ZelDictionary_ZelText_ZelReal_release(values);
	EXPECT_EQ(results, (std::vector<std::pair<std::string, double>>{{"result1", 6}, {"result2", 10}}));

	// The unnamed first expression would become result1, but the second one assigns that name, so
	// it moves on to result2. The outputs stay in the order of the expressions, not of the names.
	Compiled taken(Names{"x", "result1 = 3"});
	ASSERT_NE(taken.parser, nullptr) << taken.message();
	EXPECT_EQ(taken.outputs(), Names({"result2", "result1"}));

	// A set with one expression keeps the plain name, without a number.
	Compiled one(Names{"x + 1"});
	EXPECT_EQ(one.outputs(), Names({"result"}));

	ZelMathExpressionError error = nullptr;
	EXPECT_EQ(ZelMathExpressionParser_makeFromMultipleExpressions(nullptr, &error), nullptr);
	EXPECT_NE(error, nullptr);
	ZelMathExpressionError_free(error);
}

TEST(ZelMathExpression, CalculateList)
{
	struct Case
	{
		const char *expression;
		std::vector<double> x, expected;
	} cases[] = {
		{"x + i", {10, 20}, {11, 22}},
		{"X * I", {3}, {3}},
		{"x * k", {1, 2, 3}, {7, 14, 21}},
	};
	for (const Case &c : cases)
	{
		Compiled compiled(c.expression);
		ZelList_ZelReal x = ZelListCreateWithValueArray_ZelReal(c.x.data(), c.x.size());
		ZelList_ZelReal_retain(x);
		// The constant x is a trap: the list element has to win over it, or "x * k" would give
		// 7000 throughout.
		ZelDictionary_ZelText_ZelReal constants = dictionary({{"k", 7}, {"x", 1000}});
		ZelDictionary_ZelText_ZelReal_retain(constants);
		ZelList_ZelReal results = ZelMathExpressionParser_calculateList(compiled.parser, x, constants);
		ZelList_ZelReal_retain(results);
		// The data belongs to the list, so the numbers are copied before the list is released.
		std::vector<double> got(ZelListGetData_ZelReal(results), ZelListGetData_ZelReal(results) + ZelListGetCount_ZelReal(results));
		EXPECT_EQ(got, c.expected) << c.expression;
		ZelList_ZelReal_release(results);
		// Without a list or without a parser there is no result list at all, which differs from an
		// empty one.
		EXPECT_EQ(ZelMathExpressionParser_calculateList(compiled.parser, nullptr, constants), nullptr);
		EXPECT_EQ(ZelMathExpressionParser_calculateList(nullptr, x, constants), nullptr);
		ZelDictionary_ZelText_ZelReal_release(constants);
		ZelList_ZelReal_release(x);
	}
}

TEST(ZelMathExpression, ListValue)
{
	// Taken before anything is made, so that the comparison at the end catches every object left
	// behind by the blocks in between.
	size_t registeredBefore = ZelHeap_getRegisteredCount();
	{
		// A null list is replaced by an empty one, so expressions can be read without a null
		// check. The parser does stay null, the variable names are missing from the JSON, and
		// calculating gives no entries.
		ZelMathExpressionList empty = ZelMathExpressionList_make(nullptr);
		ZelMathExpressionList_retain(empty);
		EXPECT_NE(empty.expressions, nullptr);
		EXPECT_EQ(empty.parser, nullptr);
		EXPECT_EQ(takeText(ZelMathExpressionList_getString(empty)), "{\"expressions\":[]}");
		EXPECT_TRUE(takeEntries(ZelMathExpressionList_calculate(empty, {nullptr, nullptr})).empty());
		ZelMathExpressionList_release(empty);
	}
	{
		// The variable names in the JSON are not believed: Z and Q are dropped and worked out
		// again from the expression, which gives A and result.
		ZelMathExpressionList value = readJson(
			"{\"expressions\":[\"A \\/ 72\"],\"inputVariables\":[\"Z\"],\"outputVariables\":[\"Q\"]}", ZelMathExpressionList_makeFromJson);
		ZelMathExpressionList_retain(value);
		ASSERT_NE(value.parser, nullptr);
		EXPECT_EQ(takeText(ZelMathExpressionList_getString(value)),
				  "{\"expressions\":[\"A \\/ 72\"],\"inputVariables\":[\"A\"],\"outputVariables\":[\"result\"]}");
		ZelDictionary_ZelText_ZelReal values = dictionary({{"A", 36}});
		ZelDictionary_ZelText_ZelReal_retain(values);
		EXPECT_EQ(takeEntries(ZelMathExpressionList_calculate(value, values)),
				  (std::vector<std::pair<std::string, double>>{{"result", 0.5}}));
		ZelDictionary_ZelText_ZelReal_release(values);
		std::string summary = takeText(ZelMathExpressionList_getSummary(value));
		EXPECT_NE(summary.find("A / 72"), std::string::npos) << summary;
		ZelMathExpressionList_release(value);
	}
	{
		// An expression that doesn't compile is kept as text, so it survives being written out,
		// but it has no parser and no variable names.
		ZelMathExpressionList broken = ZelMathExpressionList_make(textList({"y = y + 1"}));
		ZelMathExpressionList_retain(broken);
		EXPECT_EQ(broken.parser, nullptr);
		EXPECT_EQ(takeText(ZelMathExpressionList_getString(broken)), "{\"expressions\":[\"y = y + 1\"]}");
		ZelMathExpressionList_release(broken);
	}
	// JSON of the wrong type or without usable expressions gives the same empty value instead of
	// an error.
	for (const char *json : {"null", "5", "{}", "{\"expressions\":7}", "{\"expressions\":[]}"})
	{
		ZelMathExpressionList value = readJson(json, ZelMathExpressionList_makeFromJson);
		ZelMathExpressionList_retain(value);
		EXPECT_EQ(value.parser, nullptr) << json;
		EXPECT_EQ(ZelListGetCount_ZelText(value.expressions), 0u) << json;
		ZelMathExpressionList_release(value);
	}
	// Every list, parser, text and dictionary made above is gone again.
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredBefore);
}

TEST(ZelMathExpression, StandardLibrary)
{
	// Angles are in degrees, also for sinh. The conversion uses a shortened factor, so sin(30) is
	// 0.49999999948 and not 0.5, and these digits are pinned on purpose. round takes halves
	// upward: 2.5 gives 3, but -2.5 gives -2. fract measures from the floor: -1.25 - (-2) is 0.75.
	// The remainder keeps the sign of the left side and binds as tightly as a product: 1 + 7 % 3 *
	// 2 is 1 + 1 * 2 = 3.
	struct Case
	{
		const char *expression;
		// With reversed bounds clamp ends at its last argument, so clamp(0.5, 1, 0) is 0. step
		// takes the edge first and counts the edge itself as reached. smoothstep at 0.25 is 0.25 *
		// 0.25 * (3 - 2 * 0.25) = 0.15625; with equal edges it becomes a jump, 0 at the edge and 1
		// above it, instead of dividing by zero.
		double expected;
	} cases[] = {
		{"sin(30)", 0.4999999994818579},
		{"sin(180)", 3.5897934739308216e-09},
		{"cos(60)", 0.5000000010362841},
		{"asin(1)", 89.99999997945034},
		{"atan2(1, 1)", 44.99999998972517},
		{"sinh(90)", 2.3012988978035787},
		{"round(2.5)", 3},
		{"round(-2.5)", -2},
		{"fract(-1.25)", 0.75},
		{"-7 % 3", -1},
		{"1 + 7 % 3 * 2", 3},
		{"clamp(5, 0, 1)", 1},
		{"clamp(-1, 0, 1)", 0},
		{"clamp(0.5, 1, 0)", 0},
		{"step(1, 1)", 1},
		{"step(2, 1)", 0},
		{"smoothstep(0, 1, 0.5)", 0.5},
		{"smoothstep(0, 1, 0.25)", 0.15625},
		{"smoothstep(1, 1, 1)", 0},
		{"smoothstep(1, 1, 2)", 1},
		{"mix(2, 4, 0.25)", 2.5},
		{"deg2rad(180)", 180 * 0.0174532925},
		{"rad2deg(1)", 57.2957795},
		{"floor(-1.5) + ceil(1.2) + trunc(-1.7)", -1},
		{"perlin1d(0.5)", -0.375},
		{"sqrt(16)", 4}, // the library's own functions stay available
	};
	for (const Case &c : cases)
	{
		Compiled compiled(c.expression);
		ASSERT_NE(compiled.parser, nullptr) << c.expression << ": " << compiled.message();
		EXPECT_DOUBLE_EQ(compiled.evaluate(), c.expected) << c.expression;
	}
	// The constant has 11 decimals, which puts it about 2.07e-13 above M_PI. Replacing it with the
	// full value would change results and fail here.
	EXPECT_NEAR(Compiled("pi").evaluate() - M_PI, 2.07e-13, 0.01e-13);
	EXPECT_EQ(Compiled("PI").evaluate(), 3.14159265359);
	// NaN must not spread through these two: clamp falls back to its lower bound, and step gives
	// 1.
	EXPECT_EQ(Compiled("clamp(x, 0, 1)").evaluate({{"x", NAN}}), 0);
	EXPECT_EQ(Compiled("step(x, 1)").evaluate({{"x", NAN}}), 1);
	// 16777217 is 2^24 + 1, and the nearest float is 16777216, the other argument. The 1D pair on
	// the next check ends in .5, which a float can't hold at this size, and still has to give two
	// different values.
	EXPECT_EQ(Compiled("perlin2d(16777217, 0)").evaluate(), Compiled("perlin2d(16777216, 0)").evaluate());
	EXPECT_NE(Compiled("perlin1d(16777217.5)").evaluate(), Compiled("perlin1d(16777216.5)").evaluate());
	// 1e300 is far beyond the range of a float, and the noise must still come out finite.
	EXPECT_TRUE(std::isfinite(Compiled("simplex4d(1e300, -1e300, 2, 3)").evaluate()));
}

TEST(ZelMathExpression, RandomDrawsOnEveryEvaluation)
{
	Compiled compiled("random(0, 1)");
	ASSERT_NE(compiled.parser, nullptr);
	std::vector<double> draws;
	// If the call were folded into a constant while compiling, all eight draws would be equal. One
	// draw that differs from the first is enough to pass.
	for (int i = 0; i < 8; ++i)
	{
		draws.push_back(compiled.evaluate());
		EXPECT_GE(draws.back(), 0);
		EXPECT_LE(draws.back(), 1);
	}
	bool changed = false;
	for (double d : draws)
		changed = changed || d != draws.front();
	EXPECT_TRUE(changed);
}

TEST(ZelMathExpression, FuzzedExpressionsNeverEscapeTheModule)
{
	// The pieces are joined without separators, so neighbours can merge into longer names: "x" and
	// "y" make "xy". The mix covers operators, open calls, quotes, a two-byte UTF-8 letter and the
	// reserved-looking names result and result1.
	const char *tokens[] = {"x", "y", "A", "=", "==", "<=", "!=", "+", "-", "*", "/", "%", "^", "(", ")", ",", "?", ":",
							"1", "2.5", "1e308", "pi", "sin(", "clamp(", "random(", "perlin4d(", "sum(", "&&", "||", " ",
							"\"", "#", "$", "_", "\xc3\xa9", "result", "result1", "0x1F", ";", ".", "e"};
	// The fixed seed gives the same expressions on every run, so a failure can be repeated. The
	// plain remainder below helps with that, since the standard distributions may differ between
	// libraries.
	std::mt19937 generator(12345);
	size_t registeredBefore = ZelHeap_getRegisteredCount();
	int compiled = 0;
	for (int round = 0; round < 3000; ++round)
	{
		std::string expression;
		int length = 1 + static_cast<int>(generator() % 12);
		for (int i = 0; i < length; ++i)
			expression += tokens[generator() % (sizeof tokens / sizeof *tokens)];
		if (round % 500 == 0)
			expression += std::string(150, 'q'); // longer than the library allows for a name
		// Odd rounds compile one expression, even rounds a set. The rounds with the long name are
		// multiples of 500 and therefore even, so that name is tried within a set.
		if (round % 2)
		{
			Compiled c(expression);
			EXPECT_TRUE((c.parser == nullptr) != (c.error == nullptr)) << expression;
			if (c.parser)
			{
				++compiled;
				c.evaluate({{"x", 1}, {"y", 2}});
			}
		}
		else
		{
			// The same text stands first and last around a valid expression. If it assigns a
			// variable, that variable is on the left side twice, which takes the path for errors
			// across expressions.
			Compiled c(Names{expression, "x + 1", expression});
			EXPECT_TRUE((c.parser == nullptr) != (c.error == nullptr)) << expression;
			if (c.parser)
				c.evaluate({{"x", 1}});
		}
	}
	// Guards the test itself: if everything were rejected, the evaluation would never run and the
	// other checks would still pass.
	EXPECT_GT(compiled, 10);
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredBefore);
}

}
