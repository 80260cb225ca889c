/*
 * Turns a stored Hap sample into planes of compressed blocks, and such planes into one image on
 * the GPU. Unpacking reads the outer section, splits it into one texture section per expected
 * plane and expands each through a shared helper that appends to the plane's buffer under a size
 * limit. Making the image uploads the planes in order as compressed textures, then either copies
 * the first or runs a shader over them. Both halves use the same block arithmetic, so the byte
 * count that unpacking demands is the one the upload passes to GL.
 */
#include "ZelHapFrame.h"

#include "ZelGlContext.h"
#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelImageRenderer.h"
#include "ZelModuleLog.h"
#include "ZelOsStatus.h"
#include "ZelShader.h"

#include <snappy-c.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Texture formats (low nibble of a texture section's type) and second-stage compressors (high nibble).
constexpr uint8_t formatRgbDxt1 = 0xB, formatRgbaDxt5 = 0xE, formatYCoCgDxt5 = 0xF, formatAlphaRgtc1 = 0x1;
// A type of 0xBE thus means Snappy data holding RGBA DXT5 blocks, and 0xAB means stored RGB DXT1
// blocks.
constexpr uint8_t compressorNone = 0xA, compressorSnappy = 0xB, compressorChunked = 0xC;
constexpr uint8_t multipleImages = 0x0D;
constexpr uint8_t decodeInstructions = 0x01, chunkCompressors = 0x02, chunkSizes = 0x03, chunkOffsets = 0x04;

// A view into the sample: data points into the caller's bytes and owns nothing, so a section is
// usable only while the sample is.
struct Section
{
	uint8_t type = 0;
	const uint8_t *data = nullptr;
	size_t size = 0;
	size_t total = 0;  ///< header and data
};

uint32_t little32(const uint8_t *p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

/// The section at `p`: a 24-bit size and a type, or a zero size followed by a 32-bit one.
bool readSection(const uint8_t *p, size_t available, Section *section)
{
	if (available < 4)
		return false;
	size_t size = size_t(p[0]) | (size_t(p[1]) << 8) | (size_t(p[2]) << 16);
	size_t header = 4;
	// A zero size in the short header means that the real one follows in four more bytes: 00 00 00
	// AB 00 D2 0F 00 starts a section of type 0xAB with 1036800 bytes, one 1920x1080 DXT1 plane.
	if (size == 0)
	{
		if (available < 8)
			return false;
		size = little32(p + 4);
		header = 8;
	}
	// available is at least header here, so the subtraction can't wrap; adding header to size
	// instead could, where size_t has 32 bits.
	if (size > available - header)
		return false;
	section->type = p[3];
	section->data = p + header;
	section->size = size;
	section->total = header + size;
	return true;
}

/// Bytes of a plane of 4x4 blocks of `blockBytes` each.
size_t planeBytes(uint32_t width, uint32_t height, size_t blockBytes)
{
	// Partial blocks round up: 5x4 pixels take 2 blocks, so 16 bytes at 8 bytes a block. The limit
	// of 65535 a side, checked before either use, keeps width + 3 from wrapping.
	return size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockBytes;
}

size_t blockBytesOf(uint8_t format)
{
	return format == formatRgbDxt1 || format == formatAlphaRgtc1 ? 8 : 16;
}

// Appends one stored or Snappy piece to out. Callers start with out no longer than limit and each
// append keeps it so, which is why limit - out->size() can't wrap. Any other compressor is
// refused, the chunked one included, so chunks can't nest.
bool uncompress(uint8_t compressor, const uint8_t *data, size_t size, size_t limit, std::vector<uint8_t> *out)
{
	if (compressor == compressorNone)
	{
		if (size > limit - out->size())
			return false;
		out->insert(out->end(), data, data + size);
		return true;
	}
	if (compressor != compressorSnappy)
		return false;
	// The stream is walked first, so that a few bytes that merely claim a whole
	// plane (of the largest frame size, gigabytes) are refused before it is allocated.
	size_t length = 0;
	if (snappy_uncompressed_length(reinterpret_cast<const char *>(data), size, &length) != SNAPPY_OK || length > limit - out->size()
		|| snappy_validate_compressed_buffer(reinterpret_cast<const char *>(data), size) != SNAPPY_OK)
		return false;
	size_t at = out->size();
	out->resize(at + length);
	size_t written = length;
	if (snappy_uncompress(reinterpret_cast<const char *>(data), size, reinterpret_cast<char *>(out->data() + at), &written) != SNAPPY_OK
		|| written != length)
		return false;
	return true;
}

/// The chunks of a chunked section: the decode instructions, then the chunks' data.
bool unpackChunks(const Section &section, size_t limit, std::vector<uint8_t> *out)
{
	Section instructions;
	if (!readSection(section.data, section.size, &instructions) || instructions.type != decodeInstructions)
		return false;
	std::vector<uint8_t> compressors;
	std::vector<uint32_t> sizes, offsets;
	// Every section has a header of at least 4 bytes, so each pass moves forward even past an
	// empty entry. Entries of unknown type are skipped.
	for (size_t at = 0; at < instructions.size;)
	{
		Section entry;
		if (!readSection(instructions.data + at, instructions.size - at, &entry))
			return false;
		at += entry.total;
		if (entry.type == chunkCompressors)
			compressors.assign(entry.data, entry.data + entry.size);
		else if (entry.type == chunkSizes || entry.type == chunkOffsets)
		{
			if (entry.size % 4)
				return false;
			std::vector<uint32_t> &table = entry.type == chunkSizes ? sizes : offsets;
			for (size_t i = 0; i < entry.size; i += 4)
				table.push_back(little32(entry.data + i));
		}
	}
	// The offset table may be absent, but the other two must describe the same number of chunks,
	// at least one, because the loop below indexes them all by one counter.
	if (compressors.empty() || compressors.size() != sizes.size() || (!offsets.empty() && offsets.size() != sizes.size()))
		return false;
	const uint8_t *chunks = section.data + instructions.total;
	size_t available = section.size - instructions.total;
	size_t running = 0;
	for (size_t i = 0; i < sizes.size(); ++i)
	{
		// Without offsets the chunks lie back to back: sizes 100 and 40 put them at 0 and 100.
		// With offsets they may lie in any order, but the output follows the order of the tables.
		size_t offset = offsets.empty() ? running : offsets[i];
		if (offset > available || sizes[i] > available - offset)
			return false;
		if (!uncompress(compressors[i], chunks + offset, sizes[i], limit, out))
			return false;
		running = offset + sizes[i];
	}
	return true;
}

/// One texture section into a plane of `format`'s expected size.
bool unpackTexture(const Section &section, uint8_t expectedFormat, uint32_t width, uint32_t height, std::vector<uint8_t> *out)
{
	uint8_t compressor = section.type >> 4, format = section.type & 0x0F;
	if (format != expectedFormat)
		return false;
	size_t expected = planeBytes(width, height, blockBytesOf(format));
	out->clear();
	bool unpacked = compressor == compressorChunked ? unpackChunks(section, expected, out)
												   : uncompress(compressor, section.data, section.size, expected, out);
	// The helpers only guard against too much data; a section that unpacks to too little is caught
	// here.
	return unpacked && out->size() == expected;
}

std::string fourCcText(uint32_t code)
{
	char *text = ZelOsStatus_getText(int32_t(code));
	std::string result = text ? text : "";
	free(text);
	return result;
}

}  // namespace

bool ZelHap_isHapSubType(uint32_t subtype)
{
	return subtype == ZelHapFourCc('H', 'a', 'p', '1') || subtype == ZelHapFourCc('H', 'a', 'p', '5') || subtype == ZelHapFourCc('H', 'a', 'p', 'Y')
		|| subtype == ZelHapFourCc('H', 'a', 'p', 'M');
}

bool ZelHapFrame_unpack(const uint8_t *data, size_t size, uint32_t codecSubType, uint32_t width, uint32_t height, ZelHapFrame *frame)
{
	frame->codecSubType = codecSubType;
	frame->width = width;
	frame->height = height;
	frame->planes.clear();
	// Every refusal goes through here, so a false result leaves no planes behind, even when the
	// first of two had unpacked. The kind and size stay set.
	auto refuse = [&](const char *why) {
		ZEL_LOG_ERROR("Couldn't unpack a %s frame of %ux%u pixels (%zu bytes): %s.", fourCcText(codecSubType).c_str(), width, height, size, why);
		frame->planes.clear();
		return false;
	};
	if (!ZelHap_isHapSubType(codecSubType))
		return refuse("not a kind of Hap this reads");
	if (width == 0 || height == 0 || width > 65535 || height > 65535)
		return refuse("no size, or too large a size");
	Section top;
	if (!data || !readSection(data, size, &top))
		return refuse("its section is cut short");

	struct Want
	{
		uint8_t format;
		uint32_t pixelFormat;
	};
	std::vector<Want> wanted;
	if (codecSubType == ZelHapFourCc('H', 'a', 'p', '1'))
		wanted = {{formatRgbDxt1, ZelHapFourCc('D', 'X', 't', '1')}};
	else if (codecSubType == ZelHapFourCc('H', 'a', 'p', '5'))
		wanted = {{formatRgbaDxt5, ZelHapFourCc('D', 'X', 'T', '5')}};
	else if (codecSubType == ZelHapFourCc('H', 'a', 'p', 'Y'))
		wanted = {{formatYCoCgDxt5, ZelHapFourCc('D', 'Y', 't', '5')}};
	else
		wanted = {{formatYCoCgDxt5, ZelHapFourCc('D', 'Y', 't', 'A')}, {formatAlphaRgtc1, ZelHapFourCc('D', 'Y', 't', 'A')}};

	std::vector<Section> sections;
	if (top.type == multipleImages)
	{
		for (size_t at = 0; at < top.size;)
		{
			Section inner;
			if (!readSection(top.data + at, top.size - at, &inner))
				return refuse("an image of its multiple images is cut short");
			sections.push_back(inner);
			at += inner.total;
		}
	}
	else
		sections.push_back(top);
	// A 'HapM' sample with a bare texture section stops here with 1 image against 2, so the loop
	// below can index both lists together.
	if (sections.size() != wanted.size())
		return refuse("it holds another number of images than its kind");
	for (size_t i = 0; i < wanted.size(); ++i)
	{
		ZelHapPlane plane;
		plane.pixelFormat = wanted[i].pixelFormat;
		if (!unpackTexture(sections[i], wanted[i].format, width, height, &plane.data))
			return refuse("a texture section is malformed, of another format, or of another size");
		frame->planes.push_back(std::move(plane));
	}
	return true;
}

namespace {

/// The YCoCg conversion; with `alpha`, the alpha comes from the second plane's red channel.
std::string ycocgSource(bool alpha)
{
	// Red and green hold Co and Cg offset by 128/255, blue holds the scale and alpha holds Y. A
	// blue byte of 8 gives 8/255 * 255/8 + 1 = 2, so both chroma values are halved; red and green
	// bytes of 128 give a grey of brightness Y. The y coordinate is flipped because the planes are
	// stored from the top row, while GL takes the first row as the bottom one.
	return std::string("#version 120\n") + (alpha ? "#define WITH_ALPHA 1\n" : "") + R"(
varying vec2 fragmentTextureCoordinate;
uniform sampler2D cocgsy_src;
#ifdef WITH_ALPHA
uniform sampler2D alpha_src;
#endif
void main()
{
	vec2 t = vec2(fragmentTextureCoordinate.x, 1. - fragmentTextureCoordinate.y);
	vec4 s = texture2D(cocgsy_src, t) + vec4(-0.50196078431373, -0.50196078431373, 0., 0.);
	float scale = s.z * (255. / 8.) + 1.;
	float co = s.x / scale;
	float cg = s.y / scale;
	float y = s.w;
#ifdef WITH_ALPHA
	float a = texture2D(alpha_src, t).r;
#else
	float a = 1.;
#endif
	gl_FragColor = vec4(y + co - cg, y + cg, y - co - cg, a);
}
)";
}

struct PlaneFormat
{
	GLenum internalFormat;
	size_t blockBytes;
};

/// The compressed GL format of plane `index` of `pixelFormat`; false when unknown.
bool planeFormat(uint32_t pixelFormat, size_t index, PlaneFormat *out)
{
	// For the two-plane formats both planes carry the same code, so the index decides: 0 is the
	// colour plane, anything later the alpha plane.
	const PlaneFormat dxt1{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 8}, dxt5{GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16}, rgtc1{GL_COMPRESSED_RED_RGTC1, 8};
	if (pixelFormat == ZelHapFourCc('D', 'X', 't', '1'))
		*out = dxt1;
	else if (pixelFormat == ZelHapFourCc('D', 'X', 'T', '5') || pixelFormat == ZelHapFourCc('D', 'Y', 't', '5'))
		*out = dxt5;
	else if (pixelFormat == ZelHapFourCc('C', 'C', 'X', 'Y') || pixelFormat == ZelHapFourCc('D', 'Y', 't', 'A'))
		*out = index == 0 ? dxt5 : rgtc1;
	else if (pixelFormat == ZelHapFourCc('R', 'G', 'A', '1'))
		*out = rgtc1;
	else
		return false;
	return true;
}

}  // namespace

ZelImage ZelHapFrame_makeImage(const ZelHapFrame &frame)
{
	if (frame.planes.size() > 2)
	{
		ZEL_LOG_ERROR("This image has %d planes, which isn't part of the Hap spec.", int(frame.planes.size()));
		return nullptr;
	}
	if (frame.planes.empty() || frame.width == 0 || frame.height == 0 || frame.width > 65535 || frame.height > 65535)
	{
		ZEL_LOG_ERROR("A Hap frame of %ux%u pixels with %d planes has nothing to show.", frame.width, frame.height, int(frame.planes.size()));
		return nullptr;
	}
	ZelImage result = nullptr;
	std::vector<ZelImage> planeImages;
	// The block fills result and planeImages by reference. A return inside it leaves result null,
	// and the plane images made so far are still released after it.
	ZelGlContext_perform([&](ZelGlContext context) {
		for (size_t i = 0; i < frame.planes.size(); ++i)
		{
			const ZelHapPlane &plane = frame.planes[i];
			PlaneFormat format;
			if (!planeFormat(plane.pixelFormat, i, &format))
			{
				ZEL_LOG_ERROR("Unknown Hap dxtPixelFormat %s.", fourCcText(plane.pixelFormat).c_str());
				return;
			}
			// Sized by whole 4x4 blocks, so a size that isn't a multiple of 4 reads no byte beyond the plane.
			size_t bytes = planeBytes(frame.width, frame.height, format.blockBytes);
			if (plane.data.size() < bytes)
			{
				ZEL_LOG_ERROR("A Hap plane of %ux%u pixels holds %zu bytes, not %zu.", frame.width, frame.height, plane.data.size(), bytes);
				return;
			}
			// No pixels are passed to the pool; glCompressedTexImage2D below defines the texture's
			// contents. The casts to uint16_t lose nothing, as both sides are at most 65535.
			GLuint texture = ZelGlTexturePool_use(context, ZelGlTexturePool_NoAllocation, GL_TEXTURE_2D, format.internalFormat,
				uint16_t(frame.width), uint16_t(frame.height), GL_RGBA, nullptr);
			if (!texture)
				return;
			// The previous binding is put back after the upload, so other GL code in this context
			// finds it unchanged.
			GLint previous = 0;
			glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
			glBindTexture(GL_TEXTURE_2D, texture);
			glCompressedTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, GLsizei(frame.width), GLsizei(frame.height), 0, GLsizei(bytes), plane.data.data());
			glBindTexture(GL_TEXTURE_2D, GLuint(previous));
			ZelImage image = ZelImage_make(texture, format.internalFormat, frame.width, frame.height);
			if (!image)
				return;
			ZelRetain(image);
			planeImages.push_back(image);
		}
		const uint32_t kind = frame.codecSubType;
		// A failed plane has returned above, so there is one image per plane here and index 0
		// exists.
		if (kind == ZelHapFourCc('H', 'a', 'p', '1') || kind == ZelHapFourCc('H', 'a', 'p', '5'))
			result = ZelImage_makeCopy(planeImages[0], true, 0, 0, false);
		else if (kind == ZelHapFourCc('H', 'a', 'p', 'Y') || (kind == ZelHapFourCc('H', 'a', 'p', 'M') && planeImages.size() == 2))
		{
			bool alpha = kind == ZelHapFourCc('H', 'a', 'p', 'M');
			ZelShader shader = ZelShader_make(alpha ? "YCoCg+A to RGBA Shader" : "YCoCg to RGB Shader");
			ZelRetain(shader);
			ZelShader_addSource(shader, ZelMesh_IndividualTriangles, nullptr, nullptr, ycocgSource(alpha).c_str());
			ZelShader_setUniform_ZelImage(shader, "cocgsy_src", planeImages[0]);
			if (alpha)
				ZelShader_setUniform_ZelImage(shader, "alpha_src", planeImages[1]);
			else
				ZelShader_setTransparent(shader, false);
			result = ZelImageRenderer_render(shader, frame.width, frame.height, ZelImageColorDepth_8);
			ZelRelease(shader);
		}
		else
			ZEL_LOG_ERROR("Unknown codecSubType '%s'.", fourCcText(kind).c_str());
	});
	for (ZelImage image : planeImages)
		ZelRelease(image);
	return result;
}
