#pragma once
/**
 * Summarize Value: a value's summary as plain text.
 */

#include "ZelText.h"
#include "ZelTextHtml.h"

#include <cstdlib>

namespace zel::node
{

/// Writes the plain text of `summary` (a malloc'ed summary, freed here) to `output`.
inline void writeSummary(char *summary, ZelText *output)
{
	ZelText html = ZelText_make(summary ? summary : "");
	free(summary);
	ZelText_retain(html);
	*output = ZelText_removeHtml(html);
	ZelText_release(html);
}

}
