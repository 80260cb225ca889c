/*
 * Summarises a text as a new plain text; the input is only lent and is not released here.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"
#include "ZelSummarize.h"

ZEL_CLASS_DETAILS(zel_data_summarize_ZelText, "Summarize Value", "1.0.1",
				  ",\"dependencies\":[\"ZelTextHtml\"],\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.summarize", "ZelText"))

extern "C" void zel_data_summarize_ZelText__nodeEvent(ZelText value, ZelText *summary)
{
	zel::node::writeSummary(ZelText_getSummary(value), summary);
}
