#include "ZelPublishedPorts.h"

extern "C" {

const char *const zel_in_2_Seconds_Format_ZelReal_ZelInteger__moduleDetails =
	"{\"title\":\"PublishedInputs\",\"version\":\"1.0.0\",\"specializedModule\":{\"specializedTypes\":"
	"{\"ZelGenericType0\":\"ZelReal\",\"ZelGenericType1\":\"ZelInteger\"}}}";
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
	bool countable = seconds >= -9223372036854775808.0 && seconds < 9223372036854775808.0;  // NaN fails both
	zel::node::passPublishedInput(countable ? seconds : 0.0, secondsEvent, secondsOut, secondsOutEvent);
	zel::node::passPublishedInput(format, formatEvent, formatOut, formatOutEvent);
}

void zel_out_1_dhms_ZelText__nodeEvent(ZelText, bool, bool)
{
}

void zel_in_2_Filename_MaxChars_ZelText_ZelInteger__nodeEvent(ZelText filename, bool filenameEvent, ZelInteger maxChars,
															   bool maxCharsEvent, ZelText *filenameOut, bool *filenameOutEvent,
															   ZelInteger *maxCharsOut, bool *maxCharsOutEvent)
{
	zel::node::passPublishedInput(filename, filenameEvent, filenameOut, filenameOutEvent);
	zel::node::passPublishedInput(maxChars, maxCharsEvent, maxCharsOut, maxCharsOutEvent);
}

void zel_out_1_Title_ZelText__nodeEvent(ZelText, bool, bool)
{
}

}
