// Image sizes read from file headers, format by format.

#include "ZelImageFileSize.h"

#include <FreeImage.h>

#include <cstring>

namespace
{
using zel::image::FileSize;

uint32_t little16(const uint8_t *p)
{
	return uint32_t(p[0] | p[1] << 8);
}
uint32_t little32(const uint8_t *p)
{
	return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t big16(const uint8_t *p)
{
	return uint32_t(p[0] << 8 | p[1]);
}
uint32_t big32(const uint8_t *p)
{
	return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

FileSize known(uint64_t width, uint64_t height, unsigned *w, unsigned *h)
{
	*w = width > UINT32_MAX ? UINT32_MAX : unsigned(width);
	*h = height > UINT32_MAX ? UINT32_MAX : unsigned(height);
	return FileSize::Known;
}

/// A GIF's first image (the one decoded), or its logical screen when it has
/// none: the header, the screen's colour table, then extensions (a label and
/// sub-blocks of a length byte each, to a zero one) up to the first image descriptor.
FileSize gifSize(const uint8_t *bytes, uint32_t length, unsigned *width, unsigned *height)
{
	if (length < 13)
		return FileSize::Damaged;
	uint32_t w = little16(bytes + 6), h = little16(bytes + 8);
	size_t at = 13 + (bytes[10] & 0x80 ? 3u << ((bytes[10] & 7) + 1) : 0u);
	while (at < length && bytes[at] == 0x21)
	{
		at += 2;
		while (at < length && bytes[at] != 0)
			at += 1 + size_t(bytes[at]);
		++at;
	}
	if (at < length && bytes[at] == 0x2C)
	{
		if (at + 9 > length)
			return FileSize::Damaged;
		w = little16(bytes + at + 5);
		h = little16(bytes + at + 7);
	}
	return known(w, h, width, height);
}

/// A JPEG 2000 codestream's image area: its SIZ segment right after the start marker.
FileSize j2kSize(const uint8_t *bytes, uint32_t length, unsigned *width, unsigned *height)
{
	if (length < 24 || big16(bytes) != 0xFF4F || big16(bytes + 2) != 0xFF51)
		return FileSize::Damaged;
	uint32_t x = big32(bytes + 8), y = big32(bytes + 12), x0 = big32(bytes + 16), y0 = big32(bytes + 20);
	if (x0 > x || y0 > y)
		return FileSize::Damaged;
	return known(x - x0, y - y0, width, height);
}

/// A JP2 file's image header box ('ihdr', inside the 'jp2h' box).
FileSize jp2Size(const uint8_t *bytes, uint32_t length, unsigned *width, unsigned *height)
{
	size_t at = 0, end = length;
	while (at + 8 <= end)
	{
		uint64_t size = big32(bytes + at);
		size_t header = 8;
		if (size == 1)
		{
			if (at + 16 > end)
				return FileSize::Damaged;
			size = uint64_t(big32(bytes + at + 8)) << 32 | big32(bytes + at + 12);
			header = 16;
		}
		else if (size == 0)
			size = end - at;
		if (size < header || size > end - at)
			return FileSize::Damaged;
		if (memcmp(bytes + at + 4, "jp2h", 4) == 0)
		{
			// Its boxes from here on, to its end.
			end = at + size;
			at += header;
			continue;
		}
		if (memcmp(bytes + at + 4, "ihdr", 4) == 0)
		{
			if (size < header + 8)
				return FileSize::Damaged;
			return known(big32(bytes + at + header + 4), big32(bytes + at + header), width, height);
		}
		at += size;
	}
	return FileSize::Damaged;
}

/// A multi-byte integer of WBMP: seven bits a byte, the high bit set on all but the last.
bool wbmpInteger(const uint8_t *bytes, uint32_t length, size_t &at, uint64_t &value)
{
	value = 0;
	for (int i = 0; i < 5; ++i)
	{
		if (at >= length)
			return false;
		uint8_t byte = bytes[at++];
		value = value << 7 | (byte & 0x7F);
		if (!(byte & 0x80))
			return true;
	}
	return false;
}

FileSize wbmpSize(const uint8_t *bytes, uint32_t length, unsigned *width, unsigned *height)
{
	size_t at = 0;
	uint64_t type = 0, w = 0, h = 0;
	if (!wbmpInteger(bytes, length, at, type) || at >= length || (bytes[at++] & 0x80) || !wbmpInteger(bytes, length, at, w)
		|| !wbmpInteger(bytes, length, at, h))
		return FileSize::Damaged;
	return known(w, h, width, height);
}

/// Whether the numbers of a portable bitmap, grey map or pixel map header
/// (its width, its height and, but for bitmaps, its largest value) fit the
/// decoder's int, read as it reads them: after the two-byte magic, anything
/// up to a digit is passed over, a '#' to the end of its line. A larger one
/// wraps, and a width that wraps to a negative one has the decoder write past
/// the rows it allocated for the width it reports.
bool pnmNumbersFit(const uint8_t *bytes, uint32_t length)
{
	int numbers = length >= 2 && (bytes[1] == '1' || bytes[1] == '4') ? 2 : 3;
	size_t at = 2;
	for (int n = 0; n < numbers; ++n)
	{
		while (at < length && !(bytes[at] >= '0' && bytes[at] <= '9'))
		{
			if (bytes[at] == '#')
				while (at < length && bytes[at] != '\n')
					++at;
			++at;
		}
		uint64_t value = 0;
		for (; at < length && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
			if ((value = value * 10 + (bytes[at] - '0')) > uint64_t(INT32_MAX))
				return false;
	}
	return true;  // cut short in the header: the decoder finds it out
}

}

zel::image::FileSize zel::image::readFileSize(int format, const uint8_t *bytes, uint32_t length, unsigned *width, unsigned *height)
{
	switch (format)
	{
	case FIF_GIF: return gifSize(bytes, length, width, height);
	case FIF_J2K: return j2kSize(bytes, length, width, height);
	case FIF_JP2: return jp2Size(bytes, length, width, height);
	case FIF_DDS:
		// "DDS ", the header's size and flags, then its height and width.
		return length < 20 ? FileSize::Damaged : known(little32(bytes + 16), little32(bytes + 12), width, height);
	case FIF_SGI:
		// The magic number, storage, bytes a channel and dimension, then x and y sizes.
		return length < 10 ? FileSize::Damaged : known(big16(bytes + 6), big16(bytes + 8), width, height);
	case FIF_WBMP: return wbmpSize(bytes, length, width, height);
	case FIF_KOALA: return known(320, 200, width, height);  // its only size
	default: return FileSize::NotReadable;
	}
}

bool zel::image::blocksFit(int format, const uint8_t *bytes, uint32_t length)
{
	if (format == FIF_TARGA)
	{
		// The 18-byte header, then the image's identification of the length
		// its first byte says and the colour map of the entries and bits an
		// entry its header says, then the pixels: the decoder reads them as
		// what is left of the file, and a file shorter than the first two
		// leaves a negative length that it allocates.
		if (length < 18)
			return false;
		size_t map = bytes[1] ? size_t(little16(bytes + 5)) * ((bytes[7] + 7u) / 8) : 0;
		return 18 + size_t(bytes[0]) + map <= length;
	}
	if (format == FIF_PBM || format == FIF_PBMRAW || format == FIF_PGM || format == FIF_PGMRAW || format == FIF_PPM ||
		format == FIF_PPMRAW)
		return pnmNumbersFit(bytes, length);
	if (format != FIF_PNG)
		return true;
	// The signature, then chunks of a length, a type, the data and a checksum, to the end chunk.
	for (size_t at = 8; at + 8 <= length;)
	{
		uint32_t size = big32(bytes + at);
		if (size > length - at - 8)
			return false;
		if (memcmp(bytes + at + 4, "IEND", 4) == 0)
			return true;
		at += 12 + size_t(size);
	}
	return true;  // cut short at a chunk's start: the decoder finds it out
}
