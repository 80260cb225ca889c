/*
 * Feeds one table of values to the enumeration macros, which build the value type from it, and
 * adds two hand-written mappings from a depth: to its summary text and to a GL internal format.
 */
#include "ZelImageColorDepth.h"

#include "ZelList_ZelImageColorDepth.h"

#include "ZelGlFormat.h"
#include "ZelModuleLog.h"

#include <cstdlib>

namespace
{
const zel::type::EnumerationValue values[] = {
	{ZelImageColorDepth_8, "8bpc", "8 bits per channel"},
	{ZelImageColorDepth_16, "16bpc", "16 bits per channel"},
	{ZelImageColorDepth_32, "32bpc", "32 bits per channel"},
};
}

ZEL_ENUMERATION_DEFINE_WITHOUT_SUMMARY(ZelImageColorDepth,
									   zel::type::Enumeration(values, ZelImageColorDepth_8, zel::type::OutOfRange::EmptyText))

extern "C" char *ZelImageColorDepth_getSummary(ZelImageColorDepth value)
{
	int bits = value == ZelImageColorDepth_8 ? 8 : value == ZelImageColorDepth_16 ? 16 : value == ZelImageColorDepth_32 ? 32 : 0;
	return zel::type::formatText("%d bits per channel", bits);
}

extern "C" GLenum ZelImageColorDepth_getGlInternalFormat(GLenum baseFormat, ZelImageColorDepth depth)
{
	const zel::gl::FormatFacts *facts = zel::gl::findFormat(baseFormat);
	// A row whose first entry is 0 is treated like a base format with no row at all.
	if (!facts || !facts->storedAs[0])
	{
		char *name = ZelGl_stringForConstant(baseFormat);
		ZEL_LOG_ERROR("Unknown baseFormat %x (%s)", baseFormat, name);
		free(name);
		return GL_RGB;
	}
	// Any depth but 16 and 32 bits selects entry 0, so even an out-of-range value can't index past
	// the row.
	return facts->storedAs[depth == ZelImageColorDepth_16 ? 1 : depth == ZelImageColorDepth_32 ? 2 : 0];
}

ZEL_TYPE_MODULE_DETAILS(ZelImageColorDepth, "Image Color Depth", "An image's color bit-depth", "[]", "[]")
