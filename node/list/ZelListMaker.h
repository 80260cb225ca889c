#pragma once
/**
 * The list-maker template: one node class per item count N and element type T
 * turns its N item ports into a new list, items in port order (absent items
 * stay as absent elements). A maker's module is one line, naming the class's
 * entry prefix, N and T (the prefix is checked against them):
 *
 *   ZEL_LIST_MAKER(zel_list_make_3_ZelText, 3, ZelText)
 *
 * which defines `zel_list_make_3_ZelText__nodeEvent(1, 1 flag, 2, 2 flag, 3,
 * 3 flag, list pointer, list flag pointer)`, its metadata and its parameters'
 * annotations (ZelParameterAnnotations.h). Each call writes
 * a fresh list registered at count 0 (the port retains it); the flags are not
 * looked at and the list flag is never set, since every item port lets the
 * event through. Threads and failure as for every class (ZelNodeClass.h).
 */

#include "ZelParameterAnnotations.h"
#include "ZelTypeConvention.h"

#include <initializer_list>
#include <string_view>

namespace zel::node
{

/// A new list (count 0) holding `items` in order, each retained by the list.
template <class List, class T>
List makeList(List (*create)(void), void (*append)(List, T), std::initializer_list<T> items)
{
	List list = create();
	for (T item : items)
		append(list, item);
	return list;
}

}

// The parameters "item n, item n flag" for n = 1...N, and the item names.
#define ZEL_MAKER_P1(T) T i1, bool
#define ZEL_MAKER_P2(T) ZEL_MAKER_P1(T), T i2, bool
#define ZEL_MAKER_P3(T) ZEL_MAKER_P2(T), T i3, bool
#define ZEL_MAKER_P4(T) ZEL_MAKER_P3(T), T i4, bool
#define ZEL_MAKER_P5(T) ZEL_MAKER_P4(T), T i5, bool
#define ZEL_MAKER_P6(T) ZEL_MAKER_P5(T), T i6, bool
#define ZEL_MAKER_P7(T) ZEL_MAKER_P6(T), T i7, bool
#define ZEL_MAKER_P8(T) ZEL_MAKER_P7(T), T i8, bool
#define ZEL_MAKER_P9(T) ZEL_MAKER_P8(T), T i9, bool
#define ZEL_MAKER_P10(T) ZEL_MAKER_P9(T), T i10, bool
#define ZEL_MAKER_P11(T) ZEL_MAKER_P10(T), T i11, bool
#define ZEL_MAKER_P12(T) ZEL_MAKER_P11(T), T i12, bool
#define ZEL_MAKER_P13(T) ZEL_MAKER_P12(T), T i13, bool
#define ZEL_MAKER_P14(T) ZEL_MAKER_P13(T), T i14, bool
#define ZEL_MAKER_P15(T) ZEL_MAKER_P14(T), T i15, bool
#define ZEL_MAKER_P16(T) ZEL_MAKER_P15(T), T i16, bool
#define ZEL_MAKER_P17(T) ZEL_MAKER_P16(T), T i17, bool
#define ZEL_MAKER_P18(T) ZEL_MAKER_P17(T), T i18, bool
#define ZEL_MAKER_P19(T) ZEL_MAKER_P18(T), T i19, bool
#define ZEL_MAKER_P20(T) ZEL_MAKER_P19(T), T i20, bool
#define ZEL_MAKER_P21(T) ZEL_MAKER_P20(T), T i21, bool
#define ZEL_MAKER_P22(T) ZEL_MAKER_P21(T), T i22, bool
#define ZEL_MAKER_V1 i1
#define ZEL_MAKER_V2 ZEL_MAKER_V1, i2
#define ZEL_MAKER_V3 ZEL_MAKER_V2, i3
#define ZEL_MAKER_V4 ZEL_MAKER_V3, i4
#define ZEL_MAKER_V5 ZEL_MAKER_V4, i5
#define ZEL_MAKER_V6 ZEL_MAKER_V5, i6
#define ZEL_MAKER_V7 ZEL_MAKER_V6, i7
#define ZEL_MAKER_V8 ZEL_MAKER_V7, i8
#define ZEL_MAKER_V9 ZEL_MAKER_V8, i9
#define ZEL_MAKER_V10 ZEL_MAKER_V9, i10
#define ZEL_MAKER_V11 ZEL_MAKER_V10, i11
#define ZEL_MAKER_V12 ZEL_MAKER_V11, i12
#define ZEL_MAKER_V13 ZEL_MAKER_V12, i13
#define ZEL_MAKER_V14 ZEL_MAKER_V13, i14
#define ZEL_MAKER_V15 ZEL_MAKER_V14, i15
#define ZEL_MAKER_V16 ZEL_MAKER_V15, i16
#define ZEL_MAKER_V17 ZEL_MAKER_V16, i17
#define ZEL_MAKER_V18 ZEL_MAKER_V17, i18
#define ZEL_MAKER_V19 ZEL_MAKER_V18, i19
#define ZEL_MAKER_V20 ZEL_MAKER_V19, i20
#define ZEL_MAKER_V21 ZEL_MAKER_V20, i21
#define ZEL_MAKER_V22 ZEL_MAKER_V21, i22

// The annotations of "item n, item n flag" for n = 1...N.
#define ZEL_MAKER_A1(T) ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(1)
#define ZEL_MAKER_A2(T) ZEL_MAKER_A1(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(2)
#define ZEL_MAKER_A3(T) ZEL_MAKER_A2(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(3)
#define ZEL_MAKER_A4(T) ZEL_MAKER_A3(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(4)
#define ZEL_MAKER_A5(T) ZEL_MAKER_A4(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(5)
#define ZEL_MAKER_A6(T) ZEL_MAKER_A5(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(6)
#define ZEL_MAKER_A7(T) ZEL_MAKER_A6(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(7)
#define ZEL_MAKER_A8(T) ZEL_MAKER_A7(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(8)
#define ZEL_MAKER_A9(T) ZEL_MAKER_A8(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(9)
#define ZEL_MAKER_A10(T) ZEL_MAKER_A9(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(10)
#define ZEL_MAKER_A11(T) ZEL_MAKER_A10(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(11)
#define ZEL_MAKER_A12(T) ZEL_MAKER_A11(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(12)
#define ZEL_MAKER_A13(T) ZEL_MAKER_A12(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(13)
#define ZEL_MAKER_A14(T) ZEL_MAKER_A13(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(14)
#define ZEL_MAKER_A15(T) ZEL_MAKER_A14(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(15)
#define ZEL_MAKER_A16(T) ZEL_MAKER_A15(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(16)
#define ZEL_MAKER_A17(T) ZEL_MAKER_A16(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(17)
#define ZEL_MAKER_A18(T) ZEL_MAKER_A17(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(18)
#define ZEL_MAKER_A19(T) ZEL_MAKER_A18(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(19)
#define ZEL_MAKER_A20(T) ZEL_MAKER_A19(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(20)
#define ZEL_MAKER_A21(T) ZEL_MAKER_A20(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(21)
#define ZEL_MAKER_A22(T) ZEL_MAKER_A21(T), ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(22)

/// Defines the maker `prefix` with N items of type T: its metadata, its entry point and its annotations.
#define ZEL_LIST_MAKER(prefix, N, T)                                                                                 \
	static_assert(std::string_view(#prefix) == "zel_list_make_" #N "_" #T, #prefix " is not the maker of " #N " " #T); \
	ZEL_MODULE_DETAILS(prefix,                                                                                       \
					   "{\"title\":\"Make List\",\"description\":\"Creates a list from the given items.\","         \
					   "\"version\":\"2.0.0\",\"specializedModule\":{\"specializedTypes\":"                           \
					   "{\"ZelGenericType1\":\"" #T "\"}}}")                                                       \
	extern "C" void prefix##__nodeEvent(ZEL_MAKER_P##N(T), ZelList_##T *list, bool *)                                \
	{                                                                                                                \
		*list = zel::node::makeList<ZelList_##T, T>(ZelListCreate_##T, ZelListAppendValue_##T, {ZEL_MAKER_V##N});     \
	}                                                                                                                \
	ZEL_PARAMETER_ANNOTATIONS(prefix, prefix##__nodeEvent, ZEL_MAKER_A##N(T), ZEL_ANNOTATE_OUTPUT_DATA(ZelList_##T),  \
							  ZEL_ANNOTATE_OUTPUT_EVENT(list))
