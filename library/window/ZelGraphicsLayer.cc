#include "ZelGraphicsLayer.h"

#include "ZelDispatch.h"
#include "ZelGlContext.h"
#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelLog.h"
#include "ZelRuntimeEventLoop.h"
#include "ZelTypeConvention.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#define LAYER_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGraphicsLayer", __LINE__, __func__, __VA_ARGS__)

namespace
{
constexpr double redrawThrottleSeconds = 0.4;

// Two triangles over the whole viewport: the surface is drawn into a viewport
// of its own size, texel for pixel. An upright rectangle that only copies its
// texture is what a software renderer copies fastest.
const float quad[12] = {-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1};
const char *vertexShaderSource = "#version 120\nattribute vec2 position; varying vec2 coordinate; void main() { coordinate = position * .5 + .5; gl_Position = vec4(position, 0., 1.); }";
// Into a window without alpha the texels go as they are.
const char *copyFragmentSource = "#version 120\nuniform sampler2D t; varying vec2 coordinate; void main() { gl_FragColor = texture2D(t, coordinate); }";
// Into one with alpha, alpha is forced to 1 so that the window never shows
// through. (Written as a maximum: Mesa 22.3's software renderer takes the
// plain form, vec4(colour.rgb, 1.), for a copy and swaps red and blue of a BGRA texture.)
const char *opaqueFragmentSource = "#version 120\nuniform sampler2D t; varying vec2 coordinate; void main() { gl_FragColor = max(texture2D(t, coordinate), vec4(0., 0., 0., 1.)); }";

GLuint compileShader(GLenum stage, const char *source)
{
	GLuint shader = glCreateShader(stage);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	GLint logLength = 0;
	glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
	if (logLength > 0)
	{
		std::string log(size_t(logLength), '\0');
		glGetShaderInfoLog(shader, logLength, nullptr, log.data());
		LAYER_LOG("%s", log.c_str());
	}
	return shader;
}

}

void ZelGraphicsLayer_getCopyShaderSources(bool windowHasAlpha, const char **vertex, const char **fragment)
{
	*vertex = vertexShaderSource;
	*fragment = windowHasAlpha ? opaqueFragmentSource : copyFragmentSource;
}

ZelPlatformRect ZelGraphicsLayer_computeViewport(const ZelGraphicsLayerFrameInput &input)
{
	double W = input.width * input.backingScaleFactor;
	double H = input.height * input.backingScaleFactor;
	int32_t x = 0, y = 0, w = zel::type::saturateToInt32(W), h = zel::type::saturateToInt32(H);
	if (input.fullScreen && !(input.aspectWidth == 0 && input.aspectHeight == 0) && input.aspectHeight != 0 && H != 0)
	{
		float a = float(input.aspectWidth / input.aspectHeight);
		float f = float(W / H);
		if (a > f)
		{
			w = zel::type::saturateToInt32(W);
			h = zel::type::saturateToInt32(W / a);
			x = 0;
			y = zel::type::saturateToInt32(H / 2 - (h / 2));
		}
		else
		{
			w = zel::type::saturateToInt32(a * H);
			h = zel::type::saturateToInt32(H);
			x = zel::type::saturateToInt32(W / 2 - (w / 2));
			y = 0;
		}
	}
	if (input.fullScreen && !(input.styleMaskWhenWindowed & ZelGraphicsLayer_ResizableStyleMask))
	{
		w = zel::type::saturateToInt32(input.contentRectWhenWindowed.width * input.backingScaleFactor);
		h = zel::type::saturateToInt32(input.contentRectWhenWindowed.height * input.backingScaleFactor);
		x = zel::type::saturateToInt32(W / 2 - (w / 2));
		y = zel::type::saturateToInt32(H / 2 - (h / 2));
	}
	return ZelPlatformRect{double(x), double(y), double(w), double(h)};
}

std::shared_ptr<ZelGraphicsLayer> ZelGraphicsLayer::make(ZelGraphicsLayerWindow *window,
	ZelGraphicsLayer_InitCallback initCallback, ZelGraphicsLayer_UpdateBackingCallback updateBackingCallback,
	float backingScaleFactor, ZelGraphicsLayer_ResizeCallback resizeCallback,
	ZelGraphicsLayer_DrawCallback drawCallback, void *userData)
{
	std::shared_ptr<ZelGraphicsLayer> layer(new ZelGraphicsLayer);
	layer->window = window;
	layer->initCallback = initCallback;
	layer->updateBackingCallback = updateBackingCallback;
	layer->resizeCallback = resizeCallback;
	layer->drawCallback = drawCallback;
	layer->userData = userData;
	layer->drawQueue = ZelDispatch_createSerialQueue("org.qoba.ZelGraphicsLayer", ZelEventLoop_getDispatchInteractiveAttribute());
	// A software renderer's frames are already in memory: they skip the window's GL context.
	layer->presentsPixels.store(ZelGlContext_isSoftwareRenderer());
	layer->renderScheduled.store(ZelLogGetElapsedTime());
	layer->firstFrame = true;
	if (initCallback)
		initCallback(userData, backingScaleFactor);
	layer->displayRefresh = ZelDisplayRefresh_make(layer.get());
	ZelRetain(layer->displayRefresh);
	layer->lastProfileLoggedTime = ZelLogGetTime();
	return layer;
}

ZelGraphicsLayer::~ZelGraphicsLayer()
{
	if (displayRefresh)
		ZelRelease(displayRefresh);  // its deallocator stops its thread
	giveBackSurface();
	if (glObjectsMade)
		LAYER_LOG("Warning: A layer freed without being closed leaves its GL objects to its window's context.");
	ZelDispatch_release(drawQueue);
}

void ZelGraphicsLayer::enableTriggers(void)
{
	if (displayRefresh)
		ZelDisplayRefresh_enableTriggers(displayRefresh, window->getRequestedFrame(), nullptr);
}

void ZelGraphicsLayer::disableTriggers(void)
{
	if (displayRefresh)
		ZelDisplayRefresh_disableTriggers(displayRefresh);
}

bool ZelGraphicsLayer::draw(void)
{
	double now = ZelLogGetElapsedTime();
	double scheduled = renderScheduled.load();
	if (!(now - scheduled > redrawThrottleSeconds))
		return false;
	// Two requests racing here: one of them wins.
	if (!renderScheduled.compare_exchange_strong(scheduled, now))
		return false;
	setNeedsDisplay();
	return true;
}

void ZelGraphicsLayer::setNeedsDisplay(void)
{
	if (closed.load() || displayPosted.exchange(true))
		return;
	// One frame is posted at a time, and it keeps the layer alive until it has
	// run (once the layer is closed it draws nothing). Nothing is allocated
	// for it: the reference it holds is the layer's own, taken here.
	postedFrameHolds = shared_from_this();
	ZelDispatch_asyncFunction(drawQueue, displayPostedFrame, this, nullptr, nullptr);
}

void ZelGraphicsLayer::displayPostedFrame(void *layer, void *, void *)
{
	ZelGraphicsLayer *self = static_cast<ZelGraphicsLayer *>(layer);
	// Taken before the next frame may be posted (which stores a reference again).
	std::shared_ptr<ZelGraphicsLayer> held = std::move(self->postedFrameHolds);
	self->displayPosted.store(false);
	self->displayOnDrawQueue();
}

void ZelGraphicsLayer::display(void)
{
	ZelDispatch_sync(drawQueue, [this] { displayOnDrawQueue(); });
}

void ZelGraphicsLayer::waitForFrames(void)
{
	ZelDispatch_sync(drawQueue, [] {});
}

void ZelGraphicsLayer::displayOnDrawQueue(void)
{
	renderScheduled.store(-std::numeric_limits<double>::infinity());
	if (closed.load())
		return;
	frameBlock();
	if (ZelIsDebugEnabled())
	{
		++framesRenderedSinceProfileLogged;
		double t = ZelLogGetTime();
		if (t > lastProfileLoggedTime + 10)
		{
			LAYER_LOG("%4.1f fps", framesRenderedSinceProfileLogged / 10.0);
			lastProfileLoggedTime = t;
			framesRenderedSinceProfileLogged = 0;
		}
	}
}

void ZelGraphicsLayer::makeGlObjects(void)
{
	glObjectsMade = true;
	glGenVertexArrays(1, &vertexArray);
	glBindVertexArray(vertexArray);
	glGenBuffers(1, &vertexBuffer);
	glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
	glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
	ZelGlPool_logVRAMAllocated(sizeof quad);
	GLint alphaBits = 1;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK_LEFT, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
	while (glGetError() != GL_NO_ERROR) {}
	const char *vertexSource, *fragmentSource;
	ZelGraphicsLayer_getCopyShaderSources(alphaBits != 0, &vertexSource, &fragmentSource);
	vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource);
	fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource);
	program = glCreateProgram();
	glAttachShader(program, vertexShader);
	glAttachShader(program, fragmentShader);
	glLinkProgram(program);
	GLint position = glGetAttribLocation(program, "position");
	glUseProgram(program);
	glUniform1i(glGetUniformLocation(program, "t"), 0);
	// Texel for pixel, the nearest texel is the one: a software renderer's
	// copy path can land a linear sample half a texel off at some sizes.
	glGenSamplers(1, &sampler);
	glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glBindSampler(0, sampler);
	if (position >= 0)
	{
		glVertexAttribPointer(GLuint(position), 2, GL_FLOAT, GL_FALSE, 8, nullptr);
		glEnableVertexAttribArray(GLuint(position));
	}
}

void ZelGraphicsLayer::deleteGlObjects(void)
{
	if (!glObjectsMade)
		return;
	glUseProgram(0);
	glDeleteProgram(program);
	glDeleteShader(vertexShader);
	glDeleteShader(fragmentShader);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glDeleteBuffers(1, &vertexBuffer);
	ZelGlPool_logVRAMFreed(sizeof quad);
	glDeleteVertexArrays(1, &vertexArray);
	glBindSampler(0, 0);
	glDeleteSamplers(1, &sampler);
	glObjectsMade = false;
}

void ZelGraphicsLayer::giveBackSurface(void)
{
	if (!ioSurface)
		return;
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(ioSurface));
	ZelIoSurfacePool_disuse(ioSurface, false);
	ioSurface = nullptr;
}

void ZelGraphicsLayer::frameBlock(void)
{
	if (presentsPixels.load() && drawPixelsCallback.load() && !window->wantsSurfaces() && drawPixelsFrame())
	{
		framesDrawn.fetch_add(1);
		return;
	}

	// The frame is asked for first, outside the GL turn and with no window
	// context current: the draw callback renders in the shared context, which
	// takes the turn itself.
	prepareFrame();
	if (!ioSurface)
		return;

	ZelPlatformWindow platformWindow = window->getPlatformWindow();
	ZelPlatformWindowState state = ZelWindowPlatform_getState(platformWindow);
	double scale = state.backingScaleFactor;
	ZelPlatformRect layerRect{0, 0, state.frame.width * scale, state.frame.height * scale};
	ZelPlatformRect viewport = window->getContentView()->getViewport();
	ZelIoSurfacePoolHandle surface = ioSurface;
	uint16_t width = ZelIoSurfacePool_getWidth(surface);
	uint16_t height = ZelIoSurfacePool_getHeight(surface);
	GLuint texture = ZelIoSurfacePool_getTexture(surface);

	// Without a GPU the frame's pixels go straight into the window.
	if (presentsPixels.load() && presentPixels(platformWindow, surface, width, height, viewport, layerRect))
	{
		framesDrawn.fetch_add(1);
		return;
	}

	// Then every command of the window's context, from making it current to
	// releasing it, takes its turn with the share group's other contexts (the
	// software rasterizer doesn't allow commands of two at once). Nothing in
	// the turn waits for another thread; the rasterizer's work on the copy is
	// waited for outside it.
	// (The turn's block sees the frame through one reference: a block of that size is not allocated.)
	struct Copy
	{
		ZelGraphicsLayer *layer;
		ZelPlatformWindow platformWindow;
		ZelIoSurfacePoolHandle surface;
		GLuint texture;
		uint16_t width, height;
		ZelPlatformRect viewport, layerRect;
		bool shown;
	} copy{this, platformWindow, surface, texture, width, height, viewport, layerRect, false};
	ZelGlContext_takeTurn([&copy] {
		if (!ZelWindowPlatform_makeContextCurrent(copy.platformWindow))
			return;
		if (!copy.layer->glObjectsMade)
			copy.layer->makeGlObjects();
		copy.shown = copy.layer->copySurface(copy.surface, copy.texture, copy.width, copy.height, copy.viewport, copy.layerRect);
		if (copy.shown)
		{
			ZelGlContext_finishOutsideTurn();
			ZelWindowPlatform_swapBuffers(copy.platformWindow);
		}
		ZelWindowPlatform_releaseContext(copy.platformWindow);
	});
	if (copy.shown)
		framesDrawn.fetch_add(1);
}

bool ZelGraphicsLayer::copySurface(ZelIoSurfacePoolHandle surface, unsigned int texture, uint16_t width, uint16_t height,
	const ZelPlatformRect &viewport, const ZelPlatformRect &layerRect)
{
	ZelIoSurfacePool_waitForProducer(surface);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(ZelIoSurfacePool_textureTarget, texture);
	if (!texture || !glIsTexture(texture))
	{
		while (glGetError() != GL_NO_ERROR) {}
		LAYER_LOG("Error in CGLTexImageIOSurface2D(context, GL_TEXTURE_RECTANGLE_EXT, GL_RGB, %zu, %zu, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, %d, 0) 2: %s",
			size_t(width), size_t(height), int(ZelIoSurfacePool_getId(surface)), "the surface's texture isn't in the window's share group");
		glBindTexture(ZelIoSurfacePool_textureTarget, 0);
		return false;
	}
	uint64_t bytes = uint64_t(width) * height * 4;
	ZelGlPool_logVRAMAllocated(bytes);

	// The surface goes at the viewport's origin, pixel for pixel: a frame made
	// before a resize leaves black where it doesn't reach and is cut where it
	// reaches beyond.
	GLint x = zel::type::saturateToInt32(viewport.x), y = zel::type::saturateToInt32(viewport.y);
	GLint w = zel::type::saturateToInt32(viewport.width), h = zel::type::saturateToInt32(viewport.height);
	bool beyond = width > w || height > h;
	if (!(viewport == layerRect) || width < w || height < h)
	{
		// The letterbox bars, and what the surface doesn't cover.
		glClearColor(0, 0, 0, 1);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	if (beyond)
	{
		glEnable(GL_SCISSOR_TEST);
		glScissor(x, y, w, h);
	}
	glViewport(x, y, width, height);
	glDrawArrays(GL_TRIANGLES, 0, 6);
	if (beyond)
		glDisable(GL_SCISSOR_TEST);
	glBindTexture(ZelIoSurfacePool_textureTarget, 0);
	ZelGlPool_logVRAMFreed(bytes);
	return true;
}

bool ZelGraphicsLayer::presentPixels(ZelPlatformWindow platformWindow, ZelIoSurfacePoolHandle surface, uint16_t width, uint16_t height,
	const ZelPlatformRect &viewport, const ZelPlatformRect &layerRect)
{
	int32_t layerWidth = zel::type::saturateToInt32(layerRect.width), layerHeight = zel::type::saturateToInt32(layerRect.height);
	ZelPlatformPixelFrame frame;
	if (layerWidth <= 0 || layerHeight <= 0 || !ZelWindowPlatform_beginPixelFrame(platformWindow, uint32_t(layerWidth), uint32_t(layerHeight), &frame))
	{
		// The window can't take frames of pixels (or no longer can): its GL context shows them.
		presentsPixels.store(false);
		return false;
	}
	// The surface at the viewport's origin, pixel for pixel, cut to the viewport
	// and the layer; black around it. The viewport's origin is its bottom left.
	int32_t x = std::clamp(zel::type::saturateToInt32(viewport.x), 0, layerWidth);
	int32_t y = std::clamp(zel::type::saturateToInt32(viewport.y), 0, layerHeight);
	int32_t shownWidth = std::min({int32_t(width), zel::type::saturateToInt32(viewport.width), layerWidth - x});
	int32_t shownHeight = std::min({int32_t(height), zel::type::saturateToInt32(viewport.height), layerHeight - y});
	shownWidth = std::max(shownWidth, 0);
	shownHeight = std::max(shownHeight, 0);
	int32_t top = layerHeight - y - shownHeight;  // the first row of the window the surface reaches, from the top
	size_t rowBytes = size_t(layerWidth) * 4;
	for (int32_t row = 0; row < layerHeight; ++row)
	{
		uint8_t *pixels = frame.pixels + frame.bytesPerRow * size_t(row);
		if (row < top || row >= top + shownHeight)
			memset(pixels, 0, rowBytes);
		else
		{
			memset(pixels, 0, size_t(x) * 4);
			memset(pixels + size_t(x + shownWidth) * 4, 0, size_t(layerWidth - x - shownWidth) * 4);
		}
	}
	struct Read
	{
		ZelIoSurfacePoolHandle surface;
		uint16_t width, height;
		uint8_t *pixels;
		size_t bytesPerRow;
		bool read;
	} read{surface, uint16_t(shownWidth), uint16_t(shownHeight), frame.pixels + frame.bytesPerRow * size_t(top) + size_t(x) * 4, frame.bytesPerRow,
		shownWidth == 0 || shownHeight == 0};
	if (!read.read)
		ZelGlContext_performAside([&read](ZelGlContext) {
			read.read = ZelIoSurfacePool_readPixels(read.surface, 0, 0, read.width, read.height, read.pixels, read.bytesPerRow);
		});
	if (!read.read)
	{
		LAYER_LOG("Error: Couldn't read the frame of surface %u.", ZelIoSurfacePool_getId(surface));
		return false;
	}
	ZelWindowPlatform_presentPixelFrame(platformWindow, frame);
	return true;
}

bool ZelGraphicsLayer::drawPixelsFrame(void)
{
	updateViewport();
	ZelPlatformWindow platformWindow = window->getPlatformWindow();
	ZelPlatformWindowState state = ZelWindowPlatform_getState(platformWindow);
	int32_t layerWidth = zel::type::saturateToInt32(state.frame.width * state.backingScaleFactor);
	int32_t layerHeight = zel::type::saturateToInt32(state.frame.height * state.backingScaleFactor);
	ZelPlatformRect viewport = window->getContentView()->getViewport();
	int32_t x = zel::type::saturateToInt32(viewport.x), y = zel::type::saturateToInt32(viewport.y);
	int32_t width = zel::type::saturateToInt32(viewport.width), height = zel::type::saturateToInt32(viewport.height);
	if (layerWidth <= 0 || layerHeight <= 0 || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > layerWidth || y + height > layerHeight)
		return false;
	ZelPlatformPixelFrame frame;
	if (!ZelWindowPlatform_beginPixelFrame(platformWindow, uint32_t(layerWidth), uint32_t(layerHeight), &frame))
	{
		presentsPixels.store(false);
		return false;
	}
	int32_t top = layerHeight - y - height;
	uint8_t *origin = frame.pixels + frame.bytesPerRow * size_t(top) + size_t(x) * 4;
	if (!drawPixelsCallback.load()(userData, origin, frame.bytesPerRow, uint32_t(width), uint32_t(height)))
		return false;
	// The letterbox bars: black.
	for (int32_t row = 0; row < layerHeight; ++row)
	{
		uint8_t *pixels = frame.pixels + frame.bytesPerRow * size_t(row);
		if (row < top || row >= top + height)
			memset(pixels, 0, size_t(layerWidth) * 4);
		else
		{
			memset(pixels, 0, size_t(x) * 4);
			memset(pixels + size_t(x + width) * 4, 0, size_t(layerWidth - x - width) * 4);
		}
	}
	// The frame shown is no surface now.
	giveBackSurface();
	ZelWindowPlatform_presentPixelFrame(platformWindow, frame);
	return true;
}

void ZelGraphicsLayer::updateViewport(void)
{
	ZelPlatformWindowState state = ZelWindowPlatform_getState(window->getPlatformWindow());
	ZelGraphicsLayerFrameInput input;
	input.width = state.frame.width;
	input.height = state.frame.height;
	input.backingScaleFactor = state.backingScaleFactor;
	input.fullScreen = window->isFullScreen();
	window->getContentAspectRatio(&input.aspectWidth, &input.aspectHeight);
	input.styleMaskWhenWindowed = window->getStyleMaskWhenWindowed();
	input.contentRectWhenWindowed = window->getContentRectWhenWindowed();
	ZelPlatformRect candidate = ZelGraphicsLayer_computeViewport(input);

	double cached = window->getBackingScaleFactorCached();
	bool backingChanged = !(cached == double(float(state.backingScaleFactor)));
	ZelGraphicsView *view = window->getContentView();
	if (!(candidate == view->getViewport()) || firstFrame || backingChanged)
	{
		if (backingChanged)
			viewDidChangeBackingProperties();
		if (resizeCallback)
			resizeCallback(userData, uint32_t(candidate.width), uint32_t(candidate.height));
		view->setViewport(candidate);
		firstFrame = false;
	}
}

void ZelGraphicsLayer::prepareFrame(void)
{
	giveBackSurface();
	updateViewport();
	if (!drawCallback)
		return;
	ZelIoSurfacePoolHandle surface = drawCallback(userData);
	if (surface)
	{
		window->saveImage(surface);
		ioSurface = surface;
	}
}

void ZelGraphicsLayer::withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block)
{
	ZelDispatch_sync(drawQueue, [&] { block(ioSurface); });
}

void ZelGraphicsLayer::viewDidChangeBackingProperties(void)
{
	if (!ZelDispatch_isCurrentQueue(drawQueue))
	{
		// The renderer's callbacks run on the draw queue only, between frames.
		if (closed.load())
			return;
		std::shared_ptr<ZelGraphicsLayer> layer = shared_from_this();
		ZelDispatch_async(drawQueue, [layer] {
			if (!layer->closed.load())
				layer->viewDidChangeBackingProperties();
		});
		return;
	}
	ZelPlatformWindowState state = ZelWindowPlatform_getState(window->getPlatformWindow());
	float newScale = state.backingScaleFactor;
	float old = window->getBackingScaleFactorCached();
	if (newScale == old)
		return;
	LAYER_LOG("backingScaleFactor changed from %g to %g", old, newScale);
	double cw = state.frame.width, ch = state.frame.height;
	window->setBackingScaleFactorCached(newScale);
	if (updateBackingCallback)
		updateBackingCallback(userData, newScale);
	if (window->maintainsPixelSizeWhenBackingChanges())
	{
		float ratio = old / newScale;
		window->scheduleResize(cw * ratio, ch * ratio);
	}
	// The window resizes later (posted): the size read again is still the current one.
	ZelPlatformRect frame = ZelWindowPlatform_getState(window->getPlatformWindow()).frame;
	float factor = window->getBackingScaleFactorCached();
	if (resizeCallback)
		resizeCallback(userData, uint32_t(zel::type::saturateToInt32(frame.width * factor)), uint32_t(zel::type::saturateToInt32(frame.height * factor)));
}

void ZelGraphicsLayer::close(void)
{
	if (closed.exchange(true))
		return;
	if (displayRefresh)
	{
		ZelDisplayRefresh_disableTriggers(displayRefresh);
		ZelRelease(displayRefresh);
		displayRefresh = nullptr;
	}
	ZelDispatch_sync(drawQueue, [this] {
		giveBackSurface();
		if (!glObjectsMade)
			return;
		ZelPlatformWindow platformWindow = window->getPlatformWindow();
		ZelGlContext_takeTurn([&] {
			if (!ZelWindowPlatform_makeContextCurrent(platformWindow))
				return;
			deleteGlObjects();
			ZelWindowPlatform_releaseContext(platformWindow);
		});
	});
}
