// The scene renderer's upload of an adopted tree (vertex arrays, render lists)
// and its drawing of one frame.

#include "internal/ZelSceneRendererInternal.h"

#include "ZelApp.h"
#include "ZelImageText.h"
#include "ZelSceneText.h"
#include "ZelShaderBuiltins.h"

#include "ZelGlFormat.h"

#include "ZelModuleLog.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
const ZelSceneRendererGlState drawStartState = {
	true, false, true, GL_BACK, true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD, false, false,
};

// GL state changes through the cache: only real changes reach the GL.
void setEnabled(bool &cached, bool wanted, GLenum capability)
{
	if (cached == wanted)
		return;
	if (wanted)
		glEnable(capability);
	else
		glDisable(capability);
	cached = wanted;
}

void setDepthMask(ZelSceneRendererGlState &state, bool wanted)
{
	if (state.depthMask == wanted)
		return;
	glDepthMask(wanted ? GL_TRUE : GL_FALSE);
	state.depthMask = wanted;
}

void setCullFaceMode(ZelSceneRendererGlState &state, GLenum mode)
{
	if (state.cullFaceMode == mode)
		return;
	glCullFace(mode);
	state.cullFaceMode = mode;
}

void setBlend(ZelSceneRendererGlState &state, GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha, GLenum equationRGB, GLenum equationAlpha)
{
	if (state.blendSrcRGB != srcRGB || state.blendDstRGB != dstRGB || state.blendSrcAlpha != srcAlpha || state.blendDstAlpha != dstAlpha)
	{
		glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
		state.blendSrcRGB = srcRGB, state.blendDstRGB = dstRGB, state.blendSrcAlpha = srcAlpha, state.blendDstAlpha = dstAlpha;
	}
	if (state.blendEquationRGB != equationRGB || state.blendEquationAlpha != equationAlpha)
	{
		glBlendEquationSeparate(equationRGB, equationAlpha);
		state.blendEquationRGB = equationRGB, state.blendEquationAlpha = equationAlpha;
	}
}

/// Brings the context back to the draw-start state wherever the cache differs.
void restoreDrawStartState(ZelSceneRendererGlState &state)
{
	const ZelSceneRendererGlState &s = drawStartState;
	setDepthMask(state, s.depthMask);
	setEnabled(state.depthTest, s.depthTest, GL_DEPTH_TEST);
	setEnabled(state.cullFace, s.cullFace, GL_CULL_FACE);
	setCullFaceMode(state, s.cullFaceMode);
	setEnabled(state.blend, s.blend, GL_BLEND);
	setBlend(state, s.blendSrcRGB, s.blendDstRGB, s.blendSrcAlpha, s.blendDstAlpha, s.blendEquationRGB, s.blendEquationAlpha);
	setEnabled(state.sampleAlphaToCoverage, s.sampleAlphaToCoverage, GL_SAMPLE_ALPHA_TO_COVERAGE);
	setEnabled(state.sampleAlphaToOne, s.sampleAlphaToOne, GL_SAMPLE_ALPHA_TO_ONE);
}

/// Depth test and blending of a blend mode. Modes without factors of their
/// own keep the blending the previous object left.
void applyBlendMode(ZelSceneRendererGlState &state, ZelBlendMode mode)
{
	setEnabled(state.depthTest, mode == ZelBlendMode_Normal, GL_DEPTH_TEST);
	static const struct
	{
		ZelBlendMode mode;
		GLenum srcRGB, dstRGB, srcAlpha, dstAlpha, equationRGB, equationAlpha;
	} table[] = {
		{ZelBlendMode_Normal, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD},
		{ZelBlendMode_Multiply, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD},
		{ZelBlendMode_DarkerComponents, GL_ONE, GL_ONE, GL_ONE, GL_ONE, GL_MIN, GL_FUNC_ADD},
		{ZelBlendMode_LighterComponents, GL_ZERO, GL_ZERO, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_MAX, GL_FUNC_ADD},
		{ZelBlendMode_LinearDodge, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_FUNC_ADD},
		{ZelBlendMode_Subtract, GL_ONE, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD},
	};
	for (const auto &row : table)
		if (row.mode == mode)
			setBlend(state, row.srcRGB, row.dstRGB, row.srcAlpha, row.dstAlpha, row.equationRGB, row.equationAlpha);
}

/// Gamma-encoded straight colour to linear premultiplied.
void linearPremultiplied(ZelColor color, float *out)
{
	out[0] = (float)(std::pow((double)color.r, 2.2) * color.a);
	out[1] = (float)(std::pow((double)color.g, 2.2) * color.a);
	out[2] = (float)(std::pow((double)color.b, 2.2) * color.a);
	out[3] = color.a;
}

/// `prefix` + index + `suffix`, as "pointLights[3].color"; indices 0 to 19.
void ZelSceneRenderer_addUniformSuffix(char *buffer, size_t size, const char *prefix, uint64_t index, const char *suffix)
{
	snprintf(buffer, size, "%s%u%s", prefix, (unsigned)index, suffix);
}

void setLightUniforms(ZelGlProgram program, ZelList_ZelSceneObject lights, const char *countName, const char *prefix, bool spot)
{
	GLint countLocation = ZelGlProgram_getUniformLocation(program, countName);
	if (countLocation == -1)
		return;
	uint64_t count = std::min<uint64_t>(ZelListGetCount_ZelSceneObject(lights), ZelSceneRenderer_maximumLightCount);
	glUniform1i(countLocation, (GLint)count);
	char name[27];
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelSceneObject light = ZelListGetValue_ZelSceneObject(lights, i);
		auto location = [&](const char *suffix) {
			ZelSceneRenderer_addUniformSuffix(name, sizeof name, prefix, i - 1, suffix);
			return ZelGlProgram_getUniformLocation(program, name);
		};
		float color[4];
		linearPremultiplied(ZelSceneObject_getLightColor(light), color);
		if (GLint l = location("].color"); l != -1)
			glUniform4fv(l, 1, color);
		if (GLint l = location("].brightness"); l != -1)
			glUniform1f(l, (float)std::pow((double)ZelSceneObject_getLightBrightness(light), 2.2));
		ZelPoint3d position = ZelSceneObject_getTranslation(light);
		if (GLint l = location("].position"); l != -1)
			glUniform3f(l, position.x, position.y, position.z);
		if (spot)
		{
			ZelPoint3d direction = ZelTransform_getDirection(ZelSceneObject_getTransform(light));
			if (GLint l = location("].direction"); l != -1)
				glUniform3f(l, direction.x, direction.y, direction.z);
			if (GLint l = location("].cone"); l != -1)
				glUniform1f(l, ZelSceneObject_getLightCone(light));
		}
		if (GLint l = location("].range"); l != -1)
			glUniform1f(l, ZelSceneObject_getLightRange(light));
		if (GLint l = location("].sharpness"); l != -1)
			glUniform1f(l, ZelSceneObject_getLightSharpness(light));
	}
}

/// The record and vertex array of one object; false when it isn't drawable.
GLuint vertexArrayOf(ZelSceneRenderer renderer, ZelMesh mesh, ZelShader shader, ZelGlContext context);

bool ZelSceneRenderer_uploadSceneObject(ZelSceneRenderer renderer, ZelSceneObject object, ZelSceneRendererInternal_object &record, ZelGlContext context)
{
	record = ZelSceneRendererInternal_object{};
	if (ZelSceneObject_getType(object) == ZelSceneObjectSubType_Text && !ZelText_isEmpty(ZelSceneObject_getText(object)))
	{
		record.isText = true;
		if (!renderer->textShader)
		{
			renderer->textShader = ZelShader_makeUnlitImageShader(nullptr, 1.0);
			ZelShader_retain(renderer->textShader);
		}
		record.overrideShader = renderer->textShader;
		ZelShader_retain(record.overrideShader);
	}
	ZelShader shader = record.overrideShader ? record.overrideShader : ZelSceneObject_getShader(object);
	ZelMesh mesh = ZelSceneObject_getMesh(object);
	if (!shader || !mesh)
		return false;
	record.vertexArray = vertexArrayOf(renderer, mesh, shader, context);
	return true;
}

/// The vertex array of `mesh` for `shader`'s attribute locations, made at its first use.
GLuint vertexArrayOf(ZelSceneRenderer renderer, ZelMesh mesh, ZelShader shader, ZelGlContext context)
{
	auto &items = renderer->meshShaderItems;
	auto before = [](const ZelSceneRenderer_MeshShaderItem &item, std::pair<ZelMesh, ZelShader> key) {
		return std::less<>()(item.mesh, key.first) || (item.mesh == key.first && std::less<>()(item.shader, key.second));
	};
	auto item = std::lower_bound(items.begin(), items.end(), std::make_pair(mesh, shader), before);
	if (item != items.end() && item->mesh == mesh && item->shader == shader)
		return item->vertexArray;

	GLint position = -1, normal = -1, coordinate = -1, color = -1;
	if (!ZelShader_getAttributeLocations(shader, ZelMesh_getElementAssemblyMethod(mesh), context, &position, &normal, &coordinate, &color))
		ZEL_LOG("Error: Couldn't fetch the shader's attribute locations.");
	uint32_t vertexCount = 0, elementCount = 0;
	GLuint combinedBuffer = 0, elementBuffer = 0;
	uint64_t normalOffset = 0, coordinateOffset = 0, colorOffset = 0;
	ZelMesh_getGPUBuffers(mesh, &vertexCount, &combinedBuffer, &normalOffset, &coordinateOffset, &colorOffset, &elementCount, &elementBuffer);

	GLuint vertexArray = 0;
	glGenVertexArrays(1, &vertexArray);
	glBindVertexArray(vertexArray);
	glBindBuffer(GL_ARRAY_BUFFER, combinedBuffer);
	auto point = [](GLint location, int components, int stride, uint64_t offset) {
		glEnableVertexAttribArray((GLuint)location);
		glVertexAttribPointer((GLuint)location, components, GL_FLOAT, GL_FALSE, stride, (const void *)(uintptr_t)offset);
	};
	if (position >= 0)
		point(position, 3, 12, 0);
	if (normalOffset && normal >= 0)
		point(normal, 3, 12, normalOffset);
	if (coordinateOffset && coordinate >= 0)
		point(coordinate, 2, 8, coordinateOffset);
	if (colorOffset && color >= 0)
		point(color, 4, 16, colorOffset);
	if (elementCount)
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	items.insert(item, ZelSceneRenderer_MeshShaderItem{mesh, shader, vertexArray});
	return vertexArray;
}

}

extern "C" bool ZelSceneRenderer_checkDataBounds(ZelGlContext context, ZelMesh mesh, GLint attributeLocation)
{
	bool sound = true;
	auto fault = [&](const char *format, auto... values) {
		ZEL_LOG(format, values...);
		sound = false;
	};
	GLuint index = (GLuint)attributeLocation;
	GLint enabled = 0;
	glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
	if (!enabled)
	{
		fault("Error: Vertex attrib array isn't enabled.");
		return false;
	}
	uint32_t vertexCount = 0, elementCount = 0;
	GLuint combinedBuffer = 0, elementBuffer = 0;
	uint64_t normalOffset, coordinateOffset, colorOffset;
	ZelMesh_getGPUBuffers(mesh, &vertexCount, &combinedBuffer, &normalOffset, &coordinateOffset, &colorOffset, &elementCount, &elementBuffer);
	GLint binding = 0;
	glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &binding);
	if ((GLuint)binding != combinedBuffer)
		fault("Error: GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING (%d) doesn't match submesh's VBO (%d).", binding, (int)combinedBuffer);
	GLint arrayBinding = 0;
	glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBinding);
	if (arrayBinding)
		fault("Error: GL_ARRAY_BUFFER_BINDING is %d (it should probably be 0, since we're using a VAO).", arrayBinding);
	GLint elementBinding = 0;
	glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBinding);
	if (elementCount && !elementBinding)
		fault("Error: GL_ELEMENT_ARRAY_BUFFER_BINDING is 0 (it should be nonzero, since we're trying to draw elements).");
	GLint combinedBufferSize = 0;
	glBindBuffer(GL_ARRAY_BUFFER, combinedBuffer);
	glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &combinedBufferSize);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	if (combinedBufferSize < 4)
		fault("Error: combinedBuffer is unrealistically small (%d bytes).", combinedBufferSize);
	GLint type = 0, components = 0, stride = 0;
	glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
	glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
	glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
	if (type != GL_FLOAT && type != GL_UNSIGNED_INT)
	{
		char *name = ZelGl_stringForConstant((GLenum)type);
		fault("Error: Unknown combinedBuffer type %s.", name);
		free(name);
		return false;
	}
	const int64_t componentSize = 4;
	if (!stride)
		stride = (GLint)(components * componentSize);
	void *pointer = nullptr;
	glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
	int64_t offset = (int64_t)(uintptr_t)pointer;

	int64_t lowest = 0, highest = (int64_t)vertexCount - 1;
	if (elementCount)
	{
		if (ZelMesh_getElementBufferSize(mesh) != elementCount * 4)
			fault("Error: elementBufferSize doesn't match elementCount.");
		std::vector<uint32_t> indices(elementCount);
		glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)elementCount * 4, indices.data());
		auto [low, high] = std::minmax_element(indices.begin(), indices.end());
		lowest = *low, highest = *high;
	}
	int64_t start = offset + stride * lowest;
	int64_t end = offset + stride * highest + components * componentSize;
	if (start < 0)
		fault("Error: start < 0");
	if (end < 0)
		fault("Error: end < 0");
	if (start > end)
		fault("Error: start > end");
	if (end > combinedBufferSize)
		fault("Error: end > combinedBufferSize");
	ZGL(context);
	return sound;
}

namespace
{
/// Makes the image of a text object (through the text cache), hands it to
/// the object's text shader and moves `matrix` by the text's anchor.
void prepareText(ZelSceneRenderer renderer, ZelSceneObject object, ZelShader shader, float *matrix)
{
	float verticalScale = 1, rotation = 0;
	float wrapWidth = ZelSceneObject_getTextWrapWidth(object);
	ZelFont font = ZelSceneObject_getTextFont(object);
	if (ZelSceneObject_shouldTextScaleWithScene(object))
	{
		double factor = renderer->viewportWidth / (double)(renderer->backingScaleFactor * (float)ZelGraphicsWindowDefaultWidth);
		font.pointSize *= factor;
		wrapWidth = (float)(wrapWidth * factor);
		ZelTransform placed = ZelTransform_makeFromMatrix4x4(matrix);
		font.pointSize *= placed.scale.x;
		wrapWidth *= placed.scale.x;
		verticalScale = placed.scale.y / placed.scale.x;
		rotation = ZelTransform_getEuler(placed).z;
	}
	ZelImage image = ZelImage_makeText(ZelSceneObject_getText(object), font, renderer->backingScaleFactor, verticalScale, rotation, wrapWidth, nullptr);
	ZelPoint2d offset = ZelSceneText_getAnchorOffset(object, (int32_t)renderer->viewportWidth, (int32_t)renderer->backingScaleFactor, verticalScale,
													 rotation, wrapWidth);
	matrix[12] += offset.x;
	matrix[13] += offset.y;
	ZelShader_setUniform_ZelImage(shader, "texture", image);
	ZelImage_release(image);  // the shader holds it now
}

void alignToPixels(ZelSceneRenderer renderer, ZelMesh mesh, float *modelview);
bool isUprightRectangle(ZelSceneRenderer renderer, ZelMesh mesh, const float *modelview);

/// Whether `shader` draws triangles through a geometry stage (which may emit primitives that overlap).
bool hasTriangleGeometryStage(ZelShader shader)
{
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	return shader->programForTriangles.geometrySource && *shader->programForTriangles.geometrySource;
}

/// Whether an object drawn with normal blending onto pixels still cleared to
/// transparent black may be drawn without blending: the "over" of
/// premultiplied colour onto 0 is the colour itself, so each pixel comes out
/// the same, as long as no two of the object's primitives cover one pixel
/// (an upright rectangle of two triangles). A software renderer then neither
/// reads the target nor blends.
bool mayDrawWithoutBlending(ZelSceneRenderer renderer, ZelSceneObject object, ZelShader shader, ZelMesh mesh, const float *modelview)
{
	return ZelSceneObject_getBlendMode(object) == ZelBlendMode_Normal && !shader->alphaToCoverage
		&& ZelSceneObject_getType(renderer->camera) != ZelSceneObjectSubType_FisheyeCamera && !hasTriangleGeometryStage(shader)
		&& isUprightRectangle(renderer, mesh, modelview);
}

/// The renderer's copy shader set to draw `image`, with the vertex array of
/// `mesh` for it in `vertexArray`, when `shader` drawn without blending over
/// transparent black would give the same pixels as a plain copy of the
/// image's texels (ZelShader_makeUnlitImageCopyShader): an unlit image of
/// alpha 1 on triangles without vertex colours, into an 8-bit target. NULL otherwise.
ZelShader imageCopyShaderFor(ZelSceneRenderer renderer, ZelShader shader, ZelMesh mesh, ZelImage image, ZelGlContext context, GLuint *vertexArray)
{
	if (!renderer->targetHas8BitChannels || ZelMesh_getElementAssemblyMethod(mesh) != ZelMesh_IndividualTriangles || !image
		|| !ZelShader_isUnlitImageWithFullAlpha(shader))
		return nullptr;
	uint32_t vertexCount = 0, elementCount = 0;
	GLuint combinedBuffer = 0, elementBuffer = 0;
	uint64_t normalOffset = 0, coordinateOffset = 0, colorOffset = 0;
	ZelMesh_getGPUBuffers(mesh, &vertexCount, &combinedBuffer, &normalOffset, &coordinateOffset, &colorOffset, &elementCount, &elementBuffer);
	if (colorOffset)
		return nullptr;
	if (!renderer->imageCopyShader)
	{
		renderer->imageCopyShader = ZelShader_makeUnlitImageCopyShader(nullptr);
		ZelShader_retain(renderer->imageCopyShader);
	}
	ZelShader_setUniform_ZelImage(renderer->imageCopyShader, "texture", image);
	*vertexArray = vertexArrayOf(renderer, mesh, renderer->imageCopyShader, context);
	renderer->imageCopyDrawCount.fetch_add(1, std::memory_order_relaxed);
	return renderer->imageCopyShader;
}

/// The matrix a real-size object (or text) is drawn with: upright, the image's pixel size, on whole pixels.
void realSizeMatrix(ZelSceneRenderer renderer, ZelSceneObject object, ZelMesh mesh, ZelImage image, const float *matrix, float *billboard)
{
	uint32_t vertexCount, elementCount;
	float *positions = nullptr, *normals, *coordinates, *colors;
	uint32_t *elements;
	ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	ZelPoint2d firstVertex = vertexCount && positions ? ZelPoint2d_make(positions[0], positions[1]) : ZelPoint2d_make(-0.5f, -0.5f);
	ZelTransform_getBillboardMatrix((ZelInteger)image->pixelsWide, (ZelInteger)image->pixelsHigh, image->scaleFactor,
									ZelSceneObject_shouldPreservePhysicalSize(object), matrix[12], matrix[13], renderer->viewportWidth,
									renderer->viewportHeight, renderer->backingScaleFactor, firstVertex, billboard);
}

/// The shader an entry is drawn with: the renderer's text shader for text.
ZelShader shaderOf(const ZelSceneRenderer_TreeRenderState &entry)
{
	return entry.objectRecord.overrideShader ? entry.objectRecord.overrideShader : ZelSceneObject_getShader(entry.sceneObject);
}

/// The matrix `entry` (with `shader` and `mesh`) is drawn with: a text's
/// image made and moved by its anchor, a real-size object upright at its
/// image's pixel size, anything else on whole pixels where the renderer
/// aligns. False when it is drawn not at all (a real-size object without an
/// image).
bool drawnMatrix(ZelSceneRenderer renderer, const ZelSceneRenderer_TreeRenderState &entry, ZelShader shader, ZelMesh mesh, float *drawn)
{
	ZelSceneObject object = entry.sceneObject;
	float matrix[16];
	ZelTransform_copyMatrix4x4(entry.modelviewMatrix, matrix);
	if (entry.objectRecord.isText)
		prepareText(renderer, object, shader, matrix);
	if (ZelSceneObject_isRealSize(object) || entry.objectRecord.isText)
	{
		ZelImage image = ZelShader_getUniform_ZelImage(shader, "texture");
		if (!image)
			return false;
		realSizeMatrix(renderer, object, mesh, image, matrix, drawn);
		return true;
	}
	alignToPixels(renderer, mesh, matrix);
	ZelTransform_copyMatrix4x4(matrix, drawn);
	return true;
}

/// Draws one object; `overCleared`: nothing has been drawn yet over the
/// render's clear to transparent black. True when it reached a draw call.
bool ZelSceneRenderer_drawSceneObject(ZelSceneRenderer renderer, const ZelSceneRenderer_TreeRenderState &entry, ZelGlContext context, bool overCleared)
{
	ZelSceneObject object = entry.sceneObject;
	ZelShader shader = shaderOf(entry);
	ZelMesh mesh = ZelSceneObject_getMesh(object);
	// The matrix the object is drawn with.
	float drawn[16];
	if (!shader || !mesh || !drawnMatrix(renderer, entry, shader, mesh, drawn))
		return false;
	ZelImage image = ZelShader_getUniform_ZelImage(shader, "texture");
	ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(mesh);
	GLint positionLocation = -1;
	bool debug = ZelIsDebugEnabled();
	if (debug)
	{
		GLint normal, coordinate, color;
		if (!ZelShader_getAttributeLocations(shader, method, context, &positionLocation, &normal, &coordinate, &color))
			ZEL_LOG("Error: Couldn't fetch the 'position' attribute, needed to check data bounds.");
	}

	// Decided before the activation, which holds the shader's lock until the deactivation.
	bool withoutBlending = overCleared && mayDrawWithoutBlending(renderer, object, shader, mesh, drawn);
	GLuint vertexArray = entry.objectRecord.vertexArray;
	ZelShader copyShader = withoutBlending ? imageCopyShaderFor(renderer, shader, mesh, image, context, &vertexArray) : nullptr;
	if (copyShader)
		shader = copyShader;

	ZelGlProgram program{0, nullptr};
	if (!ZelShader_activate(shader, method, context, &program))
	{
		ZEL_LOG("Shader activation failed.");
		return false;
	}
	auto location = [&](const char *name) { return ZelGlProgram_getUniformLocation(program, name); };
	if (GLint l = location("projectionMatrix"); l != -1)
		glUniformMatrix4fv(l, 1, GL_FALSE, renderer->projectionMatrix);
	if (GLint l = location("useFisheyeProjection"); l != -1)
		glUniform1i(l, ZelSceneObject_getType(renderer->camera) == ZelSceneObjectSubType_FisheyeCamera ? 1 : 0);
	if (GLint l = location("modelviewMatrix"); l != -1)
		glUniformMatrix4fv(l, 1, GL_FALSE, drawn);
	if (GLint l = location("cameraMatrixInverse"); l != -1)
		glUniformMatrix4fv(l, 1, GL_FALSE, renderer->cameraMatrixInverse);
	if (GLint l = location("cameraPosition"); l != -1)
	{
		ZelPoint3d p = ZelSceneObject_getTranslation(renderer->camera);
		glUniform3f(l, p.x, p.y, p.z);
	}
	if (GLint l = location("aspectRatio"); l != -1)
		glUniform1f(l, (float)renderer->viewportWidth / (float)renderer->viewportHeight);
	if (GLint l = location("viewportSize"); l != -1)
		glUniform2f(l, (float)renderer->viewportWidth, (float)renderer->viewportHeight);
	if (GLint l = location("ambientColor"); l != -1)
	{
		float color[4];
		linearPremultiplied(renderer->ambientColor, color);
		glUniform4fv(l, 1, color);
	}
	if (GLint l = location("ambientBrightness"); l != -1)
		glUniform1f(l, (float)std::pow((double)renderer->ambientBrightness, 2.2));
	setLightUniforms(program, renderer->pointLights, "pointLightCount", "pointLights[", false);
	setLightUniforms(program, renderer->spotLights, "spotLightCount", "spotLights[", true);

	ZelSceneRendererGlState &state = renderer->glState;
	bool transparent = __atomic_load_n(&shader->transparent, __ATOMIC_RELAXED);
	setDepthMask(state, !transparent);
	setEnabled(state.sampleAlphaToCoverage, shader->alphaToCoverage, GL_SAMPLE_ALPHA_TO_COVERAGE);
	setEnabled(state.sampleAlphaToOne, shader->alphaToCoverage, GL_SAMPLE_ALPHA_TO_ONE);
	applyBlendMode(state, ZelSceneObject_getBlendMode(object));
	setEnabled(state.blend, !withoutBlending, GL_BLEND);

	glBindVertexArray(vertexArray);
	uint32_t vertexCount = 0, elementCount = 0;
	GLuint combinedBuffer = 0, elementBuffer = 0;
	uint64_t normalOffset = 0, coordinateOffset = 0, colorOffset = 0;
	ZelMesh_getGPUBuffers(mesh, &vertexCount, &combinedBuffer, &normalOffset, &coordinateOffset, &colorOffset, &elementCount, &elementBuffer);
	if (GLint l = location("hasTextureCoordinates"); l != -1)
		glUniform1i(l, coordinateOffset ? 1 : 0);
	if (GLint l = location("hasVertexColors"); l != -1)
		glUniform1i(l, colorOffset ? 1 : 0);
	if (GLint l = location("primitiveHalfSize"); l != -1)
		glUniform1f(l, (float)(ZelMesh_getPrimitiveSize(mesh) / 2));

	GLenum cullMode = ZelMesh_getFaceCullingGL(mesh);
	bool cull = cullMode != 0 && !transparent;
	setEnabled(state.cullFace, cull, GL_CULL_FACE);
	if (cull)
		setCullFaceMode(state, cullMode);

	// A location of -1 has nothing to check.
	if (debug && positionLocation > 0)
	{
		ZGL(context);
		ZelSceneRenderer_checkDataBounds(context, mesh, positionLocation);
	}

	GLsizei count = (GLsizei)ZelMesh_getCompleteElementCount(mesh);
	if (elementCount)
		glDrawElements(ZelMesh_getGlMode(mesh), count, GL_UNSIGNED_INT, nullptr);
	else if (vertexCount)
		glDrawArrays(ZelMesh_getGlMode(mesh), 0, count);
	glBindVertexArray(0);
	ZelShader_deactivate(shader, method, context);
	if (copyShader)
		ZelShader_setUniform_ZelImage(copyShader, "texture", nullptr);  // the image isn't kept past its draw
	return true;
}
}

extern "C" void ZelSceneRenderer_cleanupRenderLists(ZelSceneRenderer renderer)
{
	for (auto *list : {&renderer->renderListOpaque, &renderer->renderListTransparent})
	{
		for (auto &entry : *list)
			ZelShader_release(entry.objectRecord.overrideShader);
		list->clear();
	}
}

extern "C" void ZelSceneRenderer_cleanupMeshShaderItems(ZelSceneRenderer renderer)
{
	for (auto &item : renderer->meshShaderItems)
		glDeleteVertexArrays(1, &item.vertexArray);
	renderer->meshShaderItems.clear();
}

extern "C" void ZelSceneRenderer_uploadSceneObjects(ZelSceneRenderer renderer, ZelGlContext context, ZelPoint3d sortingPoint)
{
	renderer->treeHasLights = false;
	zel::scene::walkTree(renderer, renderer->rootSceneObject, [&](ZelSceneObject object, const float *modelview) {
		ZelSceneObjectSubType type = ZelSceneObject_getType(object);
		if (type == ZelSceneObjectSubType_AmbientLight || type == ZelSceneObjectSubType_PointLight || type == ZelSceneObjectSubType_Spotlight)
			renderer->treeHasLights = true;
		ZelSceneRenderer_TreeRenderState entry{object, {}, {}};
		ZelTransform_copyMatrix4x4(modelview, entry.modelviewMatrix);
		if (ZelSceneRenderer_uploadSceneObject(renderer, object, entry.objectRecord, context))
		{
			if (renderer->renderDepthBuffer && !ZelShader_isOpaque(ZelSceneObject_getShader(object)))
				renderer->renderListTransparent.push_back(entry);
			else
				renderer->renderListOpaque.push_back(entry);
		}
		else
			ZelShader_release(entry.objectRecord.overrideShader);
		return true;
	});
	if (!renderer->renderDepthBuffer)
		return;
	// Distances computed once; a NaN distance sorts as the farthest.
	auto sortByDistance = [&](std::vector<ZelSceneRenderer_TreeRenderState> &list, bool nearestFirst) {
		std::vector<std::pair<float, size_t>> keys;
		for (size_t i = 0; i < list.size(); ++i)
		{
			float d = ZelPoint3d_distance(ZelTransform_getMatrix4x4Translation(list[i].modelviewMatrix), sortingPoint);
			keys.push_back({std::isnan(d) ? INFINITY : d, i});
		}
		std::stable_sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) { return nearestFirst ? a.first < b.first : a.first > b.first; });
		std::vector<ZelSceneRenderer_TreeRenderState> sorted;
		for (auto &key : keys)
			sorted.push_back(list[key.second]);
		list.swap(sorted);
	};
	sortByDistance(renderer->renderListOpaque, true);
	sortByDistance(renderer->renderListTransparent, false);
}

namespace zel::scene
{
void adoptPendingRoot(ZelSceneRenderer renderer, ZelGlContext context)
{
	if (renderer->rootSceneObjectPendingUpdated)
	{
		if (renderer->rootSceneObjectValid)
		{
			ZelSceneRenderer_cleanupRenderLists(renderer);
			ZelSceneRenderer_cleanupMeshShaderItems(renderer);
			// Last releases here free no GL objects: image and pool releases are bookkeeping.
			ZelSceneObject_release(renderer->rootSceneObject);
			ZelList_ZelSceneObject_release(renderer->pointLights);
			ZelList_ZelSceneObject_release(renderer->spotLights);
		}
		renderer->rootSceneObject = renderer->rootSceneObjectPending;
		ZelSceneObject_retain(renderer->rootSceneObject);
		renderer->rootSceneObjectValid = true;
		ZelSceneRenderer_findCameraOrDefault(renderer);
		ZelSceneRenderer_uploadSceneObjects(renderer, context, ZelSceneObject_getTranslation(renderer->camera));
		if (renderer->treeHasLights)
			ZelSceneObject_findLights(renderer->rootSceneObject, &renderer->ambientColor, &renderer->ambientBrightness, &renderer->pointLights,
									  &renderer->spotLights);
		else
		{
			// A tree without lights (a window's layers, frame after frame) is lit by the defaults, made once.
			if (!renderer->defaultPointLights)
			{
				ZelSceneObject_findLights(nullptr, &renderer->defaultAmbientColor, &renderer->defaultAmbientBrightness, &renderer->defaultPointLights,
										  &renderer->defaultSpotLights);
				ZelList_ZelSceneObject_retain(renderer->defaultPointLights);
				ZelList_ZelSceneObject_retain(renderer->defaultSpotLights);
			}
			renderer->ambientColor = renderer->defaultAmbientColor;
			renderer->ambientBrightness = renderer->defaultAmbientBrightness;
			renderer->pointLights = renderer->defaultPointLights;
			renderer->spotLights = renderer->defaultSpotLights;
		}
		ZelList_ZelSceneObject_retain(renderer->pointLights);
		ZelList_ZelSceneObject_retain(renderer->spotLights);
		renderer->rootSceneObjectPendingUpdated = false;
	}
}
}

namespace
{
/// Where a mesh lands in the viewport: `Rectangle` for two triangles that
/// make an upright rectangle on the screen (each triangle on three of its
/// corners, the two leaving out opposite corners), `Empty` for a mesh of six
/// indices that covers no area, `Other` for anything else (another mesh, a
/// vertex behind the camera or clipped by depth).
enum class Placement
{
	Other,
	Empty,
	Rectangle
};

/// A placed mesh's extent in pixels, and whether every vertex falls on a pixel boundary.
struct PixelExtent
{
	double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
	bool onGrid = true;
};

/// Pixel positions closer than this are the same boundary.
constexpr double pixelTolerance = 1e-3;

bool near(double a, double b)
{
	return std::fabs(a - b) < pixelTolerance;
}

/// Places `mesh` drawn with `modelview` as the vertex stage does: projection x
/// inverse camera x modelview, then the viewport.
Placement placeOnPixels(ZelSceneRenderer renderer, ZelMesh mesh, const float *modelview, PixelExtent &extent,
	std::vector<std::pair<double, double>> *vertexPixels = nullptr)
{
	if (!mesh || ZelMesh_getGlMode(mesh) != GL_TRIANGLES)
		return Placement::Other;
	uint32_t vertexCount = 0, elementCount = 0;
	float *positions = nullptr, *normals, *coordinates, *colors;
	uint32_t *elements = nullptr;
	ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	uint32_t indexCount = elements ? elementCount : vertexCount;
	if (!positions || vertexCount == 0 || indexCount != 6)
		return Placement::Other;

	float view[16], mvp[16];
	ZelTransform_multiplyMatrices4x4(modelview, renderer->cameraMatrixInverse, view);
	ZelTransform_multiplyMatrices4x4(view, renderer->projectionMatrix, mvp);
	// A rectangle's few vertices are placed on the stack; a mesh of more in the renderer's scratch.
	std::pair<double, double> few[8];
	std::pair<double, double> *pixels = few;
	if (vertexCount > std::size(few))
	{
		renderer->vertexPixels.resize(vertexCount);
		pixels = renderer->vertexPixels.data();
	}
	for (uint32_t v = 0; v < vertexCount; ++v)
	{
		const float *p = positions + 3 * v;
		double clip[4];
		for (int r = 0; r < 4; ++r)
			clip[r] = (double)mvp[r] * p[0] + (double)mvp[4 + r] * p[1] + (double)mvp[8 + r] * p[2] + (double)mvp[12 + r];
		if (!(clip[3] > 0) || std::fabs(clip[2]) > clip[3])
			return Placement::Other;
		double x = (clip[0] / clip[3] + 1) / 2 * renderer->viewportWidth;
		double y = (clip[1] / clip[3] + 1) / 2 * renderer->viewportHeight;
		extent.onGrid = extent.onGrid && near(x, std::round(x)) && near(y, std::round(y));
		pixels[v] = {x, y};
		extent.minX = std::min(extent.minX, x), extent.maxX = std::max(extent.maxX, x);
		extent.minY = std::min(extent.minY, y), extent.maxY = std::max(extent.maxY, y);
	}
	if (vertexPixels)
		vertexPixels->assign(pixels, pixels + vertexCount);
	if (near(extent.minX, extent.maxX) || near(extent.minY, extent.maxY))
		return Placement::Empty;

	int leftOut[2];
	for (int t = 0; t < 2; ++t)
	{
		int cornerSum = 0, cornerSeen = 0;
		for (int k = 0; k < 3; ++k)
		{
			uint32_t index = elements ? elements[3 * t + k] : uint32_t(3 * t + k);
			if (index >= vertexCount)
				return Placement::Other;
			auto [x, y] = pixels[index];
			bool left = near(x, extent.minX), right = near(x, extent.maxX);
			bool bottom = near(y, extent.minY), top = near(y, extent.maxY);
			if ((!left && !right) || (!bottom && !top))
				return Placement::Other;
			int corner = (right ? 1 : 0) + (top ? 2 : 0);
			if (cornerSeen & (1 << corner))
				return Placement::Other;
			cornerSeen |= 1 << corner;
			cornerSum += corner;
		}
		leftOut[t] = 6 - cornerSum;
	}
	return leftOut[0] + leftOut[1] == 3 ? Placement::Rectangle : Placement::Other;
}

bool isUprightRectangle(ZelSceneRenderer renderer, ZelMesh mesh, const float *modelview)
{
	PixelExtent extent;
	return placeOnPixels(renderer, mesh, modelview, extent) == Placement::Rectangle;
}

/// With the renderer aligning to pixels, moves `modelview` so that an upright
/// rectangle's edges fall on the nearest pixel boundaries (an edge exactly
/// halfway goes away from the viewport's lower-left corner). Left as it is: any other
/// placement, a rectangle that would shrink to nothing, one not square to the
/// camera, and cameras under which a scene axis doesn't map to a screen axis
/// alone (turned or fisheye).
void alignToPixels(ZelSceneRenderer renderer, ZelMesh mesh, float *modelview)
{
	if (!renderer->alignsToPixels.load(std::memory_order_relaxed) || ZelSceneObject_getType(renderer->camera) == ZelSceneObjectSubType_FisheyeCamera)
		return;
	PixelExtent extent;
	if (placeOnPixels(renderer, mesh, modelview, extent) != Placement::Rectangle || extent.onGrid)
		return;
	// The scene to clip map (column-major): x from x and z, y from y and z, w from z alone.
	float toClip[16];
	ZelTransform_multiplyMatrices4x4(renderer->cameraMatrixInverse, renderer->projectionMatrix, toClip);
	const float *m = toClip;
	if (m[1] != 0 || m[4] != 0 || m[3] != 0 || m[7] != 0 || m[0] == 0 || m[5] == 0)
		return;
	// Every vertex at one depth, where pixels follow the scene by a scale and an offset per axis.
	uint32_t vertexCount = 0, elementCount = 0;
	float *positions = nullptr, *normals, *coordinates, *colors;
	uint32_t *elements = nullptr;
	ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	double depth = 0;
	for (uint32_t v = 0; v < vertexCount; ++v)
	{
		const float *p = positions + 3 * v;
		double z = (double)modelview[2] * p[0] + (double)modelview[6] * p[1] + (double)modelview[10] * p[2] + (double)modelview[14];
		if (v == 0)
			depth = z;
		else if (std::fabs(z - depth) > 1e-6 * std::max(1., std::fabs(depth)))
			return;
	}
	double w = (double)m[11] * depth + m[15];
	if (!(w > 0))
		return;
	// Per axis, pixel = scale · scene + offset; the edges move by pixel' = s · pixel + t.
	double moved[2][2];  // [axis][scene scale, scene offset]
	const double sizes[2] = {(double)renderer->viewportWidth, (double)renderer->viewportHeight};
	const double lows[2] = {extent.minX, extent.minY}, highs[2] = {extent.maxX, extent.maxY};
	for (int axis = 0; axis < 2; ++axis)
	{
		double scale = m[axis * 5] / w * sizes[axis] / 2;
		double offset = (((double)m[8 + axis] * depth + m[12 + axis]) / w + 1) * sizes[axis] / 2;
		double low = std::round(lows[axis]), high = std::round(highs[axis]);
		if (low == high)
			return;
		double s = (high - low) / (highs[axis] - lows[axis]);
		double t = low - s * lows[axis];
		moved[axis][0] = s;
		moved[axis][1] = (t + (s - 1) * offset) / scale;
	}
	float correction[16] = {};
	correction[0] = (float)moved[0][0];
	correction[5] = (float)moved[1][0];
	correction[10] = 1;
	correction[15] = 1;
	correction[12] = (float)moved[0][1];
	correction[13] = (float)moved[1][1];
	ZelTransform_multiplyMatrices4x4(modelview, correction, modelview);
}

/// Whether the entry's object, as it is drawn, covers whole pixels only: a
/// rectangle of two triangles whose corners fall on pixel boundaries, upright
/// on the screen. Such a rectangle covers every sample of a pixel or none, so
/// multisampling changes none of its pixels.
bool coversWholePixels(ZelSceneRenderer renderer, const ZelSceneRenderer_TreeRenderState &entry)
{
	ZelShader shader = shaderOf(entry);
	if (!shader || shader->alphaToCoverage)
		return false;
	ZelMesh mesh = ZelSceneObject_getMesh(entry.sceneObject);
	if (!mesh || ZelMesh_getGlMode(mesh) != GL_TRIANGLES)
		return false;
	float modelview[16];
	if (!drawnMatrix(renderer, entry, shader, mesh, modelview))
		return true;  // drawn not at all
	PixelExtent extent;
	Placement placement = placeOnPixels(renderer, mesh, modelview, extent);
	return placement != Placement::Other && extent.onGrid;
}
}

namespace zel::scene
{
bool needsMultisampling(ZelSceneRenderer renderer)
{
	if (ZelSceneObject_getType(renderer->camera) == ZelSceneObjectSubType_FisheyeCamera)
		return true;
	ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
	for (const auto *list : {&renderer->renderListOpaque, &renderer->renderListTransparent})
		for (const auto &entry : *list)
			if (!coversWholePixels(renderer, entry))
				return true;
	return false;
}
}

namespace zel::scene
{
bool placeRectangle(ZelSceneRenderer renderer, ZelMesh mesh, const float *modelview, double extent[4], bool *empty,
	std::vector<std::pair<double, double>> *vertexPixels)
{
	PixelExtent placed;
	Placement placement = placeOnPixels(renderer, mesh, modelview, placed, vertexPixels);
	*empty = placement == Placement::Empty;
	extent[0] = placed.minX, extent[1] = placed.minY, extent[2] = placed.maxX, extent[3] = placed.maxY;
	return placement == Placement::Rectangle;
}

void alignRectangleToPixels(ZelSceneRenderer renderer, ZelMesh mesh, float *modelview)
{
	alignToPixels(renderer, mesh, modelview);
}

bool drawnPixelBox(ZelSceneRenderer renderer, const ZelSceneRenderer_TreeRenderState &entry, int32_t box[4])
{
	box[0] = box[1] = box[2] = box[3] = 0;
	ZelShader shader = shaderOf(entry);
	ZelMesh mesh = ZelSceneObject_getMesh(entry.sceneObject);
	if (!shader || !mesh)
		return true;  // drawn not at all
	if (ZelMesh_getGlMode(mesh) != GL_TRIANGLES || !zel::image::drawsWithinItsTriangles(shader))
		return false;
	float drawn[16];
	if (!drawnMatrix(renderer, entry, shader, mesh, drawn))
		return true;
	uint32_t vertexCount = 0, elementCount = 0;
	float *positions = nullptr, *normals, *coordinates, *colors;
	uint32_t *elements = nullptr;
	ZelMesh_getCPUBuffers(mesh, &vertexCount, &positions, &normals, &coordinates, &colors, &elementCount, &elements);
	if (!positions || !vertexCount)
		return true;
	float view[16], mvp[16];
	ZelTransform_multiplyMatrices4x4(drawn, renderer->cameraMatrixInverse, view);
	ZelTransform_multiplyMatrices4x4(view, renderer->projectionMatrix, mvp);
	double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
	for (uint32_t v = 0; v < vertexCount; ++v)
	{
		const float *p = positions + 3 * v;
		double clip[4];
		for (int r = 0; r < 4; ++r)
			clip[r] = (double)mvp[r] * p[0] + (double)mvp[4 + r] * p[1] + (double)mvp[8 + r] * p[2] + (double)mvp[12 + r];
		if (!(clip[3] > 0))
			return false;
		double x = (clip[0] / clip[3] + 1) / 2 * renderer->viewportWidth;
		double y = (clip[1] / clip[3] + 1) / 2 * renderer->viewportHeight;
		if (!std::isfinite(x) || !std::isfinite(y))
			return false;
		minX = std::min(minX, x), maxX = std::max(maxX, x);
		minY = std::min(minY, y), maxY = std::max(maxY, y);
	}
	auto clamped = [](double v, uint32_t limit) { return (int32_t)std::clamp(v, 0., (double)limit); };
	int32_t x0 = clamped(std::floor(minX) - 1, renderer->viewportWidth), x1 = clamped(std::ceil(maxX) + 1, renderer->viewportWidth);
	int32_t y0 = clamped(std::floor(minY) - 1, renderer->viewportHeight), y1 = clamped(std::ceil(maxY) + 1, renderer->viewportHeight);
	if (x0 < x1 && y0 < y1)
		box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
	return true;
}

/// Draws the entries of `list` in order; gives whether nothing has been drawn over the clear yet.
bool ZelSceneRenderer_drawSceneObjects(ZelSceneRenderer renderer, ZelGlContext context, const std::vector<ZelSceneRenderer_TreeRenderState> &list,
	bool overCleared)
{
	for (const auto &entry : list)
		if (ZelSceneRenderer_drawSceneObject(renderer, entry, context, overCleared))
			overCleared = false;
	return overCleared;
}

void drawFrame(ZelSceneRenderer renderer, ZelGlContext context, bool overCleared)
{
	if (!renderer->rootSceneObjectPendingValid && !renderer->rootSceneObjectValid)
		return;
	zel::scene::adoptPendingRoot(renderer, context);
	renderer->glState = drawStartState;
	ZelSceneRenderer_regenerateProjectionMatrixInternal(renderer);
	overCleared = ZelSceneRenderer_drawSceneObjects(renderer, context, renderer->renderListOpaque, overCleared);
	ZelSceneRenderer_drawSceneObjects(renderer, context, renderer->renderListTransparent, overCleared);
	restoreDrawStartState(renderer->glState);
	glFlush();
	if (ZelIsDebugEnabled())
	{
		int32_t id = ZelGlContext_getRendererId();
		if (id != renderer->lastRendererID)
		{
			ZEL_LOG("OpenGL context %p's renderer changed to %s", (void *)context, ZelGlContext_getRendererText());
			renderer->lastRendererID = id;
		}
	}
}
}

extern "C" void ZelSceneRenderer_draw(ZelSceneRenderer renderer, ZelGlContext context)
{
	zel::scene::drawFrame(renderer, context, false);
}
