// Rendered layers: hit testing, layer geometry, text size, update from a
// window (a stand-in), JSON and summary.

#include "ZelRenderedLayers.h"

#include "ZelLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
/// A window that only reports a size; the record's window functions point here.
struct FakeWindow
{
	ZelInteger width = 0, height = 0;
	float scale = 1;
	// Moved by fakeRetain and fakeRelease alone. Nothing is freed at 0, so a test can keep the
	// window on its stack and read the balance afterwards.
	int references = 0;
};

void fakeRetain(ZelWindowReference w) { ++static_cast<FakeWindow *>(w)->references; }
void fakeRelease(ZelWindowReference w) { --static_cast<FakeWindow *>(w)->references; }
void fakeSize(ZelWindowReference w, ZelInteger *width, ZelInteger *height, float *scale)
{
	*width = static_cast<FakeWindow *>(w)->width;
	*height = static_cast<FakeWindow *>(w)->height;
	*scale = static_cast<FakeWindow *>(w)->scale;
}
// Writes the window's address as a number, which fakeFromJson turns back into the same pointer.
// That works only within one process and while the window lives.
json_object *fakeJson(ZelWindowReference w)
{
	json_object *json = json_object_new_object();
	json_object_object_add(json, "pointer", json_object_new_int64((int64_t)(intptr_t)w));
	return json;
}
ZelWindowReference fakeFromJson(json_object *json)
{
	json_object *pointer;
	// Without a "pointer" key the result is a null window.
	return json_object_object_get_ex(json, "pointer", &pointer) ? (ZelWindowReference)(intptr_t)json_object_get_int64(pointer) : nullptr;
}
char *fakeSummary(ZelWindowReference) { return strdup("Title: “Fake”"); }
// The initialisers are positional, so they must stay in the order of the fields of
// RenderedLayersWindowAccess.
const zel::scene::RenderedLayersWindowAccess fakeAccess = {fakeRetain, fakeRelease, fakeSize, fakeJson, fakeFromJson, fakeSummary};

// Puts the fake window functions in place for each test and restores the earlier table afterwards,
// so that other tests in the process are not affected.
class RenderedLayers : public ::testing::Test
{
protected:
	void SetUp() override { previous = zel::scene::setRenderedLayersWindowAccess(&fakeAccess); }
	void TearDown() override { zel::scene::setRenderedLayersWindowAccess(previous); }
	const zel::scene::RenderedLayersWindowAccess *previous = nullptr;
};

// Holds one reference to a record for the length of a scope. The destructor also runs when a
// failed ASSERT returns early, and the conversion lets a Held be passed wherever a
// ZelRenderedLayers is expected.
struct Held
{
	ZelRenderedLayers rl;
	explicit Held(ZelRenderedLayers r) : rl(r) { ZelRenderedLayers_retain(rl); }
	~Held() { ZelRenderedLayers_release(rl); }
	operator ZelRenderedLayers() const { return rl; }
	ZelRenderedLayers operator->() const { return rl; }
};

const ZelColor grey = {0.5f, 0.5f, 0.5f, 1};
const ZelTransform2d identity2d = {{0, 0}, 0, {1, 1}};

// Returns the layer it was given, so that an id can be set inside a nested make call.
ZelLayer withId(ZelLayer layer, uint64_t id)
{
	ZelLayer_setId(layer, id);
	return layer;
}

std::string take(char *text)
{
	// A null text becomes a visible "(null)", since building a std::string from null is undefined.
	// The text is freed here, so the caller must not use it again.
	std::string result = text ? text : "(null)";
	free(text);
	return result;
}
}

TEST_F(RenderedLayers, QuadTestIsInclusiveAndRejectsNaN)
{
	// The corners run row by row, not around the edge, so corner 3 lies diagonally opposite corner
	// 0. The geometry tests below measure width and height between those two.
	const ZelPoint2d square[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
	struct Case
	{
		ZelPoint2d point;
		bool inside;
	} cases[] = {
		{{0.5f, 0.5f}, true}, {{0, 0}, true},		  {{1, 1}, true},	   {{1, 0}, true},	  {{0.5f, 0}, true}, // corners and edges
		{{0, 0.5f}, true},	  {{1.01f, 0.5f}, false}, {{0.5f, -0.01f}, false}, {{NAN, 0.5f}, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelRenderedLayers_isPointInQuad(square, c.point), c.inside) << c.point.x << ", " << c.point.y;
}

TEST_F(RenderedLayers, HitTestsFollowTheDrawnShapes)
{
	// A rounded rectangle 0.4 × 0.2 (quad 0.8 × 0.4) and a group of two squares with a gap between them.
	ZelLayer rounded = withId(ZelLayer_makeRoundedRectangle(ZelText_make("button"), grey, {0.5f, 0}, 0, 0.4, 0.2, 1, 0.5), 1);
	// With the group at x = -0.4, this square covers -0.8 to -0.6 and the right one -0.2 to 0. The
	// group's own centre therefore lies in the gap and must miss.
	ZelLayer left = withId(ZelLayer_makeColor(nullptr, grey, {-0.3f, 0}, 0, 0.2, 0.2), 3);
	ZelLayer right = withId(ZelLayer_makeColor(nullptr, grey, {0.3f, 0}, 0, 0.2, 0.2), 4);
	ZelLayer pair = withId(ZelLayer_makeGroup2(left, right, {{-0.4f, 0.2f}, 0, {1, 1}}), 2);
	ZelLayer huge = withId(ZelLayer_makeColor(nullptr, grey, {0, 0}, 0, 4, 4), 5);
	// At 1000 × 500 the window spans -1 to 1 across and, by its aspect, -0.5 to 0.5 down. The huge
	// layer reaches 2 in each direction, so what stops its hits is the window's edge.
	Held rl(ZelRenderedLayers_make(ZelLayer_makeGroup3(rounded, pair, huge, identity2d), 1000, 500, 1, nullptr));

	struct Case
	{
		// For id 1 the drawn part is x from 0.3 to 0.7 and y from -0.1 to 0.1. So 0.69 hits and
		// 0.71 misses, although the wider quad would still contain it.
		uint64_t id;
		ZelPoint2d point;
		bool inside;
	} cases[] = {
		{1, {0.5f, 0}, true},	   {1, {0.69f, 0.09f}, true}, {1, {0.71f, 0}, false},  {1, {0.5f, 0.11f}, false}, // drawn part only
		{2, {-0.7f, 0.2f}, true},  {2, {-0.1f, 0.25f}, true}, {2, {-0.4f, 0.2f}, false},						  // the gap
		{3, {-0.7f, 0.2f}, true},  {4, {-0.7f, 0.2f}, false}, {9, {0, 0}, false},							  // not found
		{5, {1, 0.5f}, true},	   {5, {-1, -0.5f}, true},	  {5, {1.0001f, 0}, false}, {5, {0, 0.51f}, false},  // window bounds
	};
	for (const Case &c : cases)
		EXPECT_EQ(ZelRenderedLayers_isPointInLayerId(rl, c.id, c.point), c.inside) << c.id << " at " << c.point.x << ", " << c.point.y;
	// The name is a new text object, so the layer must be found by the text's content, not by its
	// address.
	EXPECT_TRUE(ZelRenderedLayers_isPointInLayer(rl, ZelText_make("button"), {0.5f, 0}));

	// A record of size 0 × 0 has no aspect, so no y is out of bounds.
	ZelRenderedLayers_setRenderingDimensions(rl, 0, 0, 1);
	EXPECT_TRUE(ZelRenderedLayers_isPointInLayerId(rl, 5, {0, 1.9f}));
	// The width limit of 1 still holds without an aspect: 1.5 misses although the layer reaches 2.
	EXPECT_FALSE(ZelRenderedLayers_isPointInLayerId(rl, 5, {1.5f, 0}));
}

TEST_F(RenderedLayers, EventsInLayerCountOnlyInteractionsInside)
{
	ZelList_ZelInteraction interactions = ZelListCreate_ZelInteraction();
	ZelInteraction click = ZelInteraction_make(), press = ZelInteraction_make();
	click.position = {0.1f, 0};
	click.type = ZelInteractionType_Click;
	// The layer ends at x = 0.25, so the click at 0.1 is inside and this press at 0.9 is outside.
	// If the position were ignored, pressed would come out true.
	press.position = {0.9f, 0};
	press.isPressed = true;
	press.type = ZelInteractionType_Press;
	ZelListAppendValue_ZelInteraction(interactions, click);
	ZelListAppendValue_ZelInteraction(interactions, press);
	Held rl(ZelRenderedLayers_make(withId(ZelLayer_makeColor(nullptr, grey, {0, 0}, 0, 0.5, 0.5), 7), 100, 100, 1, interactions));
	// Left uninitialised, so the call has to write all four.
	bool any, pressed, released, clicked;
	ZelRenderedLayers_getEventsInLayer(rl, 7, &any, &pressed, &released, &clicked);
	EXPECT_TRUE(any);
	EXPECT_TRUE(clicked);
	EXPECT_FALSE(pressed);
	EXPECT_FALSE(released);
	ZelRenderedLayers_setInteractions(rl, nullptr);
	// any and clicked are still true from the first call; with no interactions they must be
	// overwritten with false, not left alone.
	ZelRenderedLayers_getEventsInLayer(rl, 7, &any, &pressed, &released, &clicked);
	EXPECT_FALSE(any || pressed || released || clicked);
}

TEST_F(RenderedLayers, RealSizeImagesKeepTheirPixelSize)
{
	ZelImage image = ZelImage_makeColorImage(grey, 100, 50);
	// Keeps the image alive through both rounds of the loop, since each round releases its own
	// layer.
	ZelImage_retain(image);
	Held rl(ZelRenderedLayers_make(nullptr, 1000, 800, 2, nullptr));
	for (bool preserve : {false, true})
	{
		ZelLayer layer = ZelLayer_makeRealSize(ZelText_make("real"), image, {0.3f, -0.2f}, 1, preserve);
		ZelLayer_retain(layer);
		// A deliberately odd scale: a real-size layer takes its size from the image, so neither 5
		// nor 7 may show in the corners.
		ZelSceneObject_setScale(layer, ZelPoint3d_make(5, 7, 1));
		float m[16];
		ZelTransform_getMatrix(ZelSceneObject_getTransform(layer), m);
		ZelPoint2d center, corners[4];
		ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer2(rl, m, layer, &center, corners));
		// The window's 1000 pixels span 2 units, so 100 image pixels are 0.2 wide. With preserve
		// set, the backing scale of 2 doubles that to 0.4. The image is 100 × 50, so the height is
		// half the width.
		float w = preserve ? 0.4f : 0.2f, h = w / 2;
		EXPECT_NEAR(center.x, 0.3f, 1e-6);
		EXPECT_NEAR(center.y, -0.2f, 1e-6);
		EXPECT_NEAR(corners[3].x - corners[0].x, w, 1e-6) << preserve;
		EXPECT_NEAR(corners[3].y - corners[0].y, h, 1e-6) << preserve;
		EXPECT_NEAR(corners[0].x, 0.3f - w / 2, 1e-6);
		ZelLayer_release(layer);
	}
	ZelImage_release(image);
}

TEST_F(RenderedLayers, GeometryMapsBetweenLayerAndWindow)
{
	ZelLayer rounded = withId(ZelLayer_makeRoundedRectangle(nullptr, grey, {0.1f, 0}, 0, 0.4, 0.2, 1, 0.5), 2);
	ZelLayer group = ZelLayer_makeGroup(nullptr, {{0.5f, 0.5f}, 0, {2, 2}});
	ZelListAppendValue_ZelSceneObject(ZelSceneObject_getChildObjects(group), rounded);
	Held rl(ZelRenderedLayers_make(group, 1000, 1000, 1, nullptr));

	// The group's frame: (0.7, 0.5) in the window is (0.1, 0) there.
	ZelPoint2d local;
	// Undoes only the group's transform, not the layer's own: (0.7 - 0.5) / 2 = 0.1, which is
	// where the layer sits in its group.
	ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPointLayer(rl, 2, &local, {0.7f, 0.5f}));
	EXPECT_NEAR(local.x, 0.1f, 1e-6);
	EXPECT_NEAR(local.y, 0, 1e-6);
	EXPECT_FALSE(ZelRenderedLayers_getInverseTransformedPointLayer(rl, 99, &local, {0, 0}));

	// The shape's own frame: its drawn right edge is x = 0.5, and back again.
	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject found;
	// The list starts empty and is filled with the layers above the one found. The calls below
	// need it to apply the group's shift and scale, so this search must come first.
	ASSERT_TRUE(ZelRenderedLayers_findLayerId(rl, 2, ancestors, &found));
	ASSERT_TRUE(ZelRenderedLayers_getInverseTransformedPoint(rl, ancestors, found, &local, {1.1f, 0.5f}));
	// (1.1 - 0.5) / 2 = 0.3 in the group, less the layer's own 0.1 is 0.2, and divided by its
	// width of 0.4 that gives 0.5.
	EXPECT_NEAR(local.x, 0.5f, 1e-6);
	ZelPoint2d back;
	ASSERT_TRUE(ZelRenderedLayers_getTransformedPoint(rl, ancestors, found, &back, local));
	EXPECT_NEAR(back.x, 1.1f, 1e-6);
	EXPECT_NEAR(back.y, 0.5f, 1e-6);

	// Corners on screen: 0.4 × 0.2 doubled by the group, centred at (0.7, 0.5).
	ZelPoint2d center, corners[4];
	ASSERT_TRUE(ZelRenderedLayers_getTransformedLayer(rl, ancestors, found, &center, corners, false));
	EXPECT_NEAR(center.x, 0.7f, 1e-6);
	EXPECT_NEAR(center.y, 0.5f, 1e-6);
	// The doubled size is 0.8 × 0.4, so the smallest x is 0.7 - 0.4 = 0.3 and the largest y is 0.5
	// + 0.2 = 0.7.
	EXPECT_NEAR(corners[0].x, 0.3f, 1e-6);
	EXPECT_NEAR(corners[3].y, 0.7f, 1e-6);
	ZelList_ZelSceneObject_release(ancestors);

	// Nothing to measure: false, and the corners hold NaN.
	ZelLayer empty = ZelLayer_makeGroup(nullptr, identity2d);
	ZelLayer_retain(empty);
	// A null ancestor list is accepted for a layer that has nothing above it.
	EXPECT_FALSE(ZelRenderedLayers_getTransformedLayer(rl, nullptr, empty, &center, corners, true));
	EXPECT_TRUE(std::isnan(corners[0].x));
	ZelLayer_release(empty);
}

TEST_F(RenderedLayers, TextSize)
{
	// A record of size 0 × 0 gives no scale to convert points with, so the text measures 0 instead
	// of infinity or NaN.
	Held unknown(ZelRenderedLayers_make(nullptr, 0, 0, 1, nullptr));
	ZelText text = ZelText_make("Hello");
	// The text goes through several calls and needs a reference of its own until the end.
	ZelText_retain(text);
	ZelFont font = ZelFont_makeDefault();
	ZelPoint2d none = ZelRenderedLayers_getTextSize(unknown, text, font, false, 1, 0, INFINITY, true);
	EXPECT_EQ(none.x, 0);
	EXPECT_EQ(none.y, 0);

	// Window-sized text takes a larger share of a smaller window; scene-sized text does not.
	Held small(ZelRenderedLayers_make(nullptr, 500, 500, 1, nullptr));
	Held large(ZelRenderedLayers_make(nullptr, 1000, 1000, 1, nullptr));
	ZelPoint2d a = ZelRenderedLayers_getTextSize(small, text, font, false, 1, 0, INFINITY, true);
	ZelPoint2d b = ZelRenderedLayers_getTextSize(large, text, font, false, 1, 0, INFINITY, true);
	// Has to be an ASSERT: b.x is a divisor below, and a size of 0 would make the comparisons
	// meaningless.
	ASSERT_GT(b.x, 0);
	// The text needs as many pixels in both windows, and half the window means twice the share.
	// The ratio of height to width must not change.
	EXPECT_NEAR(a.x, 2 * b.x, 1e-5);
	EXPECT_NEAR(a.y / a.x, b.y / b.x, 1e-5);
	ZelPoint2d c = ZelRenderedLayers_getTextSize(small, text, font, true, 1, 0, INFINITY, true);
	ZelPoint2d d = ZelRenderedLayers_getTextSize(large, text, font, true, 1, 0, INFINITY, true);
	EXPECT_FLOAT_EQ(c.x, d.x);
	EXPECT_EQ(ZelRenderedLayers_getTextSize(large, ZelText_make(""), font, true, 1, 0, INFINITY, true).x, 0);
	ZelText_release(text);
}

TEST_F(RenderedLayers, UpdateTakesWhatTheNewerRecordKnows)
{
	FakeWindow window;
	window.width = 800;
	window.height = 600;
	window.scale = 2;
	{
		ZelLayer root = ZelLayer_makeColor(nullptr, grey, {0, 0}, 0, 1, 1);
		// Starts with a root, an interaction list and a size of 1 × 1, so that the checks below
		// can tell what update keeps and what it replaces.
		Held kept(ZelRenderedLayers_make(root, 1, 1, 1, ZelListCreate_ZelInteraction()));
		Held newer(ZelRenderedLayers_makeEmpty());
		ZelRenderedLayers_setWindow(newer, &window);
		EXPECT_TRUE(ZelRenderedLayers_windowChanged(kept, newer));
		// The question has a direction: a newer record that knows no window does not count as a
		// change.
		EXPECT_FALSE(ZelRenderedLayers_windowChanged(newer, kept));

		bool changed = false;
		ZelRenderedLayers_update(kept, newer, &changed);
		EXPECT_TRUE(changed);
		// The newer record has no root, so the old one stays. Interactions are different: they are
		// taken over even when the newer record has none, since old events must not be seen again.
		EXPECT_EQ(ZelRenderedLayers_getRootSceneObject(kept), root);
		EXPECT_EQ(ZelRenderedLayers_getInteractions(kept), nullptr);
		unsigned long wide, high;
		float scale;
		ASSERT_TRUE(ZelRenderedLayers_getRenderingDimensions(kept, &wide, &high, &scale));
		// The newer record was given only a window, so 800 × 600 at scale 2 comes from fakeSize.
		EXPECT_EQ(wide, 800u);
		EXPECT_EQ(high, 600u);
		EXPECT_EQ(scale, 2);
		EXPECT_FALSE(ZelRenderedLayers_windowChanged(kept, newer));

		// Repeating the update with the same window and size must report no change.
		ZelRenderedLayers_update(kept, newer, &changed);
		EXPECT_FALSE(changed);
		window.scale = NAN;
		ZelRenderedLayers_update(kept, newer, &changed);
		EXPECT_TRUE(changed);
		ZelRenderedLayers_update(kept, newer, &changed);
		EXPECT_TRUE(changed) << "a NaN scale never matches";
		// One reference for each record. The repeated updates with the same window must not add to
		// the count.
		EXPECT_EQ(window.references, 2);
	}
	// The block above has ended and both records are gone, so each retain has been matched by a
	// release.
	EXPECT_EQ(window.references, 0);
}

TEST_F(RenderedLayers, JsonAndSummary)
{
	Held empty(ZelRenderedLayers_makeEmpty());
	EXPECT_EQ(take(ZelRenderedLayers_getString(empty)), "{}");
	EXPECT_EQ(take(ZelRenderedLayers_getSummary(empty)), "");

	// Known but 0 × 0: written, and read back as unknown.
	ZelRenderedLayers_setRenderingDimensions(empty, 0, 0, 1);
	// A size that was set is written even when it is 0 × 0, so this differs from the "{}" of a
	// record whose size is unknown.
	EXPECT_EQ(take(ZelRenderedLayers_getString(empty)), "{\"pixelsWide\":0,\"pixelsHigh\":0,\"backingScaleFactor\":1.0}");
	json_object *json = ZelRenderedLayers_getJson(empty);
	Held zero(ZelRenderedLayers_makeFromJson(json));
	// The test owns the JSON and drops it once the record is built, so nothing read from the
	// record later may depend on it.
	json_object_put(json);
	unsigned long wide, high;
	float scale;
	EXPECT_FALSE(ZelRenderedLayers_getRenderingDimensions(zero, &wide, &high, &scale));

	FakeWindow window;
	Held full(ZelRenderedLayers_makeWithWindow(ZelLayer_makeColor(ZelText_make("box"), grey, {0, 0}, 0, 1, 1), 640, 480, 2, &window,
												ZelListCreate_ZelInteraction()));
	json = ZelRenderedLayers_getJson(full);
	Held copy(ZelRenderedLayers_makeFromJson(json));
	json_object_put(json);
	ASSERT_TRUE(ZelRenderedLayers_getRenderingDimensions(copy, &wide, &high, &scale));
	EXPECT_EQ(wide, 640u);
	EXPECT_EQ(high, 480u);
	EXPECT_EQ(scale, 2);
	ZelWindowReference read = nullptr;
	ASSERT_TRUE(ZelRenderedLayers_getWindow(copy, &read));
	// The copy has the very same window, since fakeJson stored its address.
	EXPECT_EQ(read, &window);
	EXPECT_NE(ZelRenderedLayers_getInteractions(copy), nullptr);
	// The name is printed as JSON, hence the quotation marks inside the expected text.
	EXPECT_EQ(take(ZelText_getString(ZelSceneObject_getName(ZelRenderedLayers_getRootSceneObject(copy)))), "\"box\"");
	EXPECT_EQ(take(ZelRenderedLayers_getString(copy)), take(ZelRenderedLayers_getString(full)));

	std::string summary = take(ZelRenderedLayers_getSummary(full));
	std::string expectedStart = "<p>Title: “Fake”</p><p>Size: 640×480 @ 2x</p><p>";
	// Only the start and the closing tag are compared, so the wording of the layer's own summary
	// can change freely.
	EXPECT_EQ(summary.substr(0, expectedStart.size()), expectedStart);
	EXPECT_EQ(summary.substr(summary.size() - 4), "</p>");

	json = json_object_new_int(3);
	Held broken(ZelRenderedLayers_makeFromJson(json));
	json_object_put(json);
	// JSON that is not an object still gives a usable record, just one without a root.
	EXPECT_EQ(ZelRenderedLayers_getRootSceneObject(broken), nullptr);
}
