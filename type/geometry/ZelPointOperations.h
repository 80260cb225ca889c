/*
 * Implements comparison, arithmetic, list scans, random draws and JSON and text conversion as
 * static template functions that loop over a point's components. The macro at the end wraps them
 * in C functions for one point type, so a call goes from the C name to the template, and from
 * there to Traits where the types differ. The macro has to be used at file scope, after the traits
 * type is defined. Nothing is kept between calls here, and the generated retain and release are
 * empty because a point owns nothing.
 */
#pragma once
/**
 * The operations the three point types share, written once over the number of
 * components. Internal to ZelPoint2d.cc, ZelPoint3d.cc and ZelPoint4d.cc.
 *
 * `Traits` gives, as static members: `Point`, `count` (2, 3 or 4), `readMember(json)` and
 * `writeComponent(float)` (how object members are read and written),
 * `getCount` and `getValue` (the list's count and 1-based get).
 */

#include "ZelReal.h"
#include "ZelTypeConvention.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace zel::point
{

// Index i names component i in both tables, so their order must follow the member order of the
// point structs. Reading accepts either case, while writing uses only this lower case table.
inline constexpr const char *lowerKeys[] = {"x", "y", "z", "w"};
inline constexpr const char *upperKeys[] = {"X", "Y", "Z", "W"};

/// The components of a point, in order (all points are runs of floats from x on).
template <typename Point>
float *components(Point &point)
{
	// Indexing from x works only while the floats stay adjacent and in key order. In the 3D type
	// index 3 is the padding lane, which loops bounded by count do not reach.
	return &point.x;
}
template <typename Point>
const float *components(const Point &point)
{
	return &point.x;
}

template <typename Traits>
struct Operations
{
	using Point = typename Traits::Point;
	// Any count other than 2 or 3 takes the four-component branch in makeFromJson and getSummary,
	// and the key tables hold four names, so a larger count needs changes in those places too.
	static constexpr int count = Traits::count;

	static Point zero()
	{
		// Value initialisation zeroes the whole struct, the 3D padding lane included.
		return Point{};
	}

	// Chooses the reading by JSON type, and a component that is not supplied keeps its initial 0.
	// For three components, [1, 2] gives (1, 2, 0) and {"X": 5, "z": 7} gives (5, 0, 7). A null
	// pointer, which is also how json-c represents JSON null, ends as the zero point.
	static Point makeFromJson(json_object *json)
	{
		Point point{};
		float *c = components(point);
		if (json && json_object_is_type(json, json_type_string))
		{
			// Four slots serve each count, and the zeros matter because sscanf leaves unmatched
			// targets untouched: with three components, "1.5, 2" gives (1.5, 2, 0).
			float read[4] = {0, 0, 0, 0};
			// The text belongs to the JSON object and must not be freed here.
			const char *text = json_object_get_string(json);
			// Each number may take at most 20 characters. The space in the format matches any
			// amount of white space, even none, but the comma must directly follow the number:
			// "1,2" gives (1, 2), while "1 ,2" stops after the first number and gives (1, 0).
			if constexpr (count == 2)
				sscanf(text, "%20g, %20g", &read[0], &read[1]);
			else if constexpr (count == 3)
				sscanf(text, "%20g, %20g, %20g", &read[0], &read[1], &read[2]);
			else
				sscanf(text, "%20g, %20g, %20g, %20g", &read[0], &read[1], &read[2], &read[3]);
			for (int i = 0; i < count; ++i)
				c[i] = read[i];
			return point;
		}
		if (json && json_object_is_type(json, json_type_array))
		{
			size_t length = json_object_array_length(json);
			// Stops at the shorter of count and the array, so surplus elements are ignored.
			// Elements are read with json_object_get_double and not Traits::readMember, so a
			// type's own member reading does not apply to arrays.
			for (int i = 0; i < count && static_cast<size_t>(i) < length; ++i)
				c[i] = static_cast<float>(json_object_get_double(json_object_array_get_idx(json, i)));
			return point;
		}
		if (!json || !json_object_is_type(json, json_type_object))
			return point;
		for (int i = 0; i < count; ++i)
		{
			json_object *member = nullptr;
			// The upper case key is looked up only when the lower case one is absent, so {"x": 1,
			// "X": 9} gives x = 1. A key whose value is JSON null still counts as found, and
			// readMember then receives a null pointer.
			if (json_object_object_get_ex(json, lowerKeys[i], &member) || json_object_object_get_ex(json, upperKeys[i], &member))
				c[i] = static_cast<float>(Traits::readMember(member));
		}
		return point;
	}

	static json_object *getJson(Point point)
	{
		// The caller receives the only reference to this object. json_object_object_add passes
		// ownership of each component value to it, so the values are not released separately.
		json_object *json = json_object_new_object();
		const float *c = components(point);
		for (int i = 0; i < count; ++i)
			json_object_object_add(json, lowerKeys[i], Traits::writeComponent(c[i]));
		return json;
	}

	static char *getSummary(Point point)
	{
		const float *c = components(point);
		// The number of conversions must match the number of arguments, hence one call per count.
		// %g keeps six significant digits, so the text can lose precision: 1234567 prints as
		// 1.23457e+06.
		if constexpr (count == 2)
			return zel::type::formatText("%g, %g", static_cast<double>(c[0]), static_cast<double>(c[1]));
		else if constexpr (count == 3)
			return zel::type::formatText("%g, %g, %g", static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2]));
		else
			return zel::type::formatText("%g, %g, %g, %g", static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2]), static_cast<double>(c[3]));
	}

	static bool isLessThan(Point a, Point b)
	{
		const float *ca = components(a);
		const float *cb = components(b);
		for (int i = 0; i < count; ++i)
		{
			// Both directions are asked so that "greater" can be told from "level". Without the
			// second test, (2, 1) against (1, 5) would pass over x and be called less because of
			// y.
			if (ZelReal_isLessThan(ca[i], cb[i]))
				return true;
			if (ZelReal_isLessThan(cb[i], ca[i]))
				return false;
		}
		// Level in every component means not less, so a point is never less than an identical one.
		return false;
	}

	// Works on each component separately, so the result may equal neither input: (1, 5) and (3, 2)
	// give (1, 2). To pick a whole element by order, extremeList is the one to use.
	static Point min(Point a, Point b)
	{
		Point result{};
		for (int i = 0; i < count; ++i)
			components(result)[i] = std::fmin(components(a)[i], components(b)[i]);
		return result;
	}

	static Point max(Point a, Point b)
	{
		Point result{};
		for (int i = 0; i < count; ++i)
			components(result)[i] = std::fmax(components(a)[i], components(b)[i]);
		return result;
	}

	// Grows a bounding box over the list in one pass and then checks its extent, which avoids
	// comparing every pair. For (0, 0), (0.5, 1) and (1, 0) both spreads are 1, so a tolerance of
	// 1 passes and 0.5 fails.
	template <typename List>
	static bool areEqualListWithinTolerance(List list, float tolerance)
	{
		uint64_t n = Traits::getCount(list);
		if (n < 2)
			return true;
		// List positions start at 1, so the first element seeds both corners and the scan
		// continues at 2.
		Point least = Traits::getValue(list, 1);
		Point greatest = least;
		for (uint64_t i = 2; i <= n; ++i)
		{
			Point item = Traits::getValue(list, i);
			least = min(least, item);
			greatest = max(greatest, item);
		}
		for (int i = 0; i < count; ++i)
		{
			float spread = components(greatest)[i] - components(least)[i];
			// The negated form makes a NaN spread or tolerance fail, where "spread > tolerance"
			// would let it pass. A NaN spread arises, for example, when a component is +infinity
			// in every element, as infinity minus infinity is NaN.
			if (!(tolerance >= spread))
				return false;
		}
		return true;
	}

	static bool isWithinRange(Point point, Point minimum, Point maximum)
	{
		for (int i = 0; i < count; ++i)
		{
			float v = components(point)[i];
			// Both bounds are inclusive. With bounds (0, 0) and (2, 2), the point (2, 1) is inside
			// and (2, 3) fails on y.
			if (!(components(minimum)[i] <= v && v <= components(maximum)[i]))
				return false;
		}
		return true;
	}

	// One scan serves both directions: wantMinimum selects the starting value and the operand
	// order of isLessThan. The result is a whole element: for (2, 1), (1, 9), (1, 4) the minimum
	// is (1, 4) at position 3 and the maximum is (2, 1) at position 1.
	template <typename List>
	static Point extremeList(List list, uint64_t *position, bool wantMinimum)
	{
		uint64_t n = Traits::getCount(list);
		if (n == 0)
		{
			if (position)
				*position = 0;
			return zero();
		}
		Point running{};
		// The lowest finite float is -FLT_MAX; FLT_MIN is a tiny positive number and would not do
		// as a start for the maximum. If no element beats this start, it is returned itself and
		// *position keeps the caller's value.
		for (int i = 0; i < count; ++i)
			components(running)[i] = wantMinimum ? FLT_MAX : -FLT_MAX;
		for (uint64_t i = 1; i <= n; ++i)
		{
			Point item = Traits::getValue(list, i);
			// The comparison is strict, so a later element that is level with the running one does
			// not replace it.
			bool takes = wantMinimum ? isLessThan(item, running) : isLessThan(running, item);
			if (takes)
			{
				running = item;
				if (position)
					*position = i;
			}
		}
		return running;
	}

	template <typename List>
	static Point average(List list)
	{
		uint64_t n = Traits::getCount(list);
		// Returns before the division, since 0 / 0 would give NaN.
		if (n == 0)
			return zero();
		Point sum{};
		for (uint64_t i = 1; i <= n; ++i)
		{
			Point item = Traits::getValue(list, i);
			// Components are summed independently, so a NaN spoils only its own component. For (1,
			// 2) and (3, 6) the sum is (4, 8) and the mean (2, 4).
			for (int c = 0; c < count; ++c)
				components(sum)[c] += components(item)[c];
		}
		float divisor = static_cast<float>(n);
		for (int c = 0; c < count; ++c)
			components(sum)[c] /= divisor;
		return sum;
	}

	static Point random(Point minimum, Point maximum)
	{
		Point result{};
		for (int i = 0; i < count; ++i)
			components(result)[i] = static_cast<float>(ZelReal_random(components(minimum)[i], components(maximum)[i]));
		return result;
	}

	static Point randomWithState(unsigned short state[3], Point minimum, Point maximum)
	{
		Point result{};
		// Component order decides which draw feeds which component, so reordering this loop would
		// change the points obtained from a given state.
		for (int i = 0; i < count; ++i)
			components(result)[i] = static_cast<float>(ZelReal_randomWithState(state, components(minimum)[i], components(maximum)[i]));
		return result;
	}

	static Point add(Point a, Point b)
	{
		// Starting from zero keeps the 3D padding lane at 0, because the loop writes only the
		// first count floats.
		Point result{};
		for (int i = 0; i < count; ++i)
			components(result)[i] = components(a)[i] + components(b)[i];
		return result;
	}

	static Point multiply(Point point, float factor)
	{
		Point result{};
		for (int i = 0; i < count; ++i)
			components(result)[i] = components(point)[i] * factor;
		return result;
	}
};

}

/// Defines the functions that the three point types share, from `Traits`.
#define ZEL_POINT_DEFINE_COMMON(P, Traits)                                                                \
	using P##_Operations = ::zel::point::Operations<Traits>;                                              \
	extern "C" P P##_makeFromJson(json_object *json)                                                      \
	{                                                                                                     \
		return P##_Operations::makeFromJson(json);                                                        \
	}                                                                                                     \
	extern "C" json_object *P##_getJson(P point)                                                          \
	{                                                                                                     \
		return P##_Operations::getJson(point);                                                            \
	}                                                                                                     \
	ZEL_TYPE_DEFINE_GET_STRING(P)                                                                         \
	extern "C" char *P##_getSummary(P point)                                                              \
	{                                                                                                     \
		return P##_Operations::getSummary(point);                                                         \
	}                                                                                                     \
	extern "C" bool P##_isLessThan(P a, P b)                                                              \
	{                                                                                                     \
		return P##_Operations::isLessThan(a, b);                                                          \
	}                                                                                                     \
	extern "C" P P##_min(P a, P b)                                                                        \
	{                                                                                                     \
		return P##_Operations::min(a, b);                                                                 \
	}                                                                                                     \
	extern "C" P P##_max(P a, P b)                                                                        \
	{                                                                                                     \
		return P##_Operations::max(a, b);                                                                 \
	}                                                                                                     \
	extern "C" bool P##_areEqualListWithinTolerance(ZelList_##P list, float tolerance)                    \
	{                                                                                                     \
		return P##_Operations::areEqualListWithinTolerance(list, tolerance);                              \
	}                                                                                                     \
	extern "C" bool P##_isWithinRange(P point, P minimum, P maximum)                                      \
	{                                                                                                     \
		return P##_Operations::isWithinRange(point, minimum, maximum);                                    \
	}                                                                                                     \
	extern "C" P P##_minList(ZelList_##P list, uint64_t *position)                                        \
	{                                                                                                     \
		return P##_Operations::extremeList(list, position, true);                                         \
	}                                                                                                     \
	extern "C" P P##_maxList(ZelList_##P list, uint64_t *position)                                        \
	{                                                                                                     \
		return P##_Operations::extremeList(list, position, false);                                        \
	}                                                                                                     \
	extern "C" P P##_average(ZelList_##P list)                                                            \
	{                                                                                                     \
		return P##_Operations::average(list);                                                             \
	}                                                                                                     \
	extern "C" P P##_random(P minimum, P maximum)                                                         \
	{                                                                                                     \
		return P##_Operations::random(minimum, maximum);                                                  \
	}                                                                                                     \
	extern "C" P P##_randomWithState(unsigned short state[3], P minimum, P maximum)                       \
	{                                                                                                     \
		return P##_Operations::randomWithState(state, minimum, maximum);                                  \
	}                                                                                                     \
	extern "C" P P##_add(P a, P b)                                                                        \
	{                                                                                                     \
		return P##_Operations::add(a, b);                                                                 \
	}                                                                                                     \
	extern "C" P P##_multiply(P point, float factor)                                                      \
	{                                                                                                     \
		return P##_Operations::multiply(point, factor);                                                   \
	}                                                                                                     \
	extern "C" void P##_retain(P)                                                                         \
	{                                                                                                     \
	}                                                                                                     \
	extern "C" void P##_release(P)                                                                        \
	{                                                                                                     \
	}
