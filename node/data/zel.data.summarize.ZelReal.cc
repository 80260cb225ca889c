/*
 * Summarises a real as text, passing the malloc'ed summary straight to writeSummary, which strips
 * its HTML and frees it.
 */
#include "ZelDataEntries.h"
#include "ZelNodeClass.h"
#include "ZelSummarize.h"

ZEL_CLASS_DETAILS(zel_data_summarize_ZelReal, "Summarize Value", "1.0.1",
				  ",\"dependencies\":[\"ZelTextHtml\"],\"node\":{\"exampleCompositions\":[]}"
				  ZEL_SPECIALIZED_1("zel.data.summarize", "ZelReal"))

extern "C" void zel_data_summarize_ZelReal__nodeEvent(ZelReal value, ZelText *summary)
{
	zel::node::writeSummary(ZelReal_getSummary(value), summary);
}
