#include "ZelSceneWindow.h"

#include "ZelHeap.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelPlaybackStatistics.h"
#include "ZelShader.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
zel::scene::SceneWindow *sceneOf(void *userData)
{
	return static_cast<zel::scene::SceneWindow *>(userData);
}

/// The newest movie frame among the images of `object` and its descendants; 0 when none.
/// The images of `object` and its descendants, added to `images`.
void collectImages(ZelSceneObject object, std::vector<ZelImage> &images)
{
	if (!object)
		return;
	if (ZelImage image = ZelShader_getFirstImage(ZelSceneObject_getShader(object)))
		images.push_back(image);
	if (ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(object))
	{
		uint64_t count = ZelListGetCount_ZelSceneObject(children);
		for (uint64_t i = 1; i <= count; ++i)
			collectImages(ZelListGetValue_ZelSceneObject(children, i), images);
	}
}

uint64_t newestMovieFrame(ZelSceneObject object)
{
	// The tree's images are looked up together, in one look at the recent frames.
	thread_local std::vector<ZelImage> images;
	images.clear();
	collectImages(object, images);
	return ZelPlaybackStatistics_newestFrameOfImages(images.data(), images.size());
}
}

namespace zel::scene
{
SceneWindow *SceneWindow::open(void)
{
	SceneWindow *scene = new SceneWindow;
	// Waits for the main thread; the init callback has made the renderer by the time it returns.
	scene->window = ZelWindowOpenGl_make(init, updateBacking, resize, draw, scene);
	if (scene->window)
	{
		ZelRetain(scene->window);
		ZelWindowOpenGl_setDrawPixelsCallback(scene->window, drawPixels);
	}
	return scene;
}

SceneWindow::~SceneWindow()
{
	ZelSceneObject_release(handedRoot);
	ZelSceneObject_release(drawnRoot);
	ZelSceneObject_release(askedRoot);
	ZelSceneObject_release(rendererRoot);
	ZelRelease(renderer);
	ZelRelease(window);
}

void SceneWindow::close(std::function<void()> completion)
{
	if (!window)
	{
		delete this;
		if (completion)
			completion();
		return;
	}
	// The window's close waits for the frame in flight and draws nothing after it.
	ZelWindowOpenGl_close(window, [this, completion] {
		delete this;
		if (completion)
			completion();
	});
}

bool SceneWindow::setRoot(ZelSceneObject root, int32_t samples)
{
	multisampling.store(samples);
	uint64_t movieFrame = ZelPlaybackStatistics_isEnabled() ? newestMovieFrame(root) : 0;
	ZelSceneObject_retain(root);
	ZelSceneObject replaced = nullptr;
	{
		std::lock_guard<std::mutex> lock(slotMutex);
		replaced = std::exchange(handedRoot, root);
		handedMovieFrame = movieFrame;
		handed = true;
	}
	ZelSceneObject_release(replaced);

	// A drawing like the one last asked for (the same layers again, or layers
	// remade with the same values) is not asked for again: the window shows it.
	ZelSceneObject previous = nullptr;
	{
		std::lock_guard<std::mutex> lock(askedMutex);
		if (askedRoot && askedMultisampling == samples && ZelSceneObject_drawsSameAs(askedRoot, root))
			return false;
		ZelSceneObject_retain(root);
		previous = std::exchange(askedRoot, root);
		askedMultisampling = samples;
	}
	ZelSceneObject_release(previous);
	if (window)
		ZelWindowOpenGl_redraw(window);
	return true;
}

ZelSceneObject SceneWindow::copyDrawnRoot(void)
{
	std::lock_guard<std::mutex> lock(slotMutex);
	ZelSceneObject_retain(drawnRoot);
	return drawnRoot;
}

ZelSceneRenderer SceneWindow::makeRenderer(float backingScaleFactor)
{
	ZelSceneRenderer made = ZelSceneRenderer_make(backingScaleFactor);
	ZelSceneRenderer_setAlignsToPixels(made, true);
	ZelRetain(made);
	return made;
}

void SceneWindow::takeHandedRoot(void)
{
	ZelSceneObject root = nullptr;
	uint64_t movieFrame = 0;
	{
		std::lock_guard<std::mutex> lock(slotMutex);
		if (!handed)
			return;
		handed = false;
		root = std::exchange(handedRoot, nullptr);
		movieFrame = handedMovieFrame;
	}
	// The slot's reference passes to rendererRoot.
	ZelSceneRenderer_setRootSceneObject(renderer, root);
	ZelSceneObject_release(std::exchange(rendererRoot, root));
	rendererMovieFrame = movieFrame;
}

void SceneWindow::frameDrawn(void)
{
	ZelPlaybackStatistics_frameDrawn(rendererMovieFrame);
	ZelSceneObject replaced = nullptr;
	{
		std::lock_guard<std::mutex> lock(slotMutex);
		if (drawnRoot == rendererRoot)
			return;
		ZelSceneObject_retain(rendererRoot);
		replaced = std::exchange(drawnRoot, rendererRoot);
	}
	ZelSceneObject_release(replaced);
}

// ---------------------------------------------------------------- the window's callbacks

void SceneWindow::init(void *userData, float backingScaleFactor)
{
	SceneWindow *scene = sceneOf(userData);
	scene->renderer = scene->makeRenderer(backingScaleFactor);
}

void SceneWindow::updateBacking(void *userData, float backingScaleFactor)
{
	// Between frames: the new renderer starts with the root the old one was given last.
	SceneWindow *scene = sceneOf(userData);
	ZelSceneRenderer replaced = std::exchange(scene->renderer, scene->makeRenderer(backingScaleFactor));
	if (scene->rendererRoot)
		ZelSceneRenderer_setRootSceneObject(scene->renderer, scene->rendererRoot);
	ZelRelease(replaced);
}

void SceneWindow::resize(void *userData, uint32_t width, uint32_t height)
{
	ZelSceneRenderer_regenerateProjectionMatrix(sceneOf(userData)->renderer, width, height);
}

ZelIoSurfacePoolHandle SceneWindow::draw(void *userData)
{
	SceneWindow *scene = sceneOf(userData);
	scene->takeHandedRoot();
	ZelIoSurfacePoolHandle surface =
		ZelSceneRenderer_renderToIOSurface(scene->renderer, ZelImageColorDepth_8, scene->multisampling.load(), false);
	if (surface)
		scene->frameDrawn();
	return surface;
}

bool SceneWindow::drawPixels(void *userData, uint8_t *pixels, size_t bytesPerRow, uint32_t width, uint32_t height)
{
	SceneWindow *scene = sceneOf(userData);
	scene->takeHandedRoot();
	if (!ZelSceneRenderer_drawAsPixels(scene->renderer, pixels, bytesPerRow, width, height))
		return false;
	scene->pixelFramesDrawn.fetch_add(1, std::memory_order_relaxed);
	scene->frameDrawn();
	return true;
}
}
