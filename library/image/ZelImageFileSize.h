#pragma once
/**
 * The width and height an image file declares, read from its header before
 * its pixels are decoded, for the formats whose decoder doesn't read a
 * header alone (GIF, JPEG 2000, DDS, SGI, WBMP, Koala). Private to the
 * image loader.
 *
 * Nothing here reads past `length`. No state; any thread.
 */

#include <cstdint>

namespace zel::image
{
/// What a header tells of an image's size.
enum class FileSize
{
	Known,        ///< `width` and `height` are the file's
	Damaged,      ///< the header is cut short or malformed
	NotReadable,  ///< this reader doesn't know the format's header
};

/// The size of a file of the codec library's format `format` (a FREE_IMAGE_FORMAT).
FileSize readFileSize(int format, const uint8_t *bytes, uint32_t length, unsigned *width, unsigned *height);

/// Whether the blocks of a file of `format` fit in it: for PNG, each chunk's
/// declared length (whose buffer the decoder allocates before it reads the
/// chunk, gigabytes for a few bytes); for Targa, the identification and
/// colour map before the pixels (whose length the decoder takes for what is
/// left); for the portable bitmap, grey and pixel maps, the header's numbers
/// (which the decoder wraps into negative ones); other formats are taken as
/// they are. Asked before any of the file is handed to the decoder, its
/// header included.
bool blocksFit(int format, const uint8_t *bytes, uint32_t length);
}
