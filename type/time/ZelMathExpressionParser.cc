/*
 * Compiles expression texts with muParser into heap objects and evaluates them against
 * dictionaries of named values. Both make functions check the syntax first, then work out which
 * variables are assigned and which are read, and only then compile the final parser with its
 * output names. Evaluation writes the values into slots that the library reads through stored
 * addresses, runs the parser and copies the results out. The slots are state shared by all calls
 * on one parser, so two evaluations of it must not overlap. Compile failures come back as an error
 * object, while evaluation failures are logged and yield no results.
 */
#include "ZelMathExpressionParser.h"

#include "ZelGradientNoise.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"
#include "ZelReal.h"

#include <muParser.h>

#include <cfloat>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

ZEL_MODULE_DETAILS(ZelMathExpressionParser,
				   "{\"title\":\"ZelMathExpressionParser\",\"dependencies\":[\"ZelInteger\",\"ZelReal\",\"ZelText\","
				   "\"ZelList_ZelInteger\",\"ZelList_ZelReal\",\"ZelList_ZelText\",\"ZelDictionary_ZelText_ZelReal\","
				   "\"ZelGradientNoiseCommon\",\"muparser\"]}")

namespace
{
constexpr uint64_t maximumVariableCount = 64;
}

/// A compiled expression with its variable slots. Never copied or moved: the
/// parsing library keeps the address of every slot.
struct ZelMathExpressionParserInternal
{
	mu::Parser parser;
	uint64_t variableCount = 0;
	// A fixed array rather than a growing container, because growth would move the slots and leave
	// the library with stale addresses.
	double variableValues[maximumVariableCount] = {};
	// Slots are numbered in the order the parse meets the names, while iteration here goes in byte
	// order of the names.
	std::map<std::string, uint64_t> variableNamesAndIndices;
	std::vector<std::string> inputVariables;
	// Entry i names result i of an evaluation; ZelMathExpressionParser_calculate relies on this
	// pairing.
	std::vector<std::string> outputVariables;

	/// Compiles; throws mu::ParserError (and may throw std::exception).
	ZelMathExpressionParserInternal(const std::string &expression, const std::vector<std::string> &outputNames);
	ZelMathExpressionParserInternal(const ZelMathExpressionParserInternal &) = delete;
	ZelMathExpressionParserInternal &operator=(const ZelMathExpressionParserInternal &) = delete;

	static double *addVariable(const char *name, void *userData);
	static std::string getExpressionSeparator();
	int resultCount() const { return parser.GetNumResults(); }
};

struct ZelMathExpressionErrorInternal
{
	std::string message;
	// Counted from 1; empty when the error isn't tied to particular expressions.
	std::vector<uint64_t> expressionIndices;

	explicit ZelMathExpressionErrorInternal(const std::string &text) : message(text) {}
	explicit ZelMathExpressionErrorInternal(const char *text) : message(text ? text : "") {}
	/// The library's message, cut before " at position ".
	explicit ZelMathExpressionErrorInternal(const mu::ParserError &error) : message(error.GetMsg())
	{
		size_t cut = message.find(" at position ");
		if (cut != std::string::npos)
			message.erase(cut);
	}
};

// With no output names given, every variable counts as an input, even an assigned one. The helpers
// below use this to list the variables of a piece of text.
ZelMathExpressionParserInternal::ZelMathExpressionParserInternal(const std::string &expression,
																 const std::vector<std::string> &outputNames)
	: outputVariables(outputNames)
{
	ZelMathExpressionParser_defineStandardLibrary(&parser);
	// Has to be set before the parse, which calls it for each name the library doesn't know yet.
	parser.SetVarFactory(&ZelMathExpressionParserInternal::addVariable, this);
	parser.SetExpr(expression);
	// Called for its side effect: it forces the parse now, so syntax errors are thrown here, the
	// slots get allocated and resultCount() becomes meaningful.
	parser.GetUsedVar();

	if (!outputVariables.empty())
	{
		// A lone unnamed result is called "result". Otherwise each unnamed one takes the first
		// free numbered name: {"", "result1", ""} becomes {"result2", "result1", "result3"}.
		if (resultCount() == 1 && outputVariables[0].empty())
			outputVariables[0] = "result";
		else
			for (std::string &name : outputVariables)
			{
				if (!name.empty())
					continue;
				for (uint64_t counter = 1;; ++counter)
				{
					std::string candidate = "result" + std::to_string(counter);
					bool taken = false;
					for (const std::string &other : outputVariables)
						taken = taken || other == candidate;
					if (!taken)
					{
						name = candidate;
						break;
					}
				}
			}
	}

	// For "y = x + 1" with the output "y", the map holds x and y, and only x is kept as an input.
	for (const auto &entry : variableNamesAndIndices)
	{
		bool isOutput = false;
		for (const std::string &output : outputVariables)
			isOutput = isOutput || output == entry.first;
		if (!isOutput)
			inputVariables.push_back(entry.first);
	}
	// The map is already in byte order.
}

// Called back by the library during the parse. The 65th distinct name throws, which abandons the
// constructor and is turned into an error by compile().
double *ZelMathExpressionParserInternal::addVariable(const char *name, void *userData)
{
	auto *self = static_cast<ZelMathExpressionParserInternal *>(userData);
	if (self->variableCount == maximumVariableCount)
		throw mu::ParserError("Too many variables", -1, std::string());
	uint64_t slot = self->variableCount++;
	self->variableValues[slot] = 0;
	self->variableNamesAndIndices[name] = slot;
	return &self->variableValues[slot];
}

std::string ZelMathExpressionParserInternal::getExpressionSeparator()
{
	// Asked of the library once and then kept, so joined texts use the character that the parser
	// itself splits on.
	static const std::string separator = [] {
		try
		{
			mu::Parser parser;
			return std::string(1, parser.GetArgSep());
		}
		catch (...)
		{
			return std::string(",");
		}
	}();
	return separator;
}

namespace
{
using Error = ZelMathExpressionErrorInternal;
using Internal = ZelMathExpressionParserInternal;

std::string textOf(ZelText text)
{
	return text ? std::string(text) : std::string();
}

/// Compiles `expression`, or stores an error and returns null. Catches
/// everything the library (or the allocator) can throw.
std::unique_ptr<Internal> compile(const std::string &expression, const std::vector<std::string> &outputNames, Error **error)
{
	try
	{
		// The object is built in place on the heap and only its pointer travels afterwards, which
		// keeps the slot addresses valid.
		return std::make_unique<Internal>(expression, outputNames);
	}
	catch (const mu::ParserError &e)
	{
		*error = new Error(e);
	}
	catch (const std::exception &e)
	{
		*error = new Error(std::string("The expression couldn't be compiled: ") + e.what());
	}
	catch (...)
	{
		*error = new Error("The expression couldn't be compiled.");
	}
	return nullptr;
}

// Splits at single "=" signs and leaves comparisons whole: "a=b<=c" gives "a" and "b<=c", "a==b"
// stays one part, and "a=b=c" gives three. There is at least one part, even for empty text.
std::vector<std::string> splitSingleExpressionOnAssignmentOperators(const std::string &text)
{
	std::vector<std::string> parts;
	size_t search = 0, partStart = 0;
	while (true)
	{
		size_t equals = text.find('=', search);
		if (equals == std::string::npos)
			break;
		char before = equals > 0 ? text[equals - 1] : '\0';
		char after = equals + 1 < text.size() ? text[equals + 1] : '\0';
		// The "=" ends "<=", ">=" or "!=". Only the search position advances; partStart stays, so
		// the operator remains inside its part.
		if (before == '<' || before == '>' || before == '!')
			search = equals + 1;
		else if (after == '=')
			search = equals + 2;
		else
		{
			parts.push_back(text.substr(partStart, equals - partStart));
			partStart = search = equals + 1;
		}
	}
	parts.push_back(text.substr(partStart));
	return parts;
}

void checkSyntaxOfSingleExpression(const std::string &expression, Error **error)
{
	// Counted first: the parsing library rejects a chained assignment with a
	// message of its own, which would hide this one.
	if (splitSingleExpressionOnAssignmentOperators(expression).size() > 2)
	{
		*error = new Error("Too many \"=\" operators");
		return;
	}
	// Compiled only to test the text; the object is discarded on return.
	std::unique_ptr<Internal> compiled = compile(expression, {}, error);
	if (!compiled)
		return;
	// More than one result means a separator outside any function call, as in "a, b". Joined
	// expressions are matched to output names by position, so each text must yield exactly one
	// result.
	if (compiled->resultCount() > 1)
		*error = new Error("Unexpected \"" + Internal::getExpressionSeparator() + "\"");
}

// Compiles the two sides separately, since compiling the whole text wouldn't tell which variables
// are assigned and which are read. For "y = x * 2" the output is "y" and the inputs are {"x"};
// without an assignment the output stays empty.
void parseVariablesFromSingleExpression(const std::string &expression, std::vector<std::string> &inputs, std::string &output,
										Error **error)
{
	std::vector<std::string> parts = splitSingleExpressionOnAssignmentOperators(expression);
	if (parts.size() >= 2)
	{
		std::unique_ptr<Internal> left = compile(parts.front(), {}, error);
		if (!left)
			return;
		if (!left->inputVariables.empty())
			output = left->inputVariables.front();
	}
	// Without an assignment the last part is the whole text, so this covers both forms.
	std::unique_ptr<Internal> right = compile(parts.back(), {}, error);
	if (!right)
		return;
	inputs = right->inputVariables;
	// Rejects an expression such as "x = x + 1", where x would be both input and output.
	if (!output.empty())
		for (const std::string &input : inputs)
			if (input == output)
			{
				*error = new Error("Variable \"" + output + "\" can't be on both sides of the \"=\" operator");
				return;
			}
}

// Stops at the first expression that fails and records its position, counted from 1.
void checkSyntaxOfMultipleExpressions(const std::vector<std::string> &expressions, Error **error)
{
	for (size_t i = 0; i < expressions.size(); ++i)
	{
		checkSyntaxOfSingleExpression(expressions[i], error);
		if (*error)
		{
			(*error)->expressionIndices.push_back(i + 1);
			return;
		}
	}
}

// Collects inputs and outputs over all expressions and rejects two conflicts: one variable
// assigned twice, and one variable assigned in one expression but read in another. Positions are
// kept per name so the error can point at each expression involved.
void parseVariablesFromMultipleExpressions(const std::vector<std::string> &expressions, std::vector<std::string> &inputs,
										   std::vector<std::string> &outputs, Error **error)
{
	std::map<std::string, std::vector<uint64_t>> inputUses, outputUses;
	for (size_t i = 0; i < expressions.size(); ++i)
	{
		uint64_t index = i + 1;
		std::vector<std::string> expressionInputs;
		std::string output;
		parseVariablesFromSingleExpression(expressions[i], expressionInputs, output, error);
		if (*error)
		{
			(*error)->expressionIndices.push_back(index);
			return;
		}
		for (const std::string &input : expressionInputs)
			inputUses[input].push_back(index);
		// Recorded before the duplicate check, so that the error for "a = x" and "a = y" lists
		// both positions, 1 and 2.
		outputUses[output].push_back(index);
		inputs.insert(inputs.end(), expressionInputs.begin(), expressionInputs.end());
		if (!output.empty())
			for (const std::string &earlier : outputs)
				if (earlier == output)
				{
					*error = new Error("Variable \"" + output +
									   "\" can't be on the left side of the \"=\" operator in multiple expressions");
					(*error)->expressionIndices = outputUses[output];
					return;
				}
		// An empty output is stored too, which keeps outputs[i] aligned with expressions[i].
		outputs.push_back(output);
	}

	// The set is ordered, so with several conflicts the name that comes first in byte order is
	// reported.
	std::set<std::string> names(inputs.begin(), inputs.end());
	names.insert(outputs.begin(), outputs.end());
	for (const std::string &name : names)
	{
		if (name.empty() || !inputUses.count(name) || !outputUses.count(name))
			continue;
		// Merging through a set sorts the positions and drops repeats: "a = b" and "b = 2" give 1
		// and 2 for b.
		std::set<uint64_t> indices(inputUses[name].begin(), inputUses[name].end());
		indices.insert(outputUses[name].begin(), outputUses[name].end());
		*error = new Error("Variable \"" + name + "\" can't be on both sides of the \"=\" operator");
		(*error)->expressionIndices.assign(indices.begin(), indices.end());
		return;
	}
}

ZelMathExpressionParser registerParser(std::unique_ptr<Internal> compiled)
{
	// Ownership passes from the unique_ptr to the heap registration; without the release the
	// object would be deleted when this function returns.
	Internal *parser = compiled.release();
	ZelRegister(parser, ZelMathExpressionParser_free);
	return parser;
}

ZelList_ZelText makeTextList(const std::vector<std::string> &names)
{
	ZelList_ZelText list = ZelListCreate_ZelText();
	for (const std::string &name : names)
		ZelListAppendValue_ZelText(list, ZelText_make(name.c_str()));
	return list;
}

/// Clears every slot and writes the dictionary's values into the slots of the variables it names.
void bindValues(Internal *parser, ZelDictionary_ZelText_ZelReal values)
{
	// Values from an earlier call would otherwise linger; a variable missing from the dictionary
	// is therefore evaluated as 0.
	for (double &slot : parser->variableValues)
		slot = 0;
	uint64_t count = ZelListGetCount_ZelText(values.keys);
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelText key = ZelListGetValue_ZelText(values.keys, i);
		if (!key)
			continue;
		// Keys that the expression doesn't use are ignored, and if a key occurs twice the later
		// value wins.
		auto found = parser->variableNamesAndIndices.find(key);
		if (found != parser->variableNamesAndIndices.end())
			parser->variableValues[found->second] = ZelListGetValue_ZelReal(values.values, i);
	}
}

/// Every result of one evaluation; none when the library fails (logged).
std::vector<double> evaluate(Internal *parser)
{
	try
	{
		int count = 0;
		double *results = parser->parser.Eval(count);
		// The library returns a pointer into its own buffer, so the results are copied before
		// another evaluation can overwrite them.
		return std::vector<double>(results, results + (count > 0 ? count : 0));
	}
	catch (const mu::ParserError &e)
	{
		ZEL_LOG_ERROR("Couldn't evaluate the expression: %s", e.GetMsg().c_str());
	}
	catch (const std::exception &e)
	{
		ZEL_LOG_ERROR("Couldn't evaluate the expression: %s", e.what());
	}
	return {};
}

// The standard library --------------------------------------------------------

constexpr double degreesToRadians = 0.0174532925;
// Both factors are rounded, so results at exact angles are only close: sin(180) gives about 3.6e-9
// rather than 0.
constexpr double radiansToDegrees = 57.2957795;

double deg2rad(double x) { return x * degreesToRadians; }
double rad2deg(double x) { return x * radiansToDegrees; }
// The trigonometric wrappers take and return angles in degrees, so sin(30) is about 0.5 and
// atan2(1, 0) about 90.
double sinInDegrees(double x) { return std::sin(deg2rad(x)); }
double cosInDegrees(double x) { return std::cos(deg2rad(x)); }
double tanInDegrees(double x) { return std::tan(deg2rad(x)); }
double asinInDegrees(double x) { return rad2deg(std::asin(x)); }
double acosInDegrees(double x) { return rad2deg(std::acos(x)); }
double atanInDegrees(double x) { return rad2deg(std::atan(x)); }
double atan2InDegrees(double y, double x) { return rad2deg(std::atan2(y, x)); }
// The hyperbolic functions convert as well: sinh(57.2957795) is about 1.1752, the plain sinh of 1.
double sinhInDegrees(double x) { return std::sinh(deg2rad(x)); }
double coshInDegrees(double x) { return std::cosh(deg2rad(x)); }
double tanhInDegrees(double x) { return std::tanh(deg2rad(x)); }
double asinhInDegrees(double x) { return rad2deg(std::asinh(x)); }
double acoshInDegrees(double x) { return rad2deg(std::acosh(x)); }
double atanhInDegrees(double x) { return rad2deg(std::atanh(x)); }
// Halves round upwards, not away from zero: 2.5 gives 3 and -2.5 gives -2.
double muparser_rint(double x) { return std::floor(x + 0.5); }
double floorOf(double x) { return std::floor(x); }
double ceilOf(double x) { return std::ceil(x); }
double truncOf(double x) { return std::trunc(x); }
// The result takes the sign of the first operand, so -7 % 3 is -1; a zero divisor gives NaN.
double remainderOf(double a, double b) { return std::fmod(a, b); }
// Measured from the floor, so a negative input still gives a non-negative fraction: -0.25 gives
// 0.75.
double fract(double x) { return x - std::floor(x); }
// The upper bound is applied last and wins when the bounds are crossed: clamp(5, 10, 3) is 3. A
// NaN x falls back to the lower bound, which smoothstep relies on.
double clamp(double x, double a, double b)
{
	double m = x > a ? x : a;
	return b > m ? m : b;
}
// The edge comes first, and a value equal to it already gives 1.
double step(double a, double x) { return x < a ? 0 : 1; }
// smoothstep(0, 10, 2.5) has t = 0.25 and returns 0.0625 * 2.5 = 0.15625. With a equal to b it
// acts as a jump: 0 up to and including the edge, 1 above it.
double smoothstep(double a, double b, double x)
{
	double t = clamp((x - a) / (b - a), 0, 1);
	return t * t * (3 - 2 * t);
}
// The weight isn't clamped: mix(10, 20, 0.25) is 12.5, and mix(10, 20, 1.5) extrapolates to 25.
double mix(double a, double b, double t) { return b * t + (1 - t) * a; }
double randomBetween(double a, double b) { return ZelReal_random(a, b); }

/// A coordinate for the noise functions in single precision (saturated).
float toFloat(double x)
{
	if (std::isnan(x))
		return NAN;
	// Converting a double beyond float's range is undefined in C++, so large values and infinities
	// are pinned first: 1e300 becomes FLT_MAX.
	if (x > FLT_MAX)
		return FLT_MAX;
	if (x < -FLT_MAX)
		return -FLT_MAX;
	return static_cast<float>(x);
}

// Takes x as a ZelReal directly; the variants that build a point narrow their coordinates through
// toFloat.
double perlin1d(double x) { return ZelGradientNoise_perlin_ZelReal_ZelReal(x); }
double perlin2d(double x, double y) { return ZelGradientNoise_perlin_ZelPoint2d_ZelReal(ZelPoint2d_make(toFloat(x), toFloat(y))); }
double perlin3d(double x, double y, double z)
{
	return ZelGradientNoise_perlin_ZelPoint3d_ZelReal(ZelPoint3d_make(toFloat(x), toFloat(y), toFloat(z)));
}
double perlin4d(double x, double y, double z, double w)
{
	return ZelGradientNoise_perlin_ZelPoint4d_ZelReal(ZelPoint4d_make(toFloat(x), toFloat(y), toFloat(z), toFloat(w)));
}
double simplex1d(double x) { return ZelGradientNoise_simplex_ZelReal_ZelReal(x); }
double simplex2d(double x, double y) { return ZelGradientNoise_simplex_ZelPoint2d_ZelReal(ZelPoint2d_make(toFloat(x), toFloat(y))); }
double simplex3d(double x, double y, double z)
{
	return ZelGradientNoise_simplex_ZelPoint3d_ZelReal(ZelPoint3d_make(toFloat(x), toFloat(y), toFloat(z)));
}
double simplex4d(double x, double y, double z, double w)
{
	return ZelGradientNoise_simplex_ZelPoint4d_ZelReal(ZelPoint4d_make(toFloat(x), toFloat(y), toFloat(z), toFloat(w)));
}
}

// Runs before the expression is parsed, as names and operators must be known by then. Definitions
// that share a name with a muParser built-in, such as the radian sin, replace it; other built-ins
// remain available.
extern "C" void ZelMathExpressionParser_defineStandardLibrary(mu::Parser *parser)
{
	const double pi = 3.14159265359;
	parser->DefineConst("pi", pi);
	parser->DefineConst("PI", pi);
	// Binds like multiplication and groups from the left, so 10 % 4 * 3 is (10 % 4) * 3 = 6.
	parser->DefineOprt("%", remainderOf, mu::prMUL_DIV, mu::oaLEFT, true);
	parser->DefineFun("deg2rad", deg2rad);
	parser->DefineFun("rad2deg", rad2deg);
	parser->DefineFun("sin", sinInDegrees);
	parser->DefineFun("cos", cosInDegrees);
	parser->DefineFun("tan", tanInDegrees);
	parser->DefineFun("asin", asinInDegrees);
	parser->DefineFun("acos", acosInDegrees);
	parser->DefineFun("atan", atanInDegrees);
	parser->DefineFun("atan2", atan2InDegrees);
	parser->DefineFun("sinh", sinhInDegrees);
	parser->DefineFun("cosh", coshInDegrees);
	parser->DefineFun("tanh", tanhInDegrees);
	parser->DefineFun("asinh", asinhInDegrees);
	parser->DefineFun("acosh", acoshInDegrees);
	parser->DefineFun("atanh", atanhInDegrees);
	parser->DefineFun("round", muparser_rint);
	parser->DefineFun("floor", floorOf);
	parser->DefineFun("ceil", ceilOf);
	parser->DefineFun("trunc", truncOf);
	parser->DefineFun("fract", fract);
	parser->DefineFun("clamp", clamp);
	parser->DefineFun("step", step);
	parser->DefineFun("smoothstep", smoothstep);
	parser->DefineFun("mix", mix);
	// The false bars the library from folding the call into a constant; otherwise random(0, 1)
	// would be drawn once at compile time and repeat in each evaluation.
	parser->DefineFun("random", randomBetween, false);
	parser->DefineFun("perlin1d", perlin1d);
	parser->DefineFun("perlin2d", perlin2d);
	parser->DefineFun("perlin3d", perlin3d);
	parser->DefineFun("perlin4d", perlin4d);
	parser->DefineFun("simplex1d", simplex1d);
	parser->DefineFun("simplex2d", simplex2d);
	parser->DefineFun("simplex3d", simplex3d);
	parser->DefineFun("simplex4d", simplex4d);
}

extern "C" ZelMathExpressionParser ZelMathExpressionParser_makeFromSingleExpression(ZelText expression,
																					   ZelMathExpressionError *error)
{
	Error *local = nullptr;
	// The helpers need somewhere to store an error even if the caller passes null. Success is
	// judged by *out, so a caller's error variable must be null on entry. On failure the caller
	// owns that error, while a local one is deleted here.
	Error **out = error ? error : &local;
	std::string text = textOf(expression);

	checkSyntaxOfSingleExpression(text, out);
	if (*out)
	{
		delete local;
		return nullptr;
	}
	std::vector<std::string> inputs;
	std::string output;
	parseVariablesFromSingleExpression(text, inputs, output, out);
	if (*out)
	{
		delete local;
		return nullptr;
	}
	// "y = x * 2" is compiled with the output "y"; for plain "x * 2" the name is empty and the
	// constructor turns it into "result".
	std::unique_ptr<Internal> compiled = compile(text, {output}, out);
	if (!compiled)
	{
		delete local;
		return nullptr;
	}
	return registerParser(std::move(compiled));
}

extern "C" ZelMathExpressionParser ZelMathExpressionParser_makeFromMultipleExpressions(ZelList_ZelText expressions,
																						  ZelMathExpressionError *error)
{
	Error *local = nullptr;
	Error **out = error ? error : &local;
	std::vector<std::string> texts;
	uint64_t count = ZelListGetCount_ZelText(expressions);
	for (uint64_t i = 1; i <= count; ++i)
		texts.push_back(textOf(ZelListGetValue_ZelText(expressions, i)));
	if (texts.empty())
	{
		*out = new Error("There are no expressions.");
		delete local;
		return nullptr;
	}

	// Each text is checked alone before joining, so an error can name its expression and a stray
	// separator can't shift later results onto the wrong outputs.
	checkSyntaxOfMultipleExpressions(texts, out);
	std::vector<std::string> inputs, outputs;
	if (!*out)
		parseVariablesFromMultipleExpressions(texts, inputs, outputs, out);
	if (*out)
	{
		delete local;
		return nullptr;
	}

	// "a = 1" and "b = 2" become "a = 1,b = 2" when the separator is a comma: one parser with one
	// shared set of variables, giving its results in list order.
	std::string joined;
	for (size_t i = 0; i < texts.size(); ++i)
		joined += (i ? Internal::getExpressionSeparator() : std::string()) + texts[i];
	// Together the expressions may still name more than 64 variables.
	std::unique_ptr<Internal> compiled = compile(joined, outputs, out);
	if (!compiled)
	{
		delete local;
		return nullptr;
	}
	return registerParser(std::move(compiled));
}

extern "C" ZelList_ZelText ZelMathExpressionParser_getInputVariables(ZelMathExpressionParser parser)
{
	return makeTextList(parser ? parser->inputVariables : std::vector<std::string>());
}

extern "C" ZelList_ZelText ZelMathExpressionParser_getOutputVariables(ZelMathExpressionParser parser)
{
	return makeTextList(parser ? parser->outputVariables : std::vector<std::string>());
}

extern "C" ZelDictionary_ZelText_ZelReal ZelMathExpressionParser_calculate(ZelMathExpressionParser parser,
																		   ZelDictionary_ZelText_ZelReal values)
{
	if (!parser)
		return ZelDictionaryCreate_ZelText_ZelReal();
	bindValues(parser, values);
	// A failed evaluation gives no results, and the dictionary returned is then empty.
	std::vector<double> results = evaluate(parser);
	ZelList_ZelText names = ZelListCreate_ZelText();
	ZelList_ZelReal reals = ZelListCreate_ZelReal();
	for (size_t i = 0; i < results.size(); ++i)
	{
		const std::string &name = i < parser->outputVariables.size() ? parser->outputVariables[i] : std::string();
		ZelListAppendValue_ZelText(names, ZelText_make(name.c_str()));
		ZelListAppendValue_ZelReal(reals, results[i]);
	}
	return ZelDictionaryCreateWithLists_ZelText_ZelReal(names, reals);
}

// Evaluates once per item of xValues, with the item in x or X and its position, counted from 1, in
// i or I. For "x * i" and {5, 7} the results are {5, 14}. Unlike
// ZelMathExpressionParser_calculate, a missing parser gives null.
extern "C" ZelList_ZelReal ZelMathExpressionParser_calculateList(ZelMathExpressionParser parser, ZelList_ZelReal xValues,
																  ZelDictionary_ZelText_ZelReal constants)
{
	if (!parser || !xValues)
		return nullptr;
	bindValues(parser, constants);
	// Null when the expression doesn't use the name. The pointers stay valid through the loop
	// because the slots never move.
	auto slotOf = [&](const char *name) -> double * {
		auto found = parser->variableNamesAndIndices.find(name);
		return found == parser->variableNamesAndIndices.end() ? nullptr : &parser->variableValues[found->second];
	};
	double *x = slotOf("x"), *X = slotOf("X"), *i = slotOf("i"), *I = slotOf("I");

	uint64_t count = ZelListGetCount_ZelReal(xValues);
	ZelList_ZelReal results = ZelListCreateWithCount_ZelReal(count, 0);
	for (uint64_t j = 0; j < count; ++j)
	{
		// These writes come after bindValues, so the item and its position override constants of
		// the same names.
		double value = ZelListGetValue_ZelReal(xValues, j + 1);
		for (double *slot : {x, X})
			if (slot)
				*slot = value;
		for (double *slot : {i, I})
			if (slot)
				*slot = static_cast<double>(j + 1);
		std::vector<double> evaluated = evaluate(parser);
		// Only the first result is used, and an item whose evaluation fails gets 0, so the output
		// keeps one entry per input.
		ZelListSetValue_ZelReal(results, evaluated.empty() ? 0 : evaluated.front(), j + 1, false);
	}
	return results;
}

// Takes void * to fit the registration in registerParser, so the pointer must be one created
// there.
extern "C" void ZelMathExpressionParser_free(void *parser)
{
	delete static_cast<Internal *>(parser);
}

extern "C" const char *ZelMathExpressionError_getMessage(ZelMathExpressionError error)
{
	// The text belongs to the error object and is valid only until that is freed.
	return error ? error->message.c_str() : "";
}

// Returns a new list for each call, empty for a null error.
extern "C" ZelList_ZelInteger ZelMathExpressionError_getExpressionIndices(ZelMathExpressionError error)
{
	ZelList_ZelInteger list = ZelListCreate_ZelInteger();
	if (error)
		for (uint64_t index : error->expressionIndices)
			ZelListAppendValue_ZelInteger(list, static_cast<ZelInteger>(index));
	return list;
}

extern "C" void ZelMathExpressionError_free(ZelMathExpressionError error)
{
	// Deleting null does nothing, so callers may pass the result of a successful compile
	// unchecked.
	delete error;
}
