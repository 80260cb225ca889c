// The arrangement classes: where column, row and grid put each layer (tables
// of alignments, anchors, spacings and own offsets), measuring for the last
// window they were told of, missing and empty layers, the grid's cells and
// scaling, and one grid drawn and read back. Also the generated catalogue of
// the layer, window and screen classes run through its lifecycle, its start
// event chaining the window-property classes.

#include "LayerClassesTestSupport.h"
#include "TextTestSupport.h"
#include "ZelTestRuntime.h"
#include "layers.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"
#include "ZelList_ZelWindowProperty.h"
#include "ZelSceneRenderer.h"
#include "ZelSceneText.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using namespace layertest;
using zel::nodetest::HeapSlot;

ZelAnchor anchorOf(ZelHorizontalAlignment h, ZelVerticalAlignment v)
{
	return ZelAnchor_make(h, v);
}

/// Where a child of an arranged group lies in the window: its rectangle
/// measured for `viewport` plus the group's translation.
Edges placed(ZelLayer group, uint64_t position, FakeWindow viewport = {})
{
	ZelRectangle r = ZelLayer_getBoundingRectangle(child(group, position), viewport.width, viewport.height, viewport.scale);
	ZelPoint3d at = ZelSceneObject_getTranslation(group);
	r.center.x += at.x;
	r.center.y += at.y;
	return edgesOf(r);
}

/// A column or row node: its counted block, its output port, and one event
/// through its entry point (the alignment is the class's own type).
template <void *(*Init)(void), void (*Fini)(void **), class Alignment,
		  void (*Event)(void **, ZelList_ZelLayer, ZelRenderedLayers, bool, Alignment, ZelAnchor, ZelPoint2d, ZelReal, ZelLayer *)>
struct ArrangeNode
{
	HeapSlot slot{Init};
	LayerOutput out;
	~ArrangeNode() { slot.finish(Fini); }
	uint64_t id() const { return *static_cast<const uint64_t *>(slot.get()); }
	ZelLayer operator()(ZelList_ZelLayer layers, ZelRenderedLayers rl, Alignment alignment, ZelAnchor anchor, ZelPoint2d position,
						double spacing)
	{
		slot.call([&](void **s) {
			out.run([&](ZelLayer *layer, bool *) { Event(s, layers, rl, rl != nullptr, alignment, anchor, position, spacing, layer); });
		});
		return out.value;
	}
};
using ColumnNode = ArrangeNode<zel_layer_arrange_column__nodeInstanceInit, zel_layer_arrange_column__nodeInstanceFini, ZelHorizontalAlignment,
							   zel_layer_arrange_column__nodeInstanceEvent>;
using RowNode = ArrangeNode<zel_layer_arrange_row__nodeInstanceInit, zel_layer_arrange_row__nodeInstanceFini, ZelVerticalAlignment,
							zel_layer_arrange_row__nodeInstanceEvent>;

ZelLayer arrangeGrid(uint64_t id, LayerOutput &out, ZelList_ZelLayer layers, bool scaleToFit, ZelAnchor anchor, ZelPoint2d center, double width,
					 ZelInteger columns, double height, ZelInteger rows)
{
	out.run([&](ZelLayer *layer, bool *) {
		zel_layer_arrange_grid__nodeInstanceEvent(&id, layers, scaleToFit, anchor, center, width, columns, height, rows, layer);
	});
	return out.value;
}

/// Expected left and top edges of one placed layer.
struct Corner
{
	double left, top;
};

void expectCorners(ZelLayer group, std::initializer_list<Corner> corners, const std::string &what)
{
	ASSERT_EQ(childCount(group), corners.size()) << what;
	uint64_t position = 1;
	for (const Corner &c : corners)
	{
		Edges e = placed(group, position);
		EXPECT_NEAR(e.left, c.left, 1e-5) << what << ", layer " << position;
		EXPECT_NEAR(e.top, c.top, 1e-5) << what << ", layer " << position;
		++position;
	}
}

const ZelAnchor leftTop = anchorOf(ZelHorizontalAlignment_Left, ZelVerticalAlignment_Top);
}

TEST(ArrangeLayersInColumn, PlacesEachLayerBelowTheOneBefore)
{
	// A is 0.2 × 0.1, B 0.4 × 0.1 (the widest); A' is A moved 0.05 to the right by its own translation.
	struct Case
	{
		const char *what;
		bool offsetA;
		ZelHorizontalAlignment alignment;
		ZelAnchor anchor;
		ZelPoint2d position;
		double spacing;
		Corner a, b;
	} cases[] = {
		{"left, left-top", false, ZelHorizontalAlignment_Left, leftTop, {0, 0}, 0.02, {0, 0}, {0, -0.12}},
		{"left, center-top", false, ZelHorizontalAlignment_Left, anchorOf(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Top), {0, 0},
		 0.02, {-0.2, 0}, {-0.2, -0.12}},
		{"center, left-top", false, ZelHorizontalAlignment_Center, leftTop, {0, 0}, 0.02, {0.1, 0}, {0, -0.12}},
		{"right, right-bottom", false, ZelHorizontalAlignment_Right, anchorOf(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom),
		 {0, 0}, 0.02, {-0.2, 0.22}, {-0.4, 0.1}},
		{"left, centred, moved", false, ZelHorizontalAlignment_Left, ZelAnchor_makeCentered(), {0.3f, -0.2f}, 0.02, {0.1, -0.09}, {0.1, -0.21}},
		{"negative spacing overlaps", false, ZelHorizontalAlignment_Left, leftTop, {0, 0}, -0.05, {0, 0}, {0, -0.05}},
		{"own translation kept as an offset", true, ZelHorizontalAlignment_Left, leftTop, {0, 0}, 0.02, {0.05, 0}, {0, -0.12}},
	};
	for (const Case &c : cases)
	{
		ZelLayer a = box(0.2f, 0.1f, {c.offsetA ? 0.05f : 0, 0}), b = box(0.4f, 0.1f);
		Held<ZelList_ZelLayer> layers = layerList({a, b});
		ColumnNode node;
		ZelLayer column = node(layers, nullptr, c.alignment, c.anchor, c.position, c.spacing);
		expectCorners(column, {c.a, c.b}, c.what);
		EXPECT_EQ(ZelLayer_getId(column), node.id()) << c.what;
		EXPECT_NE(child(column, 1), a) << c.what;  // copies: the inputs stay where they were
		EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(a).x, c.offsetA ? 0.05f : 0) << c.what;
		EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(b).y, 0) << c.what;
	}
}

TEST(ArrangeLayersInRow, PlacesEachLayerAfterTheOneBefore)
{
	// A is 0.2 × 0.1, B 0.3 × 0.2 (the tallest); the spacing is 0.02.
	struct Case
	{
		const char *what;
		ZelVerticalAlignment alignment;
		ZelAnchor anchor;
		Corner a, b;
	} cases[] = {
		{"top, left-top", ZelVerticalAlignment_Top, leftTop, {0, 0}, {0.22, 0}},
		{"center, left-top", ZelVerticalAlignment_Center, leftTop, {0, -0.05}, {0.22, 0}},
		{"bottom, right-bottom", ZelVerticalAlignment_Bottom, anchorOf(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom),
		 {-0.52, 0.1}, {-0.3, 0.2}},
		{"top, centred", ZelVerticalAlignment_Top, ZelAnchor_makeCentered(), {-0.26, 0.1}, {-0.04, 0.1}},
		{"center, center-bottom", ZelVerticalAlignment_Center, anchorOf(ZelHorizontalAlignment_Center, ZelVerticalAlignment_Bottom),
		 {-0.26, 0.15}, {-0.04, 0.2}},
	};
	for (const Case &c : cases)
	{
		Held<ZelList_ZelLayer> layers = layerList({box(0.2f, 0.1f), box(0.3f, 0.2f)});
		RowNode node;
		ZelLayer row = node(layers, nullptr, c.alignment, c.anchor, {0, 0}, 0.02);
		expectCorners(row, {c.a, c.b}, c.what);
		EXPECT_EQ(ZelLayer_getId(row), node.id()) << c.what;
	}
}

TEST(ArrangeLayers, EmptyAndMissingLayers)
{
	Held<ZelList_ZelLayer> none = layerList({});
	ColumnNode column;
	RowNode row;
	for (ZelLayer group : {column(none, nullptr, ZelHorizontalAlignment_Left, leftTop, {0.3f, 0.4f}, 0.1),
						   row(nullptr, nullptr, ZelVerticalAlignment_Top, leftTop, {0.3f, 0.4f}, 0.1)})
	{
		ASSERT_NE(group, nullptr);
		EXPECT_EQ(childCount(group), 0u);
		EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(group).x, 0.3f);
		EXPECT_FLOAT_EQ(ZelSceneObject_getTranslation(group).y, 0.4f);
	}
	EXPECT_EQ(ZelLayer_getId(column.out.value), column.id());
	EXPECT_EQ(ZelLayer_getId(row.out.value), row.id());

	// A missing layer, or one with nothing to draw, takes one gap and nothing else;
	// no NaN reaches a translation.
	Held<ZelList_ZelLayer> gapped = layerList({box(0.2f, 0.1f), nullptr, ZelLayer_makeGroup(nullptr, ZelTransform2d_makeIdentity()),
											   box(0.2f, 0.1f)});
	ZelLayer stacked = column(gapped, nullptr, ZelHorizontalAlignment_Left, leftTop, {0, 0}, 0.02);
	ASSERT_EQ(childCount(stacked), 4u);
	EXPECT_EQ(child(stacked, 2), nullptr);
	EXPECT_NEAR(placed(stacked, 4).top, -0.1 - 3 * 0.02, 1e-5);
	EXPECT_FALSE(std::isnan(ZelSceneObject_getTranslation(child(stacked, 3)).x));
	ZelLayer lined = row(gapped, nullptr, ZelVerticalAlignment_Top, leftTop, {0, 0}, 0.02);
	EXPECT_NEAR(placed(lined, 4).left, 0.2 + 3 * 0.02, 1e-5);
	EXPECT_FALSE(std::isnan(edgesOf(bounds(lined)).left));
}

TEST(ArrangeLayers, MeasureForTheLastWindowTheyWereToldOf)
{
	// A text that keeps its pixel size (not scaled with the scene) above a box:
	// the box's top edge sits one text height down, and that height in window
	// units depends on the window's width.
	FakeWindowAccess access;
	FakeWindow window{2 * ZelGraphicsWindowDefaultWidth, ZelGraphicsWindowDefaultWidth, 1};
	Held<ZelRenderedLayers> report = FakeWindowAccess::reportOf(&window);
	Held<ZelRenderedLayers> nothing(ZelRenderedLayers_makeEmpty(), ZelRenderedLayers_retain, ZelRenderedLayers_release);
	HeldText text("Measured");
	Held<ZelList_ZelLayer> layers = layerList({ZelSceneText_make(text, pinnedFont(30), false, INFINITY, ZelAnchor_makeCentered()), box(0.2f, 0.1f)});

	ColumnNode column;
	RowNode row;
	double heights[3], widths[3];
	ZelRenderedLayers reports[3] = {nothing, report, nothing};  // before any window, with one, after it
	for (int i = 0; i < 3; ++i)
	{
		heights[i] = -placed(column(layers, reports[i], ZelHorizontalAlignment_Left, leftTop, {0, 0}, 0), 2).top;
		widths[i] = placed(row(layers, reports[i], ZelVerticalAlignment_Top, leftTop, {0, 0}, 0), 2).left;
	}
	EXPECT_GT(heights[0], 0.01);
	EXPECT_GT(widths[0], 3 * heights[0]);
	// Twice the default width: half as large. A later report without a window keeps the window.
	EXPECT_NEAR(heights[1], heights[0] / 2, 1e-5);
	EXPECT_NEAR(widths[1], widths[0] / 2, 1e-5);
	EXPECT_NEAR(heights[2], heights[1], 1e-6);
	EXPECT_NEAR(widths[2], widths[1], 1e-6);
}

TEST(ArrangeLayers, TextLabelsLineUpWhateverTheirOwnAnchor)
{
	// Labels from the text maker, each anchored differently about its origin
	// (so its extent is off its translation in a different way), in a window 1440 × 900 at backing scale 2: the column lines up
	// their left edges and stacks them by their heights measured through the
	// pinned font; the row lines up their top edges.
	FakeWindowAccess access;
	FakeWindow window{2880, 1800, 2};
	Held<ZelRenderedLayers> report = FakeWindowAccess::reportOf(&window);
	const char *texts[3] = {"Folder", "Playlist position", "Elapsed"};
	const ZelAnchor anchors[3] = {leftTop, ZelAnchor_makeCentered(), anchorOf(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Bottom)};
	LayerOutput labels[3];
	double widths[3], heights[3];
	for (int i = 0; i < 3; ++i)
	{
		HeldText text(texts[i]);
		uint64_t id = 60 + i;
		labels[i].run([&](ZelLayer *layer, bool *) {
			zel_layer_make_text2__nodeInstanceEvent(&id, text, pinnedFont(18 + 6 * i), anchors[i], {0, 0}, 0, INFINITY, 1, layer);
		});
		ZelRectangle r = ZelLayer_getBoundingRectangle(labels[i].value, window.width, window.height, window.scale);
		widths[i] = r.size.x;
		heights[i] = r.size.y;
		ASSERT_GT(heights[i], 0.01) << texts[i];
	}
	Held<ZelList_ZelLayer> layers = layerList({labels[0].value, labels[1].value, labels[2].value});

	ColumnNode column;
	ZelLayer stacked = column(layers, report, ZelHorizontalAlignment_Left, leftTop, {-0.9f, 0.5f}, 0.01);
	RowNode row;
	ZelLayer lined = row(layers, report, ZelVerticalAlignment_Top, leftTop, {-0.9f, 0.5f}, 0.01);
	double top = 0.5, left = -0.9;
	for (uint64_t i = 0; i < 3; ++i)
	{
		Edges c = placed(stacked, i + 1, window);
		EXPECT_NEAR(c.left, -0.9, 1e-5) << texts[i];
		EXPECT_NEAR(c.top, top, 1e-5) << texts[i];
		top -= heights[i] + 0.01;
		Edges r = placed(lined, i + 1, window);
		EXPECT_NEAR(r.top, 0.5, 1e-5) << texts[i];
		EXPECT_NEAR(r.left, left, 1e-5) << texts[i];
		left += widths[i] + 0.01;
		EXPECT_EQ(ZelSceneObject_getType(child(stacked, i + 1)), ZelSceneObjectSubType_Text);  // still one text object each
	}
}

TEST(ArrangeLayersInGrid, FillsCellsRowByRowFromTheTopLeft)
{
	// A 2 × 1 rectangle centred at (0.2, -0.1), 2 columns by 2 rows: cells 1 wide and 0.5 high.
	const double cells[4][2] = {{-0.3, 0.15}, {0.7, 0.15}, {-0.3, -0.35}, {0.7, -0.35}};
	ZelLayer layers[5];
	for (int i = 0; i < 5; ++i)
		ZelLayer_retain(layers[i] = box(0.1f, 0.1f, {i == 1 ? 0.02f : 0, 0}));  // the second keeps its own offset
	struct Case
	{
		uint64_t count;
		ZelInteger columns, rows;
		uint64_t placed;
	} cases[] = {{5, 2, 2, 4}, {3, 2, 2, 3}, {4, 0, 2, 0}, {4, 2, -1, 0}, {4, 0, INT64_MAX, 0}};
	for (const Case &c : cases)
	{
		Held<ZelList_ZelLayer> list = layerList({});
		for (uint64_t i = 0; i < c.count; ++i)
			ZelListAppendValue_ZelLayer(list, layers[i]);
		LayerOutput out;
		ZelLayer grid = arrangeGrid(31, out, list, false, ZelAnchor_makeCentered(), {0.2f, -0.1f}, 2, c.columns, 1, c.rows);
		std::string what = std::to_string(c.count) + " layers, " + std::to_string(c.columns) + " × " + std::to_string(c.rows);
		ASSERT_EQ(childCount(grid), c.placed) << what;
		EXPECT_EQ(ZelLayer_getId(grid), 31u) << what;
		for (uint64_t i = 1; i <= c.placed; ++i)
			expectRectangle(bounds(child(grid, i)), cells[i - 1][0] + (i == 2 ? 0.02 : 0), cells[i - 1][1], 0.1, 0.1, what.c_str());
	}

	// An empty list still reads one cell's worth (no layer): nothing visible.
	LayerOutput out;
	ZelLayer empty = arrangeGrid(31, out, layerList({}), false, ZelAnchor_makeCentered(), {0, 0}, 1, 3, 1, 3);
	ASSERT_LE(childCount(empty), 1u);
	EXPECT_TRUE(std::isnan(bounds(empty).center.x));

	// The grid's anchor point at the centre input: a full grid's top left corner.
	Held<ZelList_ZelLayer> four = layerList({layers[0], layers[2], layers[3], layers[4]});
	ZelLayer anchored = arrangeGrid(31, out, four, false, leftTop, {0.2f, -0.1f}, 2, 2, 1, 2);
	Edges e = edgesOf(bounds(anchored));
	EXPECT_NEAR(e.left, 0.2, 1e-5);
	EXPECT_NEAR(e.top, -0.1, 1e-5);
	EXPECT_EQ(ZelLayer_getId(anchored), 31u);
	for (ZelLayer layer : layers)
		ZelLayer_release(layer);
}

TEST(ArrangeLayersInGrid, ScalesToFitItsCellKeepingTheAspect)
{
	struct Case
	{
		float w, h;
		bool scale;
		double fittedW, fittedH;
	} cases[] = {
		{0.4f, 0.2f, true, 0.5, 0.25},  // twice as wide as high: the cell's width
		{0.1f, 0.4f, true, 0.125, 0.5}, // tall: the cell's height
		{0.1f, 0.1f, true, 0.5, 0.5},
		{0.4f, 0.2f, false, 0.4, 0.2},
	};
	for (const Case &c : cases)
	{
		LayerOutput out;
		ZelLayer grid = arrangeGrid(1, out, layerList({box(c.w, c.h)}), c.scale, ZelAnchor_makeCentered(), {0, 0}, 0.5, 1, 0.5, 1);
		expectRectangle(bounds(child(grid, 1)), 0, 0, c.fittedW, c.fittedH, c.scale ? "scaled" : "as it is");
	}
}

TEST(ArrangeLayersInGrid, LayerOfNoSizeIsNotScaled)
{
	// An empty label measures 0 × 0: scaling it to its cell would give it an
	// infinite scale, and the grid's bounds and hit tests would turn to NaN.
	HeldText emptyText("");
	uint64_t textId = 41;
	LayerOutput label;
	label.run([&](ZelLayer *layer, bool *) {
		zel_layer_make_text2__nodeInstanceEvent(&textId, emptyText, pinnedFont(20), ZelAnchor_makeCentered(), {0, 0}, 0, INFINITY, 1, layer);
	});
	ZelLayer square = box(0.1f, 0.1f);
	ZelLayer_setId(square, 42);
	LayerOutput out;
	ZelLayer grid = arrangeGrid(43, out, layerList({label.value, square, ZelLayer_makeGroup(nullptr, ZelTransform2d_makeIdentity())}), true,
								ZelAnchor_makeCentered(), {0, 0}, 1.5, 3, 0.5, 1);
	ASSERT_EQ(childCount(grid), 3u);
	for (uint64_t i : {1u, 3u})
	{
		ZelTransform t = ZelSceneObject_getTransform(child(grid, i));
		EXPECT_EQ(t.scale.x, 1) << i;
		EXPECT_EQ(t.scale.y, 1) << i;
	}
	// Finite bounds: the square scaled to its cell, and the empty label's point at its cell's centre.
	expectRectangle(bounds(child(grid, 2)), 0, 0, 0.5, 0.5);
	expectRectangle(bounds(grid), -0.125, 0, 0.75, 0.5);
	Held<ZelRenderedLayers> rl(ZelRenderedLayers_make(grid, 1000, 1000, 1, nullptr), ZelRenderedLayers_retain, ZelRenderedLayers_release);
	EXPECT_TRUE(ZelRenderedLayers_isPointInLayerId(rl, 43, {0.2f, 0.2f}));
	EXPECT_FALSE(ZelRenderedLayers_isPointInLayerId(rl, 43, {0.6f, 0}));
	EXPECT_TRUE(ZelRenderedLayers_isPointInLayerId(rl, 42, {-0.2f, -0.2f}));
}

TEST(ArrangeLayersInGrid, DrawsEachLayerInItsCell)
{
	ASSERT_NE(ZelGlContext_getShared(), nullptr);
	// Three coloured rectangles from the rectangle maker in a 2 × 2 grid filling the frame; the fourth cell stays empty.
	const ZelColor colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
	LayerOutput made[3];
	uint64_t id = 51;
	for (int i = 0; i < 3; ++i)
		made[i].run([&](ZelLayer *layer, bool *) {
			zel_layer_make_rect__nodeInstanceEvent(&id, colors[i], ZelAnchor_makeCentered(), {0, 0}, 0, 0.8, 0.8, 1, i == 1 ? 0.3 : 0, 1, layer);
		});
	LayerOutput out;
	ZelLayer grid = arrangeGrid(52, out, layerList({made[0].value, made[1].value, made[2].value}), false, ZelAnchor_makeCentered(), {0, 0}, 2, 2, 2, 2);

	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelRetain(renderer);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 64, 64);
	ZelSceneRenderer_setRootSceneObject(renderer, grid);
	ZelImage image = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 0, nullptr, false);
	ZelRelease(renderer);
	ASSERT_NE(image, nullptr);
	Held<ZelImage> held(image, ZelImage_retain, ZelImage_release);
	const unsigned char *rgba = static_cast<const unsigned char *>(ZelImage_getBuffer(image, GL_RGBA));
	ASSERT_NE(rgba, nullptr);

	if (const char *folder = getenv("QOBA_SNAPSHOT_DIR"))  // a picture to look at
		if (FILE *f = fopen((std::string(folder) + "/grid.ppm").c_str(), "wb"))
		{
			fprintf(f, "P6 64 64 255\n");
			for (int y = 63; y >= 0; --y)
				for (int x = 0; x < 64; ++x)
					fwrite(rgba + (y * 64 + x) * 4, 1, 3, f);
			fclose(f);
		}

	// Rows of the read-back run bottom first; cell centres at 16 and 48.
	struct Probe
	{
		int x, y;
		unsigned char r, g, b, a;
	} probes[] = {{16, 48, 255, 0, 0, 255}, {48, 48, 0, 255, 0, 255}, {16, 16, 0, 0, 255, 255}, {48, 16, 0, 0, 0, 0},
				  {1, 62, 0, 0, 0, 0}};  // the margin outside the 0.8-wide rectangles
	for (const Probe &p : probes)
	{
		const unsigned char *px = rgba + (p.y * 64 + p.x) * 4;
		EXPECT_NEAR(px[0], p.r, 3) << p.x << ", " << p.y;
		EXPECT_NEAR(px[1], p.g, 3) << p.x << ", " << p.y;
		EXPECT_NEAR(px[2], p.b, 3) << p.x << ", " << p.y;
		EXPECT_NEAR(px[3], p.a, 3) << p.x << ", " << p.y;
	}
}

TEST(LayerClassesCatalogue, EveryClassLivesAndTheStartBuildsADescription)
{
	size_t registered = ZelHeap_getRegisteredCount();
	{
		TestRuntime runtime(false);
		NodeLayerCatalogue__bindRuntimeState(&runtime.runtime);
		CompositionState *state = zelCreateCompositionState(&runtime.runtime, "Top");
		NodeLayerCatalogue__compositionAddNodeMetadata(state);
		zelInitContextForTopLevelComposition(state, true, 0);
		NodeLayerCatalogue__compositionPerformDataOnlyTransmissions(state);
		NodeLayerCatalogue__installTriggerFunctions(state);
		NodeLayerCatalogue__nodeInstanceInit(state);
		// The column's block holds the node's id and its own rendered layers.
		void *column = zelGetNodeContextInstanceData(zelGetNodeContext(state, test_node_layer_catalogue::Column__node));
		ASSERT_NE(column, nullptr);
		EXPECT_NE(**static_cast<uint64_t **>(column), 0u);
		NodeLayerCatalogue__nodeInstanceTriggerStart(state);
		ASSERT_TRUE(runtime.settle());

		// Position, size, resizable and title, in the order of the chain.
		ZelWindowDescription description = *static_cast<ZelWindowDescription *>(zelGetDataForPort(state, "Title:changedWindowDescription"));
		ASSERT_EQ(ZelListGetCount_ZelWindowProperty(description), 4u);
		const int32_t types[4] = {ZelWindowPropertyType_Position, ZelWindowPropertyType_Size, ZelWindowPropertyType_Resizable,
								  ZelWindowPropertyType_Title};
		for (uint64_t i = 0; i < 4; ++i)
			EXPECT_EQ(ZelListGetValue_ZelWindowProperty(description, i + 1).type, types[i]) << i;
		ZelWindowProperty position = ZelListGetValue_ZelWindowProperty(description, 1);
		EXPECT_EQ(position.left, 40);
		EXPECT_EQ(position.top, -60);
		EXPECT_EQ(position.unit, ZelCoordinateUnit_Pixels);
		EXPECT_EQ(ZelListGetValue_ZelWindowProperty(description, 2).width, 800);
		EXPECT_EQ(ZelListGetValue_ZelWindowProperty(description, 3).resizable, 1);
		EXPECT_EQ(std::string(ZelListGetValue_ZelWindowProperty(description, 4).title), "QOBA CTRL");

		NodeLayerCatalogue__nodeInstanceTriggerStop(state);
		NodeLayerCatalogue__nodeInstanceFini(state);
		zelFiniContextForTopLevelComposition(state);
		zelFreeCompositionState(state);
		NodeLayerCatalogue__bindRuntimeState(nullptr);
	}
	EXPECT_EQ(ZelHeap_getRegisteredCount(), registered);
}
