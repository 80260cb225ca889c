// HEIF and AVIF pictures through libheif, their orientation from the file's
// own transform properties or from its EXIF block (libexif).

#include "ZelPicture.h"

#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
/// The largest side decoded: what a GL texture of the program may hold.
constexpr uint32_t maximumSide = 65535;

/// A bounded big-endian reader over the boxes of an ISO base media file.
struct Span
{
	// The unread bytes run from `at` up to, but not including, `end`.
	const uint8_t *at;
	const uint8_t *end;

	size_t left(void) const { return (size_t)(end - at); }
	bool read(uint64_t *value, int bytes)
	{
		// A short read fails without moving or touching `*value`. Otherwise the bytes are joined
		// most significant first: 00 00 01 18 gives 280.
		if (left() < (size_t)bytes)
			return false;
		uint64_t v = 0;
		for (int i = 0; i < bytes; ++i)
			v = v << 8 | at[i];
		at += bytes;
		*value = v;
		return true;
	}
	bool skip(size_t bytes)
	{
		if (left() < bytes)
			return false;
		at += bytes;
		return true;
	}
};

/// The next box of `span`: its type and contents; false at the end or for a box that overruns it.
bool nextBox(Span *span, uint32_t *type, Span *contents)
{
	const uint8_t *start = span->at;
	uint64_t size = 0, fourcc = 0;
	if (!span->read(&size, 4) || !span->read(&fourcc, 4))
		return false;
	// A size of 1 says that the real size follows the type as 64 bits, which makes the header 16
	// bytes instead of 8.
	if (size == 1 && !span->read(&size, 8))
		return false;
	size_t header = (size_t)(span->at - start);
	// A size of 0 means the box reaches to the end of its parent.
	if (size == 0)
		size = header + span->left();
	// The size includes the header: size 20 with an 8-byte header needs 12 more bytes. Testing
	// against the header first keeps `size - header` from wrapping, and comparing lengths avoids
	// forming a pointer past the end.
	if (size < header || size - header > span->left())
		return false;
	*type = (uint32_t)fourcc;
	*contents = Span{span->at, span->at + (size - header)};
	// Each box found moves the span by at least its 8-byte header, so loops over nextBox end.
	span->at += size - header;
	return true;
}

constexpr uint32_t fourcc(const char (&code)[5])
{
	// Going through uint8_t keeps a negative char from spreading its sign over the higher bytes.
	// "irot" becomes 0x69726f74, the value nextBox reads for that type.
	return (uint32_t)(uint8_t)code[0] << 24 | (uint32_t)(uint8_t)code[1] << 16 | (uint32_t)(uint8_t)code[2] << 8 | (uint32_t)(uint8_t)code[3];
}

/// The first child box of `span` of the type; false when there is none.
bool findBox(Span span, uint32_t type, Span *found)
{
	// `span` is a copy, so the caller's position stays put and siblings can be looked up in any
	// order.
	uint32_t t = 0;
	Span contents{};
	while (nextBox(&span, &t, &contents))
		if (t == type)
		{
			*found = contents;
			return true;
		}
	return false;
}

/// The transforms (rotations and mirrorings) of the file's primary item, in
/// the order its property associations give them. Empty for a file without
/// them, or whose boxes don't read.
std::vector<zel::picture::Transform> primaryTransforms(const uint8_t *bytes, size_t length)
{
	std::vector<zel::picture::Transform> transforms;
	Span file{bytes, bytes + length}, meta{}, pitm{}, iprp{}, ipco{}, ipma{};
	uint64_t versionAndFlags = 0, primary = 0;
	// "meta" begins with 4 bytes of version and flags, skipped to reach its children. The version
	// in the top byte of "pitm" decides whether the primary item's number has 2 or 4 bytes.
	if (!findBox(file, fourcc("meta"), &meta) || !meta.skip(4) || !findBox(meta, fourcc("pitm"), &pitm) || !pitm.read(&versionAndFlags, 4)
		|| !pitm.read(&primary, versionAndFlags >> 24 == 0 ? 2 : 4) || !findBox(meta, fourcc("iprp"), &iprp)
		|| !findBox(iprp, fourcc("ipco"), &ipco) || !findBox(iprp, fourcc("ipma"), &ipma))
		return transforms;

	// The properties, in order (their indices count from 1).
	std::vector<std::pair<uint32_t, Span>> properties;
	// Boxes of unknown types are kept too, since leaving one out would shift the index of those
	// after it.
	uint32_t type = 0;
	Span contents{};
	while (nextBox(&ipco, &type, &contents))
		properties.emplace_back(type, contents);

	uint64_t entries = 0;
	if (!ipma.read(&versionAndFlags, 4) || !ipma.read(&entries, 4))
		return transforms;
	// The version sets the width of item numbers, the lowest flag that of property indices.
	int idBytes = versionAndFlags >> 24 < 1 ? 2 : 4, indexBytes = versionAndFlags & 1 ? 2 : 1;
	// `entries` comes from the file and may be huge, but each round must read at least 3 bytes, so
	// the loop stops when the data runs out.
	for (uint64_t e = 0; e < entries; ++e)
	{
		uint64_t item = 0, associations = 0;
		// A list cut short gives no transforms at all rather than the part read so far, which
		// might turn the picture wrongly.
		if (!ipma.read(&item, idBytes) || !ipma.read(&associations, 1))
			return {};
		for (uint64_t a = 0; a < associations; ++a)
		{
			uint64_t association = 0;
			if (!ipma.read(&association, indexBytes))
				return {};
			// The top bit marks a property as essential and isn't part of the index: the byte 0x83
			// means index 3, held in properties[2]. Index 0 means no property.
			size_t index = (size_t)(association & (indexBytes == 2 ? 0x7fff : 0x7f));
			// Associations of other items are skipped only after being read, because the next
			// entry starts right behind them.
			if (item != primary || index == 0 || index > properties.size())
				continue;
			// Reading from a copy leaves the stored span at its start for another association with
			// the same property.
			Span property = properties[index - 1].second;
			uint64_t value = 0;
			if (properties[index - 1].first == fourcc("irot") && property.read(&value, 1))
				transforms.push_back({zel::picture::Transform::Rotation, (int)(value & 3)});
			else if (properties[index - 1].first == fourcc("imir") && property.read(&value, 1))
				transforms.push_back({zel::picture::Transform::Mirror, (int)(value & 1)});
		}
	}
	return transforms;
}

/// The orientation tag of the primary picture's first EXIF block; 1 without one.
int32_t exifOrientationOf(const heif_image_handle *handle)
{
	heif_item_id id = 0;
	if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1)
		return 1;
	size_t size = heif_image_handle_get_metadata_size(handle, id);
	// The lower bound makes the four offset bytes readable and `size - 4` valid; the upper one
	// limits the allocation.
	if (size < 4 || size > 16 * 1024 * 1024)
		return 1;
	std::vector<uint8_t> block(size);
	if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
		return 1;
	// Four bytes give where the EXIF data's byte-order mark starts after them.
	uint32_t offset = (uint32_t)block[0] << 24 | (uint32_t)block[1] << 16 | (uint32_t)block[2] << 8 | block[3];
	// With a size of 100 and an offset of 6, the data starts at byte 10 and has 90 bytes.
	if (offset > size - 4)
		return 1;
	return zel::picture::exifOrientation(block.data() + 4 + offset, size - 4 - offset);
}

// One deleter with an overload per libheif type, so HeifPointer works for all four. unique_ptr
// doesn't call it for null.
struct HeifFree
{
	void operator()(heif_context *context) const { heif_context_free(context); }
	void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
	void operator()(heif_image *image) const { heif_image_release(image); }
	void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};
template <class T>
using HeifPointer = std::unique_ptr<T, HeifFree>;

bool fail(std::string *reason, const std::string &why)
{
	if (reason)
		*reason = why;
	return false;
}
}

bool zel::picture::canDecode(const void *bytes, size_t length)
{
	if (!bytes || length < 12)
		return false;
	// The length parameter is an int, so a longer one is clamped instead of turning negative; the
	// file type stands at the start anyway. A "maybe" passes, leaving the verdict to the decoder.
	heif_filetype_result kind = heif_check_filetype(static_cast<const uint8_t *>(bytes), length > INT_MAX ? INT_MAX : (int)length);
	return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

bool zel::picture::decode(const void *bytes, size_t length, Picture *picture, std::string *reason)
{
	if (!picture)
		return fail(reason, "no picture to fill");
	*picture = Picture{};
	if (!canDecode(bytes, length))
		return fail(reason, "not a HEIF or AVIF file");
	// The context reads straight from `bytes`, which must stay unchanged until decode returns; the
	// context is gone by then.
	HeifPointer<heif_context> context(heif_context_alloc());
	heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes, length, nullptr);
	if (error.code != heif_error_Ok)
		return fail(reason, error.message);
	heif_image_handle *rawHandle = nullptr;
	error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
	// Owned before the error check, so that every return path releases it.
	HeifPointer<heif_image_handle> handle(rawHandle);
	if (error.code != heif_error_Ok)
		return fail(reason, error.message);

	bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
	HeifPointer<heif_decoding_options> options(heif_decoding_options_alloc());
	// The picture as stored: its orientation is applied by the caller.
	options->ignore_transformations = 1;
	options->convert_hdr_to_8bit = 1;
	heif_image *rawImage = nullptr;
	error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
		options.get());
	HeifPointer<heif_image> image(rawImage);
	if (error.code != heif_error_Ok)
		return fail(reason, error.message);

	int width = heif_image_get_width(image.get(), heif_channel_interleaved), height = heif_image_get_height(image.get(), heif_channel_interleaved);
	int stride = 0;
	const uint8_t *plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
	size_t bytesPerPixel = alpha ? 4 : 3;
	// The sign is tested before the casts, which would turn a negative side into a huge one.
	if (width < 1 || height < 1 || (uint32_t)width > maximumSide || (uint32_t)height > maximumSide)
		return fail(reason, "a picture of " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
	// Rows may be padded: 5 RGB pixels take 15 bytes while the stride may be 16. A stride below
	// the row's size would make the copy read into the next row.
	if (!plane || stride < 0 || (size_t)stride < (size_t)width * bytesPerPixel
		|| heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
		return fail(reason, "the decoder gave no 8-bit pixels");

	size_t rowBytes = (size_t)width * bytesPerPixel;
	auto *pixels = static_cast<uint8_t *>(malloc(rowBytes * (size_t)height));
	if (!pixels)
		return fail(reason, "out of memory");
	// Rows bottom first; colour premultiplied by alpha.
	for (int row = 0; row < height; ++row)
	{
		// Row 0 is the top one and goes last: with a height of 3 it lands at 2 * rowBytes.
		uint8_t *to = pixels + (size_t)(height - 1 - row) * rowBytes;
		memcpy(to, plane + (size_t)row * (size_t)stride, rowBytes);
		// Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) /
		// 255 = 100. Alpha 255 leaves colours as they are, and 0 makes them black.
		if (alpha)
			for (size_t x = 0; x < rowBytes; x += 4)
				for (int c = 0; c < 3; ++c)
					to[x + c] = (uint8_t)((to[x + c] * to[x + 3] + 127) / 255);
	}

	std::vector<Transform> transforms = primaryTransforms(static_cast<const uint8_t *>(bytes), length);
	picture->pixels = pixels;
	picture->width = (uint32_t)width;
	picture->height = (uint32_t)height;
	picture->layout = alpha ? Layout::Rgba : Layout::Rgb;
	// The two sources are alternatives, since applying both could turn the picture twice. Even a
	// rotation by 0 counts as a transform and keeps the EXIF tag from being asked.
	picture->orientation = transforms.empty() ? exifOrientationOf(handle.get()) : orientationOfTransforms(transforms.data(), transforms.size());
	return true;
}

int32_t zel::picture::exifOrientation(const void *exif, size_t length)
{
	static const uint8_t header[6] = {'E', 'x', 'i', 'f', 0, 0};
	// A byte-order mark, its check number and the first directory's offset take 8 bytes. The upper
	// limit also keeps the size within the unsigned int that libexif takes.
	if (!exif || length < 8 || length > 64 * 1024 * 1024)
		return 1;
	// libexif reads the block after its "Exif" header.
	std::vector<uint8_t> block;
	if (length >= 6 && memcmp(exif, header, 6) == 0)
		block.assign(static_cast<const uint8_t *>(exif), static_cast<const uint8_t *>(exif) + length);
	else
	{
		block.assign(header, header + 6);
		block.insert(block.end(), static_cast<const uint8_t *>(exif), static_cast<const uint8_t *>(exif) + length);
	}
	ExifData *data = exif_data_new_from_data(block.data(), (unsigned int)block.size());
	if (!data)
		return 1;
	int32_t orientation = 1;
	// IFD 0 describes the main picture; a thumbnail has a directory of its own.
	ExifEntry *entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
	// Format and size are checked because exif_get_short reads two bytes whatever the entry holds.
	if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2)
	{
		// The block's byte order matters: 00 06 in an "MM" block and 06 00 in an "II" block are
		// both 6.
		ExifShort value = exif_get_short(entry->data, exif_data_get_byte_order(data));
		if (value >= 1 && value <= 8)
			orientation = value;
	}
	exif_data_unref(data);
	return orientation;
}

int32_t zel::picture::orientationOfTransforms(const Transform *transforms, size_t count)
{
	// Each orientation as the matrix it applies to (x, y), x to the right and
	// y downwards: x' = a x + b y, y' = c x + d y.
	struct Matrix
	{
		int a, b, c, d;
		bool operator==(const Matrix &) const = default;
	};
	// Indexed by orientation, so entry 0 is a filler that the search below skips. Orientation 6,
	// {0, -1, 1, 0}, sends right (1, 0) to down (0, 1): a clockwise quarter turn.
	static const Matrix ofOrientation[9] = {
		{}, {1, 0, 0, 1}, {-1, 0, 0, 1}, {-1, 0, 0, -1}, {1, 0, 0, -1}, {0, 1, 1, 0}, {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0},
	};
	Matrix m{1, 0, 0, 1};
	for (size_t i = 0; transforms && i < count; ++i)
	{
		Matrix step{1, 0, 0, 1};
		if (transforms[i].kind == Transform::Rotation)
		{
			static const Matrix anticlockwise[4] = {{1, 0, 0, 1}, {0, 1, -1, 0}, {-1, 0, 0, -1}, {0, -1, 1, 0}};
			step = anticlockwise[transforms[i].value & 3];
		}
		else
			step = transforms[i].value & 1 ? Matrix{1, 0, 0, -1} : Matrix{-1, 0, 0, 1};
		// The new step multiplies from the left, so it acts after the earlier ones. Order matters:
		// a rotation by 1 and then mirror 0 gives {0, -1, -1, 0}, orientation 7, while the reverse
		// order gives {0, 1, 1, 0}, orientation 5.
		m = Matrix{step.a * m.a + step.b * m.c, step.a * m.b + step.b * m.d, step.c * m.a + step.d * m.c, step.c * m.b + step.d * m.d};
	}
	// Quarter turns and mirrorings combine into just these eight matrices, so a match is found.
	for (int32_t orientation = 1; orientation <= 8; ++orientation)
		if (ofOrientation[orientation] == m)
			return orientation;
	return 1;
}
