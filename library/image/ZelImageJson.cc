// The pointer, surface and colour forms of images.

#include "ZelImageJson.h"

#include "ZelGlPool.h"
#include "ZelImageRenderer.h"
#include "ZelImageSurfaceTexture.h"
#include "ZelIoSurfacePool.h"
#include "ZelModuleLog.h"
#include "ZelPointerJson.h"
#include "ZelShaderBuiltins.h"
#include "ZelTypeConvention.h"

namespace
{
const char *const imageKind = "ZelImage";

ZelImage readPointer(json_object *json, int32_t pixelsWide, int32_t pixelsHigh)
{
	// The JSON object holds the image and lets go of it through the callback when it is freed, so
	// a caller that wants the image for longer than `json` must retain it.
	ZelImage image = (ZelImage)zel::image::readPointerJson(json, imageKind, ZelImage_releaseCallback);
	if (!image)
		return nullptr;
	// 0 x 0 asks for the image's own size. A single zero, such as 400 x 0, passes neither test and
	// is refused below, as is a negative size, which becomes a huge unsigned number in this
	// comparison.
	if ((pixelsWide == 0 && pixelsHigh == 0) || (image->pixelsWide == (unsigned long)pixelsWide && image->pixelsHigh == (unsigned long)pixelsHigh))
		return image;
	if (pixelsWide <= 0 || pixelsHigh <= 0)
		return nullptr;
	// A record of the asked size on the same texture, with its own use of it.
	// Should it hold the last use, the texture goes back to the pool under
	// its real size, not the record's (or the pool would later hand out a
	// texture larger than its key, and read-backs would overrun).
	GLuint name = ZelImage_getTexture(image);
	GLenum internalFormat = image->glInternalFormat, target = (GLenum)image->glTextureTarget;
	uint16_t width = (uint16_t)image->pixelsWide, height = (uint16_t)image->pixelsHigh;
	// The callback captures copies of these values because it runs when the record is freed, by
	// which time `image` may be gone.
	ZelImage resized = ZelImage_makeClientOwned(name, internalFormat, (unsigned long)pixelsWide, (unsigned long)pixelsHigh,
		[=](ZelImage) { ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, target, internalFormat, width, height, name); }, nullptr);
	if (resized)
	{
		// The maker takes neither the target nor the scale factor, so both are carried over from
		// the image whose texture this is.
		resized->glTextureTarget = image->glTextureTarget;
		resized->scaleFactor = image->scaleFactor;
	}
	return resized;
}

ZelImage readSurface(json_object *json, int32_t pixelsWide, int32_t pixelsHigh, float scaleFactor)
{
	ZelImage result = nullptr;
	// The surface is signalled as soon as this lambda returns, even when the copy failed, and may
	// then be reused. Its pixels must therefore be copied out in here. When the lookup fails the
	// lambda isn't run and `result` stays null.
	zel::image::readSurfaceOnce(json, [&](ZelIoSurface surface, uint32_t width, uint32_t height) {
		GLuint texture = 0;
		ZelGlContext_perform([&](ZelGlContext context) {
			texture = zel::image::copySurfaceToPooledRectangle(context, surface);
			glFlush();
		});
		if (!texture)
			return;
		// The copy goes back to the pool with the record's last use.
		ZelImage copy = ZelImage_makeClientOwnedGlTextureRectangle(texture, ZelIoSurfacePool_internalFormat, width, height,
			ZelImage_IOSurfaceTextureFree, nullptr);
		// Copy and shader are held across the draw, which samples the one through the other, and
		// released in the reverse order.
		ZelImage_retain(copy);
		ZelShader shader = ZelShader_makeGlTextureRectangleShader(copy, 1.0);
		ZelShader_retain(shader);
		// Each side falls back by itself to the surface's: a surface of 800 x 600 asked for at 400
		// x 300 is scaled to that, and asked for at 0 x 0 stays 800 x 600.
		result = ZelImageRenderer_render(shader, pixelsWide > 0 ? (uint32_t)pixelsWide : width, pixelsHigh > 0 ? (uint32_t)pixelsHigh : height,
			ZelImage_getColorDepth(copy));
		ZelShader_release(shader);
		ZelImage_release(copy);
	});
	// The renderer copied the scale factor of the shader's first image, here the temporary copy,
	// so the form's own value has to be set afterwards.
	if (result)
		result->scaleFactor = scaleFactor;
	return result;
}
}

extern "C" {

json_object *ZelImage_getJson(ZelImage image)
{
	return zel::image::makePointerJson(image, imageKind);
}

char *ZelImage_getString(ZelImage image)
{
	return zel::type::makeJsonText(ZelImage_getJson(image));
}

json_object *ZelImage_getInterprocessJson(ZelImage image)
{
	if (!image)
		return nullptr;
	// A rectangle texture needs a sampler type of its own in GLSL, hence a shader for each target.
	ZelShader shader = image->glTextureTarget == GL_TEXTURE_RECTANGLE ? ZelShader_makeGlTextureRectangleAlphaPassthruShader(image, false)
																	  : ZelShader_makeUnlitAlphaPassthruImageShader(image, false);
	ZelShader_retain(shader);
	// With output to a surface the returned number is the surface's id, not a texture name, and
	// the rectangle flag after it has no effect. 0 means that nothing was drawn.
	uint64_t id = ZelImageRenderer_draw_internal(shader, (uint32_t)image->pixelsWide, (uint32_t)image->pixelsHigh, ZelImage_getColorDepth(image), true, true, 0, nullptr);
	ZelShader_release(shader);
	if (!id)
		return nullptr;
	json_object *json = json_object_new_object();
	json_object_object_add(json, "ioSurface", json_object_new_int64((int64_t)id));
	json_object_object_add(json, "pixelsWide", json_object_new_int64((int64_t)image->pixelsWide));
	json_object_object_add(json, "pixelsHigh", json_object_new_int64((int64_t)image->pixelsHigh));
	json_object_object_add(json, "scaleFactor", json_object_new_double(image->scaleFactor));
	return json;
}

char *ZelImage_getInterprocessString(ZelImage image)
{
	return zel::type::makeJsonText(ZelImage_getInterprocessJson(image));
}

void ZelImage_releaseCallback(json_object *, void *image)
{
	ZelImage_release((ZelImage)image);
}

ZelImage ZelImage_makeFromJson(json_object *json)
{
	return ZelImage_makeFromJsonWithDimensions(json, 0, 0);
}

ZelImage ZelImage_makeFromJsonWithDimensions(json_object *json, int32_t pixelsWide, int32_t pixelsHigh)
{
	if (!json || !json_object_is_type(json, json_type_object))
		return nullptr;
	// Tested before the sizes, since this form carries none. With a null value argument json-c
	// only reports whether the key is there.
	if (json_object_object_get_ex(json, "pointer", nullptr))
		return readPointer(json, pixelsWide, pixelsHigh);
	uint32_t width = zel::image::readImageSize(json, "pixelsWide"), height = zel::image::readImageSize(json, "pixelsHigh");
	if (!width || !height)
		return nullptr;
	// Values outside 0 to 1000, both ends excluded, are ignored: 2 is taken, while 0 or 1000
	// leaves the factor at 1.
	float scaleFactor = 1;
	json_object *member = nullptr;
	if (json_object_object_get_ex(json, "scaleFactor", &member))
	{
		double value = json_object_get_double(member);
		if (value > 0 && value < 1000)
			scaleFactor = (float)value;
	}
	// A form with both a colour and a surface is read as a colour. The image has the form's size;
	// the asked size and the scale factor play no part.
	if (json_object_object_get_ex(json, "color", &member))
		return ZelImage_makeColorImage(ZelColor_makeFromJson(member), width, height);
	if (json_object_object_get_ex(json, "ioSurface", nullptr))
		return readSurface(json, pixelsWide, pixelsHigh, scaleFactor);
	return nullptr;
}
}
