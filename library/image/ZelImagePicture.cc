// Images of pictures decoded outside FreeImage.

#include "ZelImagePicture.h"

#include "ZelModuleLog.h"

#include <cstdlib>

ZelImage zel::image::makeFromPicture(zel::picture::Picture &picture)
{
	// Detached first, so that the pixels have one owner from here on, whichever way this function
	// ends, and `picture` no longer points at them.
	uint8_t *pixels = picture.pixels;
	picture.pixels = nullptr;
	if (!pixels || picture.width < 1 || picture.height < 1)
	{
		ZEL_LOG_ERROR("The picture has no pixels (%ux%u).", picture.width, picture.height);
		free(pixels);
		return nullptr;
	}
	GLenum format = picture.layout == zel::picture::Layout::Rgba ? GL_RGBA : GL_RGB;
	// Rows are packed without padding: 640 RGB pixels give a stride of 1920 bytes.
	ZelImage image = ZelImage_makeFromBufferWithStride(pixels, format, picture.width, picture.height,
		(uint32_t)(picture.width * picture.bytesPerPixel()), ZelImageColorDepth_8, [](void *buffer) { free(buffer); });
	if (!image)
	{
		ZEL_LOG_ERROR("No image of %ux%u pixels could be made.", picture.width, picture.height);
		free(pixels);
	}
	return image;
}
