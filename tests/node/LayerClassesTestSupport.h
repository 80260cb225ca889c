#pragma once
// What the layer-class tests share: held layers and lists, a layer's
// rectangle and edges, and a stand-in window that only reports its size.

#include "ZelLayerEntries.h"
#include "ZelNodeTestKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace layertest
{
using zel::nodetest::Held;
using zel::nodetest::Output;

/// The output port of a class that makes layers.
struct LayerOutput : Output<ZelLayer>
{
	LayerOutput() : Output<ZelLayer>(nullptr, ZelLayer_retain, ZelLayer_release) {}
};

/// A list of the layers given (absent ones stay absent), held by the test.
inline Held<ZelList_ZelLayer> layerList(std::initializer_list<ZelLayer> layers)
{
	ZelList_ZelLayer list = ZelListCreate_ZelLayer();
	for (ZelLayer layer : layers)
		ZelListAppendValue_ZelLayer(list, layer);
	return Held<ZelList_ZelLayer>(list, ZelList_ZelLayer_retain, ZelList_ZelLayer_release);
}

inline ZelLayer box(float width, float height, ZelPoint2d center = {0, 0})
{
	return ZelLayer_makeColor(nullptr, ZelColor{0.5f, 0.5f, 0.5f, 1}, center, 0, width, height);
}

/// Edges of a rectangle.
struct Edges
{
	double left, top, right, bottom;
};

inline Edges edgesOf(ZelRectangle r)
{
	return {r.center.x - r.size.x / 2., r.center.y + r.size.y / 2., r.center.x + r.size.x / 2., r.center.y - r.size.y / 2.};
}

/// The rectangle a layer covers in its parent's frame, measured with no window.
inline ZelRectangle bounds(ZelLayer layer)
{
	return ZelLayer_getBoundingRectangle(layer, -1, -1, 1);
}

/// The children of a group, in order.
inline uint64_t childCount(ZelLayer group)
{
	return ZelListGetCount_ZelSceneObject(ZelSceneObject_getChildObjects(group));
}
inline ZelLayer child(ZelLayer group, uint64_t position)
{
	return ZelListGetValue_ZelSceneObject(ZelSceneObject_getChildObjects(group), position);
}

inline void expectRectangle(ZelRectangle r, double cx, double cy, double w, double h, const char *what = "")
{
	EXPECT_NEAR(r.center.x, cx, 1e-5) << what;
	EXPECT_NEAR(r.center.y, cy, 1e-5) << what;
	EXPECT_NEAR(r.size.x, w, 1e-5) << what;
	EXPECT_NEAR(r.size.y, h, 1e-5) << what;
}

/// A window that only reports a content size; rendered layers reach it through
/// the window access of ZelRenderedLayers.h while a FakeWindowAccess lives.
struct FakeWindow
{
	ZelInteger width = 0, height = 0;
	float scale = 1;
};

class FakeWindowAccess
{
public:
	FakeWindowAccess() { previous = zel::scene::setRenderedLayersWindowAccess(&access); }
	~FakeWindowAccess() { zel::scene::setRenderedLayersWindowAccess(previous); }
	FakeWindowAccess(const FakeWindowAccess &) = delete;
	FakeWindowAccess &operator=(const FakeWindowAccess &) = delete;

	/// Rendered layers that carry `window` and nothing else, held by the test.
	static Held<ZelRenderedLayers> reportOf(FakeWindow *window)
	{
		ZelRenderedLayers rl = ZelRenderedLayers_makeEmpty();
		ZelRenderedLayers_setWindow(rl, window);
		return Held<ZelRenderedLayers>(rl, ZelRenderedLayers_retain, ZelRenderedLayers_release);
	}

private:
	static void nothing(ZelWindowReference) {}
	static void size(ZelWindowReference w, ZelInteger *width, ZelInteger *height, float *scale)
	{
		*width = static_cast<FakeWindow *>(w)->width;
		*height = static_cast<FakeWindow *>(w)->height;
		*scale = static_cast<FakeWindow *>(w)->scale;
	}
	static json_object *json(ZelWindowReference) { return json_object_new_object(); }
	static ZelWindowReference fromJson(json_object *) { return nullptr; }
	static char *summary(ZelWindowReference) { return strdup("Fake window"); }

	const zel::scene::RenderedLayersWindowAccess access = {nothing, nothing, size, json, fromJson, summary};
	const zel::scene::RenderedLayersWindowAccess *previous = nullptr;
};

}
