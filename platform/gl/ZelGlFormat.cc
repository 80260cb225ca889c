/*
 * Answers questions about GL formats and constants from tables fixed when the program is compiled,
 * so nothing here needs a GL context or a lock. One table pairs constants with their names and is
 * searched from front to back; the other holds one row of facts for each format and is reached
 * through a small hash table of row positions. The ZelGlTexture functions that depend on a format
 * go through findFormat and differ mainly in what they answer when no row exists. Only the channel
 * count logs an unknown format, so functions that call it inherit that message.
 */
#include "ZelGlFormat.h"

#include "ZelLog.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A macro rather than a function, so that __LINE__ and __func__ name the place that logs.
#define GL_FORMAT_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGlFormat", __LINE__, __func__, __VA_ARGS__)

namespace
{
struct ConstantName
{
	GLenum value;
	const char *name;
};

// The # operator takes the argument as it is spelled, before expansion, so one spelling gives both
// the number and the text. Wrapping NAME in another macro that passes the constant on would expand
// it first and store digits as the name.
#define NAME(constant) {constant, #constant}
// Where two names share a value, the first one listed is the one given.
const ConstantName constantNames[] = {
	NAME(GL_NONE),
	// Targets.
	NAME(GL_TEXTURE_1D),
	NAME(GL_TEXTURE_2D),
	NAME(GL_TEXTURE_3D),
	NAME(GL_TEXTURE_RECTANGLE),
	NAME(GL_TEXTURE_CUBE_MAP),
	NAME(GL_TEXTURE_2D_MULTISAMPLE),
	NAME(GL_RENDERBUFFER),
	NAME(GL_ARRAY_BUFFER),
	NAME(GL_ELEMENT_ARRAY_BUFFER),
	// Client formats.
	NAME(GL_RED),
	NAME(GL_GREEN),
	NAME(GL_BLUE),
	NAME(GL_ALPHA),
	NAME(GL_RG),
	NAME(GL_RGB),
	NAME(GL_BGR),
	NAME(GL_RGBA),
	NAME(GL_BGRA),
	NAME(GL_LUMINANCE),
	NAME(GL_LUMINANCE_ALPHA),
	NAME(GL_DEPTH_COMPONENT),
	NAME(GL_DEPTH_STENCIL),
	NAME(GL_YCBCR_422_APPLE),
	// Internal formats.
	NAME(GL_R8),
	NAME(GL_R16),
	NAME(GL_RG8),
	NAME(GL_ALPHA8),
	NAME(GL_LUMINANCE8),
	NAME(GL_LUMINANCE16),
	NAME(GL_LUMINANCE8_ALPHA8),
	NAME(GL_RGB8),
	NAME(GL_RGB16),
	NAME(GL_RGBA8),
	NAME(GL_RGBA16),
	NAME(GL_RGB16F_ARB),
	NAME(GL_RGBA16F_ARB),
	NAME(GL_RGB32F_ARB),
	NAME(GL_RGBA32F_ARB),
	NAME(GL_LUMINANCE16F_ARB),
	NAME(GL_LUMINANCE32F_ARB),
	NAME(GL_LUMINANCE_ALPHA16F_ARB),
	NAME(GL_LUMINANCE_ALPHA32F_ARB),
	NAME(GL_ALPHA16F_ARB),
	NAME(GL_ALPHA32F_ARB),
	NAME(GL_R16F),
	NAME(GL_R32F),
	NAME(GL_RGBA16I_EXT),
	NAME(GL_RGBA16UI_EXT),
	NAME(GL_DEPTH_COMPONENT16),
	NAME(GL_DEPTH_COMPONENT24),
	NAME(GL_DEPTH_COMPONENT32),
	NAME(GL_DEPTH_COMPONENT32F),
	NAME(GL_DEPTH24_STENCIL8),
	NAME(GL_COMPRESSED_RGB_S3TC_DXT1_EXT),
	NAME(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
	NAME(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
	NAME(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
	NAME(GL_COMPRESSED_RED_RGTC1),
	// Types.
	NAME(GL_BYTE),
	NAME(GL_UNSIGNED_BYTE),
	NAME(GL_SHORT),
	NAME(GL_UNSIGNED_SHORT),
	NAME(GL_INT),
	NAME(GL_UNSIGNED_INT),
	NAME(GL_FLOAT),
	NAME(GL_HALF_FLOAT),
	NAME(GL_DOUBLE),
	NAME(GL_UNSIGNED_INT_8_8_8_8),
	NAME(GL_UNSIGNED_INT_8_8_8_8_REV),
	NAME(GL_UNSIGNED_SHORT_8_8_APPLE),
	NAME(GL_UNSIGNED_SHORT_8_8_REV_APPLE),
	// Wrap and filter values.
	NAME(GL_CLAMP),
	NAME(GL_CLAMP_TO_EDGE),
	NAME(GL_CLAMP_TO_BORDER),
	NAME(GL_REPEAT),
	NAME(GL_MIRRORED_REPEAT),
	NAME(GL_NEAREST),
	NAME(GL_LINEAR),
	NAME(GL_NEAREST_MIPMAP_NEAREST),
	NAME(GL_LINEAR_MIPMAP_NEAREST),
	NAME(GL_NEAREST_MIPMAP_LINEAR),
	NAME(GL_LINEAR_MIPMAP_LINEAR),
	// Primitives that are not zero or one.
	NAME(GL_LINE_STRIP),
	NAME(GL_TRIANGLES),
	NAME(GL_TRIANGLE_STRIP),
	NAME(GL_TRIANGLE_FAN),
};
#undef NAME
}

// The scan is linear, and the callers here use it to word error messages. Both outcomes are heap
// text, so a caller frees the result the same way whether or not the name was found: 0x1903 gives
// "GL_RED", while a value without an entry, such as 0x1234, gives "unknown (0x1234)". NULL comes
// back when memory runs out.
char *ZelGl_stringForConstant(GLenum constant)
{
	for (const ConstantName &entry : constantNames)
		if (entry.value == constant)
			return strdup(entry.name);
	char *text = nullptr;
	// After a failed asprintf the pointer's content can't be relied on, so NULL is returned
	// instead of text.
	if (asprintf(&text, "unknown (0x%x)", constant) < 0)
		return nullptr;
	return text;
}

namespace
{
using zel::gl::FormatFacts;
// Short names that keep the flag columns of the rows below readable.
constexpr uint8_t alpha = FormatFacts::Alpha;
constexpr uint8_t depth = FormatFacts::Depth;
constexpr uint8_t compressed = FormatFacts::Compressed;

// Every format the system knows: client formats, then internal formats.
constexpr FormatFacts formats[] = {
	{.format = GL_RED, .channels = 1},
	{.format = GL_GREEN, .channels = 1},
	{.format = GL_BLUE, .channels = 1},
	{.format = GL_ALPHA, .channels = 1, .flags = alpha},
	{.format = GL_RG, .channels = 2},
	{.format = GL_RGB, .channels = 3, .imageBits = 8, .storedAs = {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB},
	 .description = "RGB, each channel 8-bit unsigned integer"},
	{.format = GL_BGR, .channels = 3, .storedAs = {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},
	{.format = GL_RGBA, .channels = 4, .flags = alpha, .imageBits = 8, .storedAs = {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB},
	 .description = "RGBA, each channel 8-bit unsigned integer"},
	{.format = GL_BGRA, .channels = 4, .flags = alpha, .imageBits = 8, .storedAs = {GL_RGBA, GL_RGBA16F_ARB, GL_RGBA32F_ARB}},
	{.format = GL_LUMINANCE, .channels = 1, .storedAs = {GL_LUMINANCE8, GL_LUMINANCE16F_ARB, GL_LUMINANCE32F_ARB}},
	{.format = GL_LUMINANCE_ALPHA, .channels = 2, .flags = alpha,
	 .storedAs = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA16F_ARB, GL_LUMINANCE_ALPHA32F_ARB}},
	{.format = GL_DEPTH_COMPONENT, .channels = 1, .bytesPerChannel = 2, .flags = depth, .imageBits = 16, .clientType = GL_UNSIGNED_SHORT,
	 .description = "intensity, 16-bit signed float"},
	// Two bytes per pixel, read as pairs.
	{.format = GL_YCBCR_422_APPLE, .channels = 2, .clientType = GL_UNSIGNED_SHORT_8_8_APPLE,
	 .storedAs = {GL_RGB, GL_RGB16F_ARB, GL_RGB32F_ARB}},

	{.format = GL_R8, .channels = 1},
	{.format = GL_R16, .channels = 1, .bytesPerChannel = 2},
	{.format = GL_R16F, .channels = 1, .bytesPerChannel = 2},
	{.format = GL_R32F, .channels = 1, .bytesPerChannel = 4},
	{.format = GL_RG8, .channels = 2},
	{.format = GL_ALPHA8, .channels = 1, .flags = alpha},
	{.format = GL_ALPHA16F_ARB, .channels = 1, .bytesPerChannel = 2, .flags = alpha},
	{.format = GL_ALPHA32F_ARB, .channels = 1, .bytesPerChannel = 4, .flags = alpha},
	{.format = GL_LUMINANCE8, .channels = 1, .imageBits = 8, .description = "intensity, 8-bit unsigned integer"},
	{.format = GL_LUMINANCE16, .channels = 1, .bytesPerChannel = 2},
	{.format = GL_LUMINANCE16F_ARB, .channels = 1, .bytesPerChannel = 2, .imageBits = 16, .description = "intensity, 16-bit signed float"},
	{.format = GL_LUMINANCE32F_ARB, .channels = 1, .bytesPerChannel = 4, .imageBits = 32, .description = "intensity, 32-bit signed float"},
	{.format = GL_LUMINANCE8_ALPHA8, .channels = 2, .flags = alpha, .imageBits = 8,
	 .description = "intensity+alpha, each channel 8-bit unsigned integer"},
	{.format = GL_LUMINANCE_ALPHA16F_ARB, .channels = 2, .bytesPerChannel = 2, .flags = alpha, .imageBits = 16,
	 .description = "intensity+alpha, each channel 16-bit signed float"},
	{.format = GL_LUMINANCE_ALPHA32F_ARB, .channels = 2, .bytesPerChannel = 4, .flags = alpha, .imageBits = 32,
	 .description = "intensity+alpha, each channel 32-bit signed float"},
	{.format = GL_RGB8, .channels = 3},
	{.format = GL_RGB16, .channels = 3, .bytesPerChannel = 2, .imageBits = 16},
	{.format = GL_RGB16F_ARB, .channels = 3, .bytesPerChannel = 2, .imageBits = 16, .description = "RGB, each channel 16-bit signed float"},
	{.format = GL_RGB32F_ARB, .channels = 3, .bytesPerChannel = 4, .imageBits = 32, .description = "RGB, each channel 32-bit signed float"},
	{.format = GL_RGBA8, .channels = 4, .flags = alpha, .imageBits = 8},
	{.format = GL_RGBA16, .channels = 4, .bytesPerChannel = 2, .flags = alpha, .imageBits = 16},
	{.format = GL_RGBA16F_ARB, .channels = 4, .bytesPerChannel = 2, .flags = alpha, .imageBits = 16,
	 .description = "RGBA, each channel 16-bit signed float"},
	{.format = GL_RGBA32F_ARB, .channels = 4, .bytesPerChannel = 4, .flags = alpha, .imageBits = 32,
	 .description = "RGBA, each channel 32-bit signed float"},
	{.format = GL_RGBA16I_EXT, .channels = 4, .bytesPerChannel = 2, .flags = alpha},
	{.format = GL_RGBA16UI_EXT, .channels = 4, .bytesPerChannel = 2, .flags = alpha},
	{.format = GL_DEPTH_COMPONENT16, .channels = 1, .bytesPerChannel = 2, .flags = depth, .imageBits = 16, .clientType = GL_UNSIGNED_SHORT},
	// Stored in 32 bits.
	{.format = GL_DEPTH_COMPONENT24, .channels = 1, .bytesPerChannel = 4, .flags = depth, .imageBits = 16, .clientType = GL_UNSIGNED_INT},
	{.format = GL_DEPTH_COMPONENT32, .channels = 1, .bytesPerChannel = 4, .flags = depth, .clientType = GL_UNSIGNED_INT},
	{.format = GL_DEPTH_COMPONENT32F, .channels = 1, .bytesPerChannel = 4, .flags = depth},
	{.format = GL_COMPRESSED_RGB_S3TC_DXT1_EXT, .channels = 3, .flags = compressed, .imageBits = 8},
	{.format = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, .channels = 4, .flags = alpha | compressed},
	{.format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, .channels = 4, .flags = alpha | compressed},
	{.format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, .channels = 4, .flags = alpha | compressed, .imageBits = 8},
	{.format = GL_COMPRESSED_RED_RGTC1, .channels = 1, .flags = compressed},
};

/// The rows by format: an open-addressed hash table of row positions, built
/// when compiled, so that a look-up costs a multiplication and a probe or two.
constexpr size_t slotCount = 128;
// Can't be mistaken for a row position: the assertion below keeps the table to at most 63 rows, so
// positions end at 62.
constexpr uint8_t emptySlot = 0xff;
// Free slots are also what ends a probe: in a full table, a look-up of an absent format would go
// round for ever. When rows outgrow this, slotCount must double and the shift in slotOf drop by
// one.
static_assert(std::size(formats) * 2 < slotCount, "the table stays under half full");
constexpr size_t slotOf(GLenum format)
{
	// The product wraps at 32 bits and the shift keeps its top 7 bits, which gives 0 to 127,
	// exactly the range of slotCount. Neighbouring constants land far apart: GL_RED (0x1903) goes
	// to slot 34, GL_GREEN (0x1904) to slot 113.
	return static_cast<uint32_t>(format * 2654435761u) >> 25;
}
constexpr std::array<uint8_t, slotCount> slots = [] {
	std::array<uint8_t, slotCount> table{};
	// Zero is a real position (the row of GL_RED), so a table left zeroed would look fully
	// occupied.
	table.fill(emptySlot);
	for (size_t row = 0; row < std::size(formats); ++row)
	{
		size_t slot = slotOf(formats[row].format);
		// A taken slot sends the row on to the next free one, from 127 round to 0. findFormat must
		// step the same way, or displaced rows would be lost. The throw can't happen at run time:
		// reaching it while the constant is evaluated stops the build.
		while (table[slot] != emptySlot)
		{
			// One row a format: a second one would never be found.
			if (formats[table[slot]].format == formats[row].format)
				throw "a format has two rows";
			slot = (slot + 1) % slotCount;
		}
		table[slot] = static_cast<uint8_t>(row);
	}
	return table;
}();
}

namespace zel::gl
{

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed.
const FormatFacts *findFormat(GLenum format)
{
	// Reaching an empty slot proves the format absent, because insertion would have used that
	// slot; rows are never removed, so no gap can open in a probe path.
	for (size_t slot = slotOf(format); slots[slot] != emptySlot; slot = (slot + 1) % slotCount)
		if (formats[slots[slot]].format == format)
			return &formats[slots[slot]];
	return nullptr;
}

}

GLenum ZelGlTexture_getType(GLenum format)
{
	const FormatFacts *facts = zel::gl::findFormat(format);
	// A row's clientType of 0 and a missing row both end in GL_UNSIGNED_BYTE, so a caller can't
	// tell them apart from the result.
	return facts && facts->clientType ? facts->clientType : GL_UNSIGNED_BYTE;
}

unsigned int ZelGlTexture_getChannelCount(GLenum formatOrInternalFormat)
{
	if (const FormatFacts *facts = zel::gl::findFormat(formatOrInternalFormat))
		return facts->channels;
	// Formats can have a name but no row: GL_DEPTH_STENCIL is logged by name and counted as 4
	// channels. The name is heap text and is freed once logged.
	char *name = ZelGl_stringForConstant(formatOrInternalFormat);
	GL_FORMAT_LOG("Error: Unknown format %s; assuming 4 channels.", name);
	free(name);
	return 4;
}

unsigned int ZelGlTexture_getBytesPerChannelForInternalFormat(GLenum internalFormat)
{
	const FormatFacts *facts = zel::gl::findFormat(internalFormat);
	// Unlike the channel count, an unknown format passes silently here.
	return facts ? facts->bytesPerChannel : 1;
}

unsigned int ZelGlTexture_getBytesPerPixelForInternalFormat(GLenum internalFormat)
{
	const FormatFacts *facts = zel::gl::findFormat(internalFormat);
	if (!facts)
		return ZelGlTexture_getChannelCount(internalFormat);  // logged; 4 channels of 1 byte
	// GL_RGB16F_ARB gives 3 * 2 = 6 and GL_DEPTH_COMPONENT24 gives 1 * 4 = 4. The texture pool
	// multiplies this by width and height to count idle bytes, so a changed row also shifts when
	// idle textures are deleted.
	return facts->flags & compressed ? 1 : facts->channels * facts->bytesPerChannel;
}

unsigned int ZelGlTexture_getBytesPerPixel(GLenum internalFormat, GLenum format)
{
	// Channels come from the client data and their width from the storage: GL_BGRA data for a
	// GL_RGB16F_ARB texture counts 4 * 2 = 8 bytes, though a stored pixel counts 6. Swapping the
	// arguments therefore changes the result. An unknown `format` is logged, an unknown
	// `internalFormat` is not.
	return ZelGlTexture_getChannelCount(format) * ZelGlTexture_getBytesPerChannelForInternalFormat(internalFormat);
}

bool ZelGlTexture_formatHasAlphaChannel(GLenum internalFormat)
{
	const FormatFacts *facts = zel::gl::findFormat(internalFormat);
	// An unknown format counts as having no alpha, without a message.
	return facts && (facts->flags & alpha);
}

uint64_t ZelGlTexture_getMaximumTextureBytes(ZelGlContext)
{
	// The context is not looked at, so any value may be passed, NULL included.
	return 0;
}
