#pragma once
/**
 * An in-place sort over a caller's comparison that is safe for any comparison.
 *
 * boundedSort orders `items[0 ... count)` ascending by `isLessThan` alone
 * (heapsort: unstable). Every index it forms is computed from the count, never
 * from the comparison's answers, so it touches only those slots and ends after
 * O(count · log count) comparisons even when `isLessThan` is no strict weak
 * order (NaN reals, random answers); the order is then unspecified. Fewer than
 * two items are left alone without any comparison.
 */

#include <cstddef>
#include <utility>

namespace zel
{

namespace detail
{
template <typename Element, typename IsLessThan>
void siftDown(Element *items, size_t root, size_t end, IsLessThan &isLessThan)
{
	for (;;)
	{
		size_t child = 2 * root + 1;
		if (child >= end)
			return;
		if (child + 1 < end && isLessThan(items[child], items[child + 1]))
			++child;
		if (!isLessThan(items[root], items[child]))
			return;
		std::swap(items[root], items[child]);
		root = child;
	}
}
}

template <typename Element, typename IsLessThan>
void boundedSort(Element *items, size_t count, IsLessThan isLessThan)
{
	if (!items || count < 2)
		return;
	for (size_t start = count / 2; start-- > 0;)
		detail::siftDown(items, start, count, isLessThan);
	for (size_t end = count - 1; end > 0; --end)
	{
		std::swap(items[0], items[end]);
		detail::siftDown(items, 0, end, isLessThan);
	}
}

}
