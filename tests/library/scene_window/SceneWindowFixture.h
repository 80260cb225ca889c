#pragma once
// For tests of zel::scene::SceneWindow on an X display: a window opened from
// a worker thread and placed on the screen, roots of one colour or of one
// picture, and a picture whose drawing can be held up to keep a frame in flight.

#include "ZelSceneWindow.h"

#include "ZelGraphicsWindow.h"
#include "ZelHeap.h"
#include "ZelImageSource.h"
#include "ZelLayer.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelShaderBuiltins.h"
#include "ZelWindowProperty.h"

#include "WindowSystemFixture.h"

#include <json-c/json.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

/// A picture of one colour (0xRRGGBB, opaque) that can hold up whoever draws
/// it (as rows or scaled) until it is let go.
class SolidPicture : public ZelImageSource
{
public:
	SolidPicture(uint32_t rgb, uint32_t width, uint32_t height) : rgb(rgb), width(width), height(height) {}
	uint32_t bandRows() const override { return height; }
	bool fillRows(uint32_t, uint32_t rowCount, void *pixels, size_t bytesPerRow) override
	{
		passGate();
		fill(rowCount, width, pixels, bytesPerRow);
		return true;
	}
	bool drawScaled(uint32_t w, uint32_t h, void *pixels, size_t bytesPerRow) override
	{
		passGate();
		fill(h, w, pixels, bytesPerRow);
		return true;
	}
	bool isOpaque() const override { return true; }

	/// From now on a drawing waits at the gate until open() is called.
	void close()
	{
		std::lock_guard<std::mutex> lock(mutex);
		shut = true;
	}
	void open()
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			shut = false;
		}
		changed.notify_all();
	}
	/// Whether a drawing reached the closed gate within `seconds`.
	bool waitForDrawing(double seconds)
	{
		std::unique_lock<std::mutex> lock(mutex);
		return changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return waiting > 0; });
	}

private:
	void passGate()
	{
		std::unique_lock<std::mutex> lock(mutex);
		++waiting;
		changed.notify_all();
		changed.wait(lock, [&] { return !shut; });
		--waiting;
	}
	void fill(uint32_t rows, uint32_t columns, void *pixels, size_t bytesPerRow) const
	{
		for (uint32_t row = 0; row < rows; ++row)
		{
			uint8_t *p = static_cast<uint8_t *>(pixels) + bytesPerRow * row;
			for (uint32_t x = 0; x < columns; ++x, p += 4)
			{
				p[0] = uint8_t(rgb), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb >> 16), p[3] = 255;
			}
		}
	}

	const uint32_t rgb, width, height;
	std::mutex mutex;
	std::condition_variable changed;
	bool shut = false;
	int waiting = 0;
};

class SceneWindowFixture : public WindowSystemFixture
{
protected:
	static constexpr int left = 40, top = 50, width = 240, height = 160;

	void TearDown() override
	{
		if (scene)
			closeScene();
		WindowSystemFixture::TearDown();
	}

	/// Opens the window from a worker thread and places it at (left, top), width x height.
	void openScene()
	{
		onWorker([&] { scene = zel::scene::SceneWindow::open(); });
		ASSERT_TRUE(scene && scene->getWindow());
		std::string text = "[{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "},{\"left\":" +
			std::to_string(left) + ",\"top\":" + std::to_string(top) + "}]";
		json_object *parsed = json_tokener_parse(text.c_str());
		ZelWindowDescription description = ZelWindowDescription_makeFromJson(parsed);
		json_object_put(parsed);
		ZelWindowDescription_retain(description);
		onWorker([&] { ZelWindowOpenGl_setProperties(scene->getWindow(), ZelWindowDescription_getWindowProperties(description)); });
		ZelWindowDescription_release(description);
	}
	/// Closes it from a worker thread; returns once the completion has run.
	void closeScene()
	{
		bool closed = false;
		zel::scene::SceneWindow *closing = scene;
		scene = nullptr;
		onWorker([&] { closing->close([&] { closed = true; }); });
		EXPECT_TRUE(pumpUntil([&] { return closed; }, 5)) << "the completion runs once the window has closed";
	}
	ZelGraphicsLayer *layer() const { return static_cast<ZelGraphicsWindow *>(scene->getWindow())->getLayer().get(); }

	/// A root (count 0) of one layer of `rgb` over the whole window.
	static ZelSceneObject colourRoot(uint32_t rgb)
	{
		ZelColor colour = ZelColor_makeWithRGBA(((rgb >> 16) & 255) / 255., ((rgb >> 8) & 255) / 255., (rgb & 255) / 255., 1);
		return group(ZelLayer_makeColor(nullptr, colour, ZelPoint2d_make(0, 0), 0, 2, 2));
	}
	/// A root (count 0) of `picture` (of the window's size) over the whole window.
	static ZelSceneObject pictureRoot(std::shared_ptr<ZelImageSource> picture)
	{
		ZelImage image = ZelImage_makeDeferred(GL_BGRA, width, height, std::move(picture));
		return group(ZelSceneObject_makeQuad(ZelShader_makeUnlitImageShader(image, 1), ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2,
			2. * height / width));
	}
	static ZelSceneObject group(ZelSceneObject child)
	{
		ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
		ZelListAppendValue_ZelSceneObject(children, child);
		return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
	}

	/// Hands the window a picture of `rgb` that holds up its drawing, and
	/// returns it once a frame is held drawing it (its open() lets the frame go).
	std::shared_ptr<SolidPicture> holdAFrame(uint32_t rgb)
	{
		auto picture = std::make_shared<SolidPicture>(rgb, width, height);
		picture->close();
		ZelSceneObject root = pictureRoot(picture);
		ZelSceneObject_retain(root);
		scene->setRoot(root, 0);
		ZelSceneObject_release(root);
		EXPECT_TRUE(picture->waitForDrawing(5)) << "a frame is drawing the held picture";
		return picture;
	}

	/// Whether the window's whole content shows `rgb` (within 3 s).
	bool shows(uint32_t rgb)
	{
		auto all = [&](const std::vector<uint32_t> &pixels) {
			for (uint32_t p : pixels)
				if (p != rgb)
					return false;
			return true;
		};
		return all(screen(left, top, width, height, all));
	}

	zel::scene::SceneWindow *scene = nullptr;
};
