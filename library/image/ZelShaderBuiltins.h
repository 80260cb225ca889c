#pragma once
/**
 * The built-in shaders: ready-made ZelShader values with GLSL 1.20 sources
 * (geometry stages of the point and line programs in GLSL 1.50) and their
 * uniforms set by name.
 *
 * Every maker returns a new shader at count 0 (programs compile at the first
 * draw), except ZelShader_makeDefaultShader, which returns one permanent
 * shader. Makers and setters need no GL and may run on any thread. Colours are
 * straight; the colour uniforms store them premultiplied.
 */

#include "ZelShader.h"

#include "ZelList_ZelColor.h"

extern "C" {

ZelShader ZelShader_makeDefaultShader(void);
/// Accepts a NULL image.
ZelShader ZelShader_makeUnlitImageShader(ZelImage image, double alpha);
/// Accepts a NULL image.
ZelShader ZelShader_makeUnlitAlphaPassthruImageShader(ZelImage image, bool flipped);
/// Draws the image's texels as they are, alpha included, with nothing
/// discarded: what an unlit image shader of alpha 1 draws over transparent
/// black without blending, for premultiplied colours, into an 8-bit target
/// (a fragment it would discard has alpha under 1/512, and so colours that
/// round to 0 there too). A software renderer copies such a draw fastest.
/// Accepts a NULL image.
ZelShader ZelShader_makeUnlitImageCopyShader(ZelImage image);
/// Whether `shader` is an unlit image shader (ZelShader_makeUnlitImageShader)
/// whose alpha is 1 and whose image is a GL_TEXTURE_2D one: it then draws
/// what ZelShader_makeUnlitImageCopyShader of that image draws (see there).
bool ZelShader_isUnlitImageWithFullAlpha(ZelShader shader);
/// Whether `shader` is an unlit image shader (ZelShader_makeUnlitImageShader),
/// with its image (not retained; NULL when none) and alpha.
bool ZelShader_getUnlitImage(ZelShader shader, ZelImage *image, double *alpha);
/// NULL for a NULL image.
ZelShader ZelShader_makeGlTextureRectangleShader(ZelImage image, double alpha);
/// NULL for a NULL image.
ZelShader ZelShader_makeGlTextureRectangleAlphaPassthruShader(ZelImage image, bool flipped);
ZelShader ZelShader_makeUnlitColorShader(ZelColor color);
ZelShader ZelShader_makeUnlitCircleShader(ZelColor color, double sharpness);
ZelShader ZelShader_makeUnlitCheckmarkShader(ZelColor color, ZelColor lineColor, float thickness);
ZelShader ZelShader_makeUnlitRoundedRectangleShader(ZelColor color, double sharpness, double roundness, double aspect);
ZelShader ZelShader_makeUnlitRoundedRectangleTrackShader(ZelColor backgroundColor, ZelColor activeColor, double sharpness, double roundness, double aspect, ZelBoolean isHorizontal, double progress);
ZelShader ZelShader_makeLitColorShader(ZelColor diffuseColor, ZelColor highlightColor, double shininess);
/// NULL for a NULL image.
ZelShader ZelShader_makeLitImageShader(ZelImage image, double alpha, ZelColor highlightColor, double shininess);
/// NULL when any image is NULL.
ZelShader ZelShader_makeLitImageDetailsShader(ZelImage image, ZelImage specularImage, ZelImage normalImage, double alpha);
ZelShader ZelShader_makeLinearGradientShader(void);
ZelShader ZelShader_makeRadialGradientShader(void);
ZelShader ZelShader_makeFrostedGlassShader(void);

void ZelShader_setLinearGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d start, ZelPoint2d end, double aspect, double noiseAmount);
void ZelShader_setRadialGradientShaderValues(ZelShader shader, ZelList_ZelColor colors, ZelPoint2d center, double radius, double width, double height, double noiseAmount);
void ZelShader_setFrostedGlassShaderValues(ZelShader shader, ZelColor color, double brightness, ZelPoint2d noisePosition, double noiseTime, double noiseAmount, double noiseScale, double chromaticAberration, ZelInteger levels, ZelInteger iterations, double roughness, double spacing, float k);

/// Sets "gradientStrip" (16 texels per pair of neighbouring colours), "inputColorCount" and "stripColorCount".
void ZelShader_setGradientStrip(ZelShader shader, ZelList_ZelColor colors);
}

namespace zel::image
{
/// Whether what `shader` draws of triangles stays within their vertices'
/// extent on the screen and reads nothing drawn before it: it places their
/// vertices where the default vertex stage does (the projection of the
/// modelview matrix times the position), has no geometry stage and reads
/// neither the colour nor the depth buffer.
bool drawsWithinItsTriangles(ZelShader shader);
}
