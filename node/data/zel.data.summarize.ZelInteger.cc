/*
 * Turns an integer into summary text; writeSummary frees the malloc'ed string from
 * ZelInteger_getSummary, so it must not be used afterwards.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"
#include "ZelSummarize.h"

ZEL_CLASS_DETAILS(zel_data_summarize_ZelInteger, "Summarize Value", "1.0.1",
				  ",\"dependencies\":[\"ZelTextHtml\"],\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.summarize", "ZelInteger"))

extern "C" void zel_data_summarize_ZelInteger__nodeEvent(ZelInteger value, ZelText *summary)
{
	zel::node::writeSummary(ZelInteger_getSummary(value), summary);
}
