/*
 * Renders one mesh with one shader into a texture-backed framebuffer and hands the pixels back as
 * bytes, so that tests can check what a shader draws. render() does all its GL work inside one
 * ZelGlContext_perform call: it builds and clears the target, activates the shader, sets the
 * uniforms the program has, draws, resolves multisampling and reads back. RenderOptions varies the
 * target and lets the caller step in before the draw, and Pixels receives the result. The holders
 * keep a shader or an image referenced for a scope. The GL objects that render() creates are
 * deleted before it returns.
 */
#pragma once
// Draws a mesh with a shader into an off-screen framebuffer and reads the
// pixels back, the way the renderers do: attribute locations, activation,
// the caller's uniforms, the draw, deactivation.

#include "ZelShader.h"
#include "ZelShaderBuiltins.h"

#include <cstring>
#include <functional>
#include <vector>

namespace shadertest
{
/// Holds one reference for the scope.
struct Held
{
	ZelShader shader;
	explicit Held(ZelShader s) : shader(s) { ZelShader_retain(shader); }
	~Held() { ZelShader_release(shader); }
};

struct HeldImage
{
	ZelImage image;
	explicit HeldImage(ZelImage i) : image(i) { ZelImage_retain(image); }
	~HeldImage() { ZelImage_release(image); }
};

struct Pixels
{
	int width = 0, height = 0;
	std::vector<unsigned char> rgba;  ///< rows bottom first
	// Four bytes per pixel, with y = 0 as the bottom row: in a frame 64 wide, (3, 2) starts at
	// byte (2 * 64 + 3) * 4 = 524. Nothing checks the range, so x and y must lie inside the frame.
	const unsigned char *at(int x, int y) const { return rgba.data() + (y * width + x) * 4; }
	unsigned char alpha(int x, int y) const { return at(x, y)[3]; }
};

struct RenderOptions
{
	int samples = 0;                   ///< >0: draw into a multisampled framebuffer, then resolve
	float clear[4] = {0, 0, 0, 0};     ///< cleared colour before the draw
	bool clearHalves = false;          ///< left half red, right half green instead of `clear`
	// Any negative value leaves the frame without a depth buffer.
	float clearDepth = -1;             ///< >= 0: the frame has a depth buffer cleared to this depth
	float scale = 2;                   ///< model scale: 2 makes the unit quad fill the frame
	// Called after render() has set its own matrix and size uniforms, so it can replace them, but
	// before the mesh's vertex array is bound.
	std::function<void(ZelGlContext, ZelGlProgram)> whileActive;  ///< runs between activation and the draw
};

// Scales x and y only, so depth is the same at any scale: a scale of 2 gives the diagonal 2, 2, 1,
// 1, and 1 gives the true identity.
inline void identity(float *m, float scale)
{
	memset(m, 0, 16 * sizeof(float));
	m[0] = m[5] = scale;
	m[10] = m[15] = 1;
}

/// Renders `mesh` with `shader` into a width x height frame; false when the shader didn't activate.
inline bool render(ZelShader shader, ZelMesh mesh, int width, int height, Pixels &out, const RenderOptions &options = RenderOptions())
{
	// Set only once the draw has been issued. When the shader doesn't activate, `out` is still
	// filled, with the cleared frame.
	bool drawn = false;
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint colorTexture = 0, framebuffer = 0, multisampleFramebuffer = 0, multisampleColor = 0, depth = 0;
		glGenTextures(1, &colorTexture);
		glBindTexture(GL_TEXTURE_2D, colorTexture);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		glBindTexture(GL_TEXTURE_2D, 0);
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
		// Leaves the multisampled framebuffer bound, so the clears and the draw below go there and
		// the texture is filled only by the resolve.
		if (options.samples > 0)
		{
			glGenRenderbuffers(1, &multisampleColor);
			glBindRenderbuffer(GL_RENDERBUFFER, multisampleColor);
			glRenderbufferStorageMultisample(GL_RENDERBUFFER, options.samples, GL_RGBA8, width, height);
			glGenFramebuffers(1, &multisampleFramebuffer);
			glBindFramebuffer(GL_FRAMEBUFFER, multisampleFramebuffer);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, multisampleColor);
		}
		if (options.clearDepth >= 0)
		{
			glGenRenderbuffers(1, &depth);
			glBindRenderbuffer(GL_RENDERBUFFER, depth);
			glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
			glClearDepth(options.clearDepth);
			glClear(GL_DEPTH_BUFFER_BIT);
			// The clear depth is context state that would outlast this call, so it goes back to
			// GL's default of 1. The clear colour is reset below for the same reason.
			glClearDepth(1);
		}
		glViewport(0, 0, width, height);
		if (options.clearHalves)
		{
			// glClear ignores the viewport but obeys the scissor box, hence the scissor test. The
			// right half takes what the division leaves, so no column is missed: a width of 5
			// splits into 2 and 3.
			glEnable(GL_SCISSOR_TEST);
			glScissor(0, 0, width / 2, height);
			glClearColor(1, 0, 0, 1);
			glClear(GL_COLOR_BUFFER_BIT);
			glScissor(width / 2, 0, width - width / 2, height);
			glClearColor(0, 1, 0, 1);
			glClear(GL_COLOR_BUFFER_BIT);
			glDisable(GL_SCISSOR_TEST);
		}
		else
		{
			glClearColor(options.clear[0], options.clear[1], options.clear[2], options.clear[3]);
			glClear(GL_COLOR_BUFFER_BIT);
		}
		glClearColor(0, 0, 0, 0);

		ZelMesh_ElementAssemblyMethod method = ZelMesh_getElementAssemblyMethod(mesh);
		GLint position = -1, normal = -1, coordinate = -1, color = -1;
		ZelGlProgram program{0, nullptr};
		// Activation is tried only when the attribute locations were found, and the matching
		// deactivation sits inside this branch.
		if (ZelShader_getAttributeLocations(shader, method, context, &position, &normal, &coordinate, &color)
			&& ZelShader_activate(shader, method, context, &program))
		{
			float matrix[16];
			identity(matrix, 1);
			// With both of these as identity, the model matrix alone places the mesh in the frame.
			// A location of -1 means the program has no such active uniform, here and below, and
			// it is skipped.
			for (const char *name : {"projectionMatrix", "cameraMatrixInverse"})
				if (GLint location = ZelGlProgram_getUniformLocation(program, name); location != -1)
					glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
			identity(matrix, options.scale);
			if (GLint location = ZelGlProgram_getUniformLocation(program, "modelviewMatrix"); location != -1)
				glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
			if (GLint location = ZelGlProgram_getUniformLocation(program, "primitiveHalfSize"); location != -1)
				glUniform1f(location, (float)ZelMesh_getPrimitiveSize(mesh) / 2);
			if (GLint location = ZelGlProgram_getUniformLocation(program, "viewportSize"); location != -1)
				glUniform2f(location, (float)width, (float)height);
			if (GLint location = ZelGlProgram_getUniformLocation(program, "aspectRatio"); location != -1)
				glUniform1f(location, (float)width / (float)height);
			if (options.whileActive)
				options.whileActive(context, program);

			uint32_t vertexCount = 0, elementCount = 0;
			GLuint buffer = 0, elementBuffer = 0;
			uint64_t normalOffset = 0, coordinateOffset = 0, colorOffset = 0;
			// Positions start at offset 0 of the vertex buffer, so an offset of 0 for normals,
			// coordinates or colours can stand for "not present".
			ZelMesh_getGPUBuffers(mesh, &vertexCount, &buffer, &normalOffset, &coordinateOffset, &colorOffset, &elementCount, &elementBuffer);
			if (GLint location = ZelGlProgram_getUniformLocation(program, "hasVertexColors"); location != -1)
				glUniform1i(location, colorOffset ? 1 : 0);
			GLuint vertexArray = 0;
			glGenVertexArrays(1, &vertexArray);
			glBindVertexArray(vertexArray);
			glBindBuffer(GL_ARRAY_BUFFER, buffer);
			// A stride of 0 means tightly packed values. glVertexAttribPointer records the buffer
			// bound to GL_ARRAY_BUFFER at that moment, so the bind above has to come first. An
			// attribute that the shader or the mesh lacks stays disabled.
			auto point = [](GLint location, int size, uint64_t offset, bool present) {
				if (location == -1 || !present)
					return;
				glEnableVertexAttribArray((GLuint)location);
				glVertexAttribPointer((GLuint)location, size, GL_FLOAT, GL_FALSE, 0, (const void *)(uintptr_t)offset);
			};
			point(position, 3, 0, true);
			point(normal, 3, normalOffset, normalOffset != 0);
			point(coordinate, 2, coordinateOffset, coordinateOffset != 0);
			point(color, 4, colorOffset, colorOffset != 0);
			GLsizei count = (GLsizei)ZelMesh_getCompleteElementCount(mesh);
			if (elementCount)
			{
				// The element buffer binding belongs to the bound vertex array, so it is made
				// after that array is bound. The null pointer in the draw call is then a byte
				// offset of 0 into this buffer.
				glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
				glDrawElements(ZelMesh_getGlMode(mesh), count, GL_UNSIGNED_INT, nullptr);
			}
			else
				glDrawArrays(ZelMesh_getGlMode(mesh), 0, count);
			glBindVertexArray(0);
			glDeleteVertexArrays(1, &vertexArray);
			glBindBuffer(GL_ARRAY_BUFFER, 0);
			ZelShader_deactivate(shader, method, context);
			drawn = true;
		}
		// glReadPixels can't read a multisampled framebuffer, so the blit first resolves the
		// samples into the texture. This happens even when nothing was drawn, so the cleared
		// background comes back too.
		if (multisampleFramebuffer)
		{
			glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampleFramebuffer);
			glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
			glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		}
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		out.width = width;
		out.height = height;
		// RGBA rows are a multiple of four bytes at any width, which fits GL's default pack
		// alignment without padding.
		out.rgba.assign((size_t)width * height * 4, 0);
		glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteFramebuffers(1, &framebuffer);
		if (multisampleFramebuffer)
		{
			glDeleteFramebuffers(1, &multisampleFramebuffer);
			glDeleteRenderbuffers(1, &multisampleColor);
		}
		glDeleteTextures(1, &colorTexture);
		if (depth)
			glDeleteRenderbuffers(1, &depth);
		glFinish();
	});
	return drawn;
}
}
