// The scene renderer's outputs: renders into new images (with an optional
// depth image) and into pooled surfaces, with multisampling and its resolve.

#include "internal/ZelSceneRendererInternal.h"

#include "ZelGlFormat.h"
#include "ZelGlPool.h"

#include "ZelModuleLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
bool force2DDepth = true;
std::once_flag force2DDepthDecided;

/// Decided once per process: the preference QOBA_FORCE_2D_DEPTH (an integer)
/// when set, else false only for the two GPUs that need the colour target.
void decideForce2DDepth(void)
{
	std::call_once(force2DDepthDecided, [] {
		const char *preference = getenv("QOBA_FORCE_2D_DEPTH");
		char *end = nullptr;
		long value = preference ? strtol(preference, &end, 10) : 0;
		if (preference && *preference && end && !*end)
			force2DDepth = value != 0;
		else
		{
			const char *renderer = ZelGlContext_getRendererText();
			force2DDepth = strcmp(renderer, "NVIDIA GeForce GT 650M OpenGL Engine") != 0 && strcmp(renderer, "NVIDIA GeForce 9400M OpenGL Engine") != 0;
		}
		ZEL_LOG("force2DDepth = %d", force2DDepth ? 1 : 0);
	});
}

/// A sized colour format for multisampled storage (the pool's textures may be unsized).
GLenum renderbufferFormat(GLenum internalFormat)
{
	return internalFormat == GL_RGBA ? GL_RGBA8 : internalFormat;
}

bool fitsMemory(ZelSceneRenderer renderer, ZelGlContext context, GLenum internalFormat, int32_t samples, bool withDepth)
{
	uint64_t w = renderer->viewportWidth, h = renderer->viewportHeight;
	unsigned bytesPerPixel = ZelGlTexture_getBytesPerPixel(internalFormat, GL_BGRA);
	uint64_t required = w * h * bytesPerPixel;
	if (withDepth)
		required += w * h * ZelGlTexture_getBytesPerPixel(GL_DEPTH_COMPONENT, GL_DEPTH_COMPONENT);
	float factor = strcmp(ZelGlContext_getRendererText(), "Intel HD Graphics 3000") == 0 ? 2.5f : 1.0f;
	if (samples != 0)
		required = required + (uint64_t)(factor * (float)(required * (uint64_t)samples));
	uint64_t limit = ZelGlTexture_getMaximumTextureBytes(context);
	if (limit > 0 && required > limit)
	{
		ZEL_LOG("Not enough graphics memory for a %dx%d (%d bytes/pixel * %d sample) render%s.  Requires %lu MB, have %lu MB.", (int)w, (int)h,
				(int)bytesPerPixel, samples ? samples : 1, withDepth ? " with depth buffer" : "", (unsigned long)(required >> 20),
				(unsigned long)(limit >> 20));
		return false;
	}
	return true;
}

/// Gives `renderbuffer` storage of `wanted`, unless it already has it: each
/// storage call is a new allocation (fresh memory on a software renderer),
/// so a window rendering at one size every frame keeps its buffer. Storage
/// the GL refuses leaves the record empty, to be tried again.
void specifyStorage(ZelSceneRenderer renderer, GLuint renderbuffer, ZelSceneRenderer_MultisampleStorage &storage, const ZelSceneRenderer_MultisampleStorage &wanted)
{
	if (storage == wanted)
		return;
	glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
	while (glGetError() != GL_NO_ERROR) {}
	glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted.samples, wanted.internalFormat, (GLsizei)wanted.width, (GLsizei)wanted.height);
	storage = glGetError() == GL_NO_ERROR ? wanted : ZelSceneRenderer_MultisampleStorage{};
	glBindRenderbuffer(GL_RENDERBUFFER, 0);
	++renderer->multisampleStorageCount;
}

void attachColor(GLenum framebufferTarget, GLenum target, GLuint texture)
{
	glFramebufferTexture2D(framebufferTarget, GL_COLOR_ATTACHMENT0, target, texture, 0);
}

void attachDepth(GLenum framebufferTarget, GLenum colorTarget, GLuint texture)
{
	glFramebufferTexture2D(framebufferTarget, GL_DEPTH_ATTACHMENT, force2DDepth ? GL_TEXTURE_2D : colorTarget, texture, 0);
}
}

extern "C" bool ZelSceneRenderer_renderInternal(ZelSceneRenderer renderer, ZelGlContext context, GLuint *outputTexture, GLenum target,
												GLenum internalFormat, int32_t multisample, GLuint *outputDepthTexture, bool invertDepthImage)
{
	decideForce2DDepth();
	uint32_t w = renderer->viewportWidth, h = renderer->viewportHeight;
	if (!w || !h || w > UINT16_MAX || h > UINT16_MAX)
		return false;
	bool withDepth = outputDepthTexture != nullptr;
	int32_t samples = std::min(multisample, ZelGlContext_getMaximumSupportedMultisampling(context));
	// A colour render draws on the renderer's canvas, when that pays, only
	// where it differs from the render the canvas holds, and the output is
	// copied from the canvas (ZelSceneRendererDamage.cc).
	zel::scene::Damage damage;
	GLuint canvas = 0;
	ZelSceneRenderer_MultisampleStorage canvasStorage;
	if (!withDepth)
	{
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		renderer->renderDepthBuffer = false;
		zel::scene::adoptPendingRoot(renderer, context);
		// Multisampling costs several times the fill and a resolve: skipped
		// when it would change no pixel.
		if (samples > 1 && !zel::scene::needsMultisampling(renderer))
			samples = 0;
		canvasStorage = {renderbufferFormat(internalFormat), samples > 1 ? samples : 0, w, h};
		damage = zel::scene::findDamage(renderer, canvasStorage);
		if (zel::scene::drawsOnCanvas(renderer, damage, samples > 1))
			canvas = zel::scene::canvasTexture(renderer, context, internalFormat, w, h);
		if (!canvas)
			damage = {};
	}
	renderer->lastSampleCount = samples > 1 ? samples : 0;
	if (!fitsMemory(renderer, context, internalFormat, samples, withDepth))
		return false;
	bool multisampled = samples > 1;

	// Textures: a colour texture taken here goes back when the render fails.
	bool tookColor = false;
	if (!*outputTexture)
	{
		*outputTexture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, (uint16_t)w, (uint16_t)h, GL_BGRA, nullptr);
		tookColor = *outputTexture != 0;
	}
	GLuint depthTexture = 0;
	if (withDepth)
		depthTexture = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, ZelSceneRenderer_depthInternalFormat, (uint16_t)w,
											(uint16_t)h, GL_DEPTH_COMPONENT, nullptr);
	auto giveBack = [&] {
		if (tookColor)
		{
			ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, (uint16_t)w, (uint16_t)h, *outputTexture);
			*outputTexture = 0;
		}
		if (depthTexture)
			ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, ZelSceneRenderer_depthInternalFormat, (uint16_t)w, (uint16_t)h,
									depthTexture);
		if (outputDepthTexture)
			*outputDepthTexture = 0;
	};
	auto forgetCanvas = [&] {
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		zel::scene::forgetDrawn(renderer);
	};
	if (!*outputTexture || (withDepth && !depthTexture))
	{
		giveBack();
		if (canvas && multisampled)
			forgetCanvas();  // the multisampled buffer may differ from the canvas now
		return false;
	}
	while (glGetError() != GL_NO_ERROR)
		;  // earlier errors are not this render's

	glBindFramebuffer(GL_FRAMEBUFFER, renderer->outputFramebuffer);
	if (multisampled)
	{
		specifyStorage(renderer, renderer->multisampleColorRenderbuffer, renderer->multisampleColorStorage, {renderbufferFormat(internalFormat), samples, w, h});
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer->multisampleColorRenderbuffer);
		if (withDepth)
		{
			specifyStorage(renderer, renderer->multisampleDepthRenderbuffer, renderer->multisampleDepthStorage, {ZelSceneRenderer_depthInternalFormat, samples, w, h});
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderer->multisampleDepthRenderbuffer);
		}
	}
	else
	{
		attachColor(GL_FRAMEBUFFER, canvas ? GL_TEXTURE_2D : target, canvas ? canvas : *outputTexture);
		if (withDepth)
			attachDepth(GL_FRAMEBUFFER, target, depthTexture);
	}
	auto detach = [&](GLenum framebufferTarget) {
		glFramebufferTexture2D(framebufferTarget, GL_COLOR_ATTACHMENT0, target, 0, 0);
		if (withDepth)
			glFramebufferTexture2D(framebufferTarget, GL_DEPTH_ATTACHMENT, force2DDepth ? GL_TEXTURE_2D : target, 0, 0);
	};
	bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	if (!complete)
		ZEL_LOG("Error: The render's framebuffer is incomplete.");

	bool drawn = complete;
	if (complete)
	{
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		renderer->renderDepthBuffer = withDepth;
		renderer->targetHas8BitChannels = internalFormat == GL_RGBA || internalFormat == GL_RGBA8 || internalFormat == GL_RGB || internalFormat == GL_RGB8;
		if (canvas && renderer->rootSceneObjectPendingUpdated)
		{
			// A root set since the canvas was chosen: compared again, as it is drawn.
			zel::scene::adoptPendingRoot(renderer, context);
			damage = zel::scene::findDamage(renderer, canvasStorage);
		}
		if (invertDepthImage)
		{
			glClearDepth(0.0);
			glDepthRange(1.0, 0.0);
			glDepthFunc(GL_GREATER);
		}
		else
		{
			glClearDepth(1.0);
			glDepthRange(0.0, 1.0);
			glDepthFunc(GL_LESS);
		}
		glViewport(0, 0, (GLsizei)w, (GLsizei)h);
		int32_t box[4] = {0, 0, (int32_t)w, (int32_t)h};
		if (!damage.whole)
			std::copy(damage.box, damage.box + 4, box);
		bool drawsAny = box[0] < box[2] && box[1] < box[3];
		renderer->lastRedrawnPixels = drawsAny ? uint64_t(box[2] - box[0]) * uint64_t(box[3] - box[1]) : 0;
		if (!damage.whole)
		{
			glEnable(GL_SCISSOR_TEST);
			glScissor(box[0], box[1], box[2] - box[0], box[3] - box[1]);
		}
		glClearColor(0, 0, 0, 0);
		if (drawsAny)
		{
			glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
			zel::scene::drawFrame(renderer, context, true);
		}
		if (!damage.whole)
			glDisable(GL_SCISSOR_TEST);
		renderer->targetHas8BitChannels = false;
		if (canvas)
		{
			// Multisampled: what was drawn resolved onto the canvas. Then all
			// of the canvas copied into the output (the pool gives textures of
			// one format the same storage).
			if (multisampled)
			{
				glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer->resolveFramebuffer);
				attachColor(GL_DRAW_FRAMEBUFFER, GL_TEXTURE_2D, canvas);
				glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer->outputFramebuffer);
				glReadBuffer(GL_COLOR_ATTACHMENT0);
				glDrawBuffer(GL_COLOR_ATTACHMENT0);
				if (drawsAny)
					glBlitFramebuffer(box[0], box[1], box[2], box[3], box[0], box[1], box[2], box[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
				glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
			}
			glCopyImageSubData(canvas, GL_TEXTURE_2D, 0, 0, 0, 0, *outputTexture, target, 0, 0, 0, 0, (GLsizei)w, (GLsizei)h, 1);
			GLenum error = glGetError();
			if (error != GL_NO_ERROR)
			{
				ZEL_LOG("Error: The render's copy from its canvas failed (%s).", ZelGlContext_glErrorText(error));
				zel::scene::forgetDrawn(renderer);
				drawn = false;
			}
			else
				zel::scene::rememberDrawn(renderer, canvasStorage);
		}
		else if (multisampled)
		{
			zel::scene::forgetDrawn(renderer);  // the multisampled buffer no longer holds what the canvas does
			glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderer->resolveFramebuffer);
			attachColor(GL_DRAW_FRAMEBUFFER, target, *outputTexture);
			if (withDepth)
				attachDepth(GL_DRAW_FRAMEBUFFER, target, depthTexture);
			glBindFramebuffer(GL_READ_FRAMEBUFFER, renderer->outputFramebuffer);
			glReadBuffer(GL_COLOR_ATTACHMENT0);
			glDrawBuffer(GL_COLOR_ATTACHMENT0);
			glBlitFramebuffer(0, 0, (GLint)w, (GLint)h, 0, 0, (GLint)w, (GLint)h, GL_COLOR_BUFFER_BIT | (withDepth ? GL_DEPTH_BUFFER_BIT : 0), GL_NEAREST);
			GLenum error = glGetError();
			if (error != GL_NO_ERROR)
			{
				ZEL_LOG("Error: The multisample resolve failed (%s).", ZelGlContext_glErrorText(error));
				drawn = false;
			}
			detach(GL_DRAW_FRAMEBUFFER);
		}
		// The context's defaults again: depth 1 cleared, the whole range, the nearer fragment wins.
		glClearDepth(1.0);
		glDepthRange(0.0, 1.0);
		glDepthFunc(GL_LESS);
		glFlush();
	}
	else if (canvas && multisampled)
		forgetCanvas();
	glBindFramebuffer(GL_FRAMEBUFFER, renderer->outputFramebuffer);
	if (multisampled)
	{
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
		if (withDepth)
			glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
	}
	else
		detach(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	if (!drawn)
	{
		giveBack();
		return false;
	}
	if (outputDepthTexture)
		*outputDepthTexture = depthTexture;
	return true;
}

namespace
{
/// Makes the textures of the deferred images of a root set since the last
/// render, before the render takes the GL: a picture's rows are then made
/// outside the GL's turn. (An adopted root's images got theirs when it was drawn.)
void makeImageTextures(ZelSceneRenderer renderer)
{
	ZelSceneObject root = nullptr;
	{
		std::lock_guard<std::mutex> lock(renderer->scenegraphSemaphore);
		if (!renderer->rootSceneObjectPendingUpdated)
			return;
		root = renderer->rootSceneObjectPending;
		ZelSceneObject_retain(root);
	}
	std::vector<ZelSceneObject> &stack = renderer->textureWalk;
	stack.assign(1, root);
	while (!stack.empty())
	{
		ZelSceneObject object = stack.back();
		stack.pop_back();
		if (!object)
			continue;
		ZelShader_makeImageTextures(ZelSceneObject_getShader(object));
		ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(object);
		for (uint64_t i = ZelListGetCount_ZelSceneObject(children); i >= 1; --i)
			stack.push_back(ZelListGetValue_ZelSceneObject(children, i));
	}
	ZelSceneObject_release(root);
}
}

extern "C" void ZelSceneRenderer_renderToImage(ZelSceneRenderer renderer, ZelImage *image, ZelImageColorDepth imageColorDepth, int32_t multisample,
											   ZelImage *depthImage, bool invertDepthImage)
{
	*image = nullptr;
	if (depthImage)
		*depthImage = nullptr;
	makeImageTextures(renderer);
	GLenum internalFormat = ZelImageColorDepth_getGlInternalFormat(GL_BGRA, imageColorDepth);
	ZelGlContext_perform([&](ZelGlContext context) {
		GLuint colorTexture = 0, depthTexture = 0;
		if (!ZelSceneRenderer_renderInternal(renderer, context, &colorTexture, GL_TEXTURE_2D, internalFormat, multisample,
											 depthImage ? &depthTexture : nullptr, invertDepthImage))
			return;
		*image = ZelImage_make(colorTexture, internalFormat, renderer->viewportWidth, renderer->viewportHeight);
		if (depthImage)
			*depthImage = ZelImage_make(depthTexture, ZelSceneRenderer_depthInternalFormat, renderer->viewportWidth, renderer->viewportHeight);
	});
}

extern "C" ZelIoSurfacePoolHandle ZelSceneRenderer_renderToIOSurface(ZelSceneRenderer renderer, ZelImageColorDepth imageColorDepth, int32_t multisample,
																	 bool includeDepth)
{
	makeImageTextures(renderer);
	// The block sees the render through one reference: a block of that size is not allocated.
	struct Render
	{
		ZelSceneRenderer renderer;
		GLenum internalFormat;
		int32_t multisample;
		bool includeDepth;
		ZelIoSurfacePoolHandle surface;
	} render{renderer, ZelImageColorDepth_getGlInternalFormat(GL_BGRA, imageColorDepth), multisample, includeDepth, nullptr};
	ZelGlContext_perform([&render](ZelGlContext context) {
		uint32_t w = render.renderer->viewportWidth, h = render.renderer->viewportHeight;
		if (!w || !h || w > UINT16_MAX || h > UINT16_MAX)
			return;
		GLuint texture = 0;
		ZelIoSurfacePoolHandle surface = ZelIoSurfacePool_use(context, (uint16_t)w, (uint16_t)h, &texture);
		if (!surface)
			return;
		GLuint depthTexture = 0;
		if (!ZelSceneRenderer_renderInternal(render.renderer, context, &texture, ZelIoSurfacePool_textureTarget, render.internalFormat,
											 render.multisample, render.includeDepth ? &depthTexture : nullptr, false))
		{
			ZelIoSurfacePool_disuse(surface, false);
			return;
		}
		// The depth buffer served this render only: back to the pool through an image.
		if (depthTexture)
		{
			ZelImage depth = ZelImage_make(depthTexture, ZelSceneRenderer_depthInternalFormat, w, h);
			ZelImage_retain(depth);
			ZelImage_release(depth);
		}
		ZelIoSurfacePool_fence(surface);
		render.surface = surface;
	});
	return render.surface;
}

extern "C" int32_t ZelSceneRenderer_getLastSampleCount(ZelSceneRenderer renderer)
{
	return renderer->lastSampleCount.load();
}

extern "C" uint64_t ZelSceneRenderer_getMultisampleStorageCount(ZelSceneRenderer renderer)
{
	return renderer->multisampleStorageCount.load();
}

extern "C" uint64_t ZelSceneRenderer_getImageCopyDrawCount(ZelSceneRenderer renderer)
{
	return renderer->imageCopyDrawCount.load();
}

extern "C" uint64_t ZelSceneRenderer_getLastRedrawnPixels(ZelSceneRenderer renderer)
{
	return renderer->lastRedrawnPixels.load();
}
