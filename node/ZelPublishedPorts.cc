/*
 * Passes a subcomposition's published inputs on to its outputs and supplies the metadata and
 * annotations of those classes. For a published-inputs class, each value and its event flag go
 * through passPublishedInput separately, so one port's event never carries the other's value
 * along. The published-outputs entry points have empty bodies and exist for their signatures.
 * Nothing is kept between calls. The annotation tables at the end are checked against the entry
 * points, so a changed signature needs a changed table.
 */
#include "ZelPublishedPortEntries.h"

extern "C" {

// These constants get external linkage from their extern declarations in the header; a const
// defined without one would be private to this module. Type numbers start at 0 in port order:
// Seconds is 0, Format is 1.
const char *const zel_in_2_Seconds_Format_ZelReal_ZelInteger__moduleDetails =
	"{\"title\":\"PublishedInputs\",\"version\":\"1.0.0\",\"specializedModule\":{\"specializedTypes\":"
	"{\"ZelGenericType0\":\"ZelReal\",\"ZelGenericType1\":\"ZelInteger\"}}}";
// Just the data input's type is listed; the event-only third parameter has none.
const char *const zel_out_1_dhms_ZelText__moduleDetails =
	"{\"title\":\"PublishedOutputs\",\"version\":\"1.0.0\",\"specializedModule\":{\"specializedTypes\":"
	"{\"ZelGenericType0\":\"ZelText\"}}}";
const char *const zel_in_2_Filename_MaxChars_ZelText_ZelInteger__moduleDetails =
	"{\"title\":\"PublishedInputs\",\"version\":\"1.0.0\",\"specializedModule\":{\"specializedTypes\":"
	"{\"ZelGenericType0\":\"ZelText\",\"ZelGenericType1\":\"ZelInteger\"}}}";
const char *const zel_out_1_Title_ZelText__moduleDetails =
	"{\"title\":\"PublishedOutputs\",\"version\":\"1.0.0\",\"specializedModule\":{\"specializedTypes\":"
	"{\"ZelGenericType0\":\"ZelText\"}}}";

// The date-time converters split Seconds into whole parts: a value that is
// not a number, infinite or beyond the 64-bit range goes on as 0 seconds.
void zel_in_2_Seconds_Format_ZelReal_ZelInteger__nodeEvent(ZelReal seconds, bool secondsEvent, ZelInteger format, bool formatEvent,
															ZelReal *secondsOut, bool *secondsOutEvent, ZelInteger *formatOut,
															bool *formatOutEvent)
{
	// The upper bound is exclusive because 2^63 is one more than the largest 64-bit integer, while
	// -2^63 itself fits. So 1e19 becomes 0, and -5.5 passes unchanged.
	bool countable = seconds >= -9223372036854775808.0 && seconds < 9223372036854775808.0;  // NaN fails both
	// The event is passed on even when the value was replaced, so the output receives 0 instead of
	// keeping its earlier value.
	zel::node::passPublishedInput(countable ? seconds : 0.0, secondsEvent, secondsOut, secondsOutEvent);
	zel::node::passPublishedInput(format, formatEvent, formatOut, formatOutEvent);
}

// Three parameters although none is used: the text, its event flag and the gather flag, matching
// the three annotations below.
void zel_out_1_dhms_ZelText__nodeEvent(ZelText, bool, bool)
{
}

void zel_in_2_Filename_MaxChars_ZelText_ZelInteger__nodeEvent(ZelText filename, bool filenameEvent, ZelInteger maxChars,
															   bool maxCharsEvent, ZelText *filenameOut, bool *filenameOutEvent,
															   ZelInteger *maxCharsOut, bool *maxCharsOutEvent)
{
	// Copies the text handle, not the characters.
	zel::node::passPublishedInput(filename, filenameEvent, filenameOut, filenameOutEvent);
	zel::node::passPublishedInput(maxChars, maxCharsEvent, maxCharsOut, maxCharsOutEvent);
}

void zel_out_1_Title_ZelText__nodeEvent(ZelText, bool, bool)
{
}

}

// A published-inputs class of two inputs P1 and P2 (types T1, T2), then their
// outputs P1Out and P2Out; a published-outputs class of one input P, then "gather".
#define ZEL_ANNOTATE_PUBLISHED_INPUTS_2(T1, P1, T2, P2)                                                          \
	ZEL_ANNOTATE_INPUT_DATA(T1), ZEL_ANNOTATE_INPUT_EVENT(P1), ZEL_ANNOTATE_INPUT_DATA(T2), ZEL_ANNOTATE_INPUT_EVENT(P2), \
		ZEL_ANNOTATE_OUTPUT_DATA(T1), ZEL_ANNOTATE_OUTPUT_EVENT(P1##Out), ZEL_ANNOTATE_OUTPUT_DATA(T2),             \
		ZEL_ANNOTATE_OUTPUT_EVENT(P2##Out)
#define ZEL_ANNOTATE_PUBLISHED_OUTPUTS_1(T, P) ZEL_ANNOTATE_INPUT_DATA(T), ZEL_ANNOTATE_INPUT_EVENT(P), ZEL_ANNOTATE_EVENT_ONLY_INPUT

// Eight annotations, a data and an event entry for each of two inputs and two outputs. The
// compile-time check compares the count alone, so order and types must be kept in step by hand.
ZEL_PARAMETER_ANNOTATIONS(zel_in_2_Seconds_Format_ZelReal_ZelInteger, zel_in_2_Seconds_Format_ZelReal_ZelInteger__nodeEvent,
						  ZEL_ANNOTATE_PUBLISHED_INPUTS_2(ZelReal, Seconds, ZelInteger, Format))
ZEL_PARAMETER_ANNOTATIONS(zel_out_1_dhms_ZelText, zel_out_1_dhms_ZelText__nodeEvent, ZEL_ANNOTATE_PUBLISHED_OUTPUTS_1(ZelText, dhms))
ZEL_PARAMETER_ANNOTATIONS(zel_in_2_Filename_MaxChars_ZelText_ZelInteger, zel_in_2_Filename_MaxChars_ZelText_ZelInteger__nodeEvent,
						  ZEL_ANNOTATE_PUBLISHED_INPUTS_2(ZelText, Filename, ZelInteger, MaxChars))
ZEL_PARAMETER_ANNOTATIONS(zel_out_1_Title_ZelText, zel_out_1_Title_ZelText__nodeEvent, ZEL_ANNOTATE_PUBLISHED_OUTPUTS_1(ZelText, Title))
