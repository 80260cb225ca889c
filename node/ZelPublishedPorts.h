#pragma once
/**
 * The node classes of a subcomposition's published-port nodes, defined once
 * for every subcomposition module that uses them.
 *
 * A published-inputs class copies each input that has an event to its
 * output and raises that output's event flag; an input without an event
 * leaves its output and flag untouched (the date-time converters' Seconds
 * goes on as 0 when it is not a number, infinite or beyond the 64-bit
 * range). It neither retains nor releases (the
 * node's execute step does) and never clears a flag. A published-outputs
 * class does nothing: the node's execute step does its work itself.
 *
 * Each class also has its module details, a static JSON text, and its
 * parameters' annotations (ZelParameterAnnotations.h).
 * Stateless; any thread.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelPublishedPortEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelInteger.h"
#include "ZelParameterAnnotations.h"
#include "ZelReal.h"
#include "ZelText.h"

namespace zel::node
{

/// One published input: copy to the output with the event, or leave both alone.
template <class T>
inline void passPublishedInput(T value, bool event, T *out, bool *outEvent)
{
	if (!event)
		return;
	if (out)
		*out = value;
	if (outEvent)
		*outEvent = true;
}

}

extern "C" {

extern const char *const zel_in_2_Seconds_Format_ZelReal_ZelInteger__moduleDetails;
extern const char *const zel_out_1_dhms_ZelText__moduleDetails;
extern const char *const zel_in_2_Filename_MaxChars_ZelText_ZelInteger__moduleDetails;
extern const char *const zel_out_1_Title_ZelText__moduleDetails;

}

ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_in_2_Seconds_Format_ZelReal_ZelInteger)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_out_1_dhms_ZelText)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_in_2_Filename_MaxChars_ZelText_ZelInteger)
ZEL_PARAMETER_ANNOTATIONS_DECLARE(zel_out_1_Title_ZelText)
