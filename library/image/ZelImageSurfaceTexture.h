#pragma once
/**
 * Surfaces of the interprocess image form as textures: the steps that the
 * JSON reader (ZelImageJson.cc) and the receivers (ZelImageInterprocess.cc)
 * share. Private to this library.
 *
 * A surface's texture is a GL_TEXTURE_2D of the surface pool, stored as
 * ZelIoSurfacePool_internalFormat from BGRA. What a receiver calls binding a
 * texture to a surface is here a copy of the surface's pixels into that
 * texture, made after the surface's producer has finished drawing it.
 *
 * Threads: the copies need a current context of the share group (a
 * ZelGlContext_perform block); lookUpSurface takes no GL. Failure: logged.
 */

#include "ZelGlContext.h"
#include "ZelIoSurfacePool.h"

#include <json-c/json.h>

#include <cstdint>
#include <functional>

namespace zel::image
{
/// The integer member `key` as a size from 1 to 65,535; 0 when it is missing or out of range.
uint32_t readImageSize(json_object *json, const char *key);
/// The handed-out surface that the form's "ioSurface", "pixelsWide" and
/// "pixelsHigh" name, with its size; NULL (logged) when a member is missing
/// or out of range, or no such surface waits for a consumer.
ZelIoSurface lookUpSurface(json_object *json, uint32_t *width, uint32_t *height);
/// Reads the form's surface once: looks it up (lookUpSurface), hands it with
/// its size to `read`, then signals it, its consumer having read it. False
/// (without calling `read`) when there is no such surface.
bool readSurfaceOnce(json_object *json, const std::function<void(ZelIoSurface surface, uint32_t width, uint32_t height)> &read);
/// Gives the GL_TEXTURE_RECTANGLE `texture` storage of the surface's size
/// (ZelIoSurfacePool_internalFormat) and copies the surface into it. The
/// binding of GL_TEXTURE_RECTANGLE is left as it was. False (logged) on a GL error.
bool copySurfaceInto(GLuint texture, ZelIoSurface surface);
/// A GL_TEXTURE_RECTANGLE texture of the texture pool (allocated as
/// ZelIoSurfacePool_internalFormat from GL_BGRA, holding no use) with a copy
/// of the surface; 0 (logged) when none can be had or the copy fails.
GLuint copySurfaceToPooledRectangle(ZelGlContext context, ZelIoSurface surface);
}
