// Fuzz target for the JSON of GPU values that a supervising process or a
// port's text hands the program: images (pointer, colour and surface forms,
// at any dimensions), shaders, meshes, fonts, cube maps, video frames, scene
// objects, layers, rendered layers and their lists, read, written and read
// back; and pointer forms near live objects (issued and read once, read
// twice, never issued, near misses, of another kind), nested in scene
// objects and layers.

#include "ZelFuzzSupport.h"

#include "ZelCubemap.h"
#include "ZelFont.h"
#include "ZelGlContext.h"
#include "ZelImageJson.h"
#include "ZelLayer.h"
#include "ZelList_ZelImage.h"
#include "ZelList_ZelLayer.h"
#include "ZelList_ZelSceneObject.h"
#include "ZelMesh.h"
#include "ZelRenderedLayers.h"
#include "ZelSceneObject.h"
#include "ZelShader.h"
#include "ZelShaderBuiltins.h"
#include "ZelVideoFrame.h"

namespace
{

using namespace zel::fuzz;

/// An image, a shader and a mesh that live for the process, whose pointer forms inputs aim at.
struct Live
{
	ZelImage image = nullptr;
	ZelShader shader = nullptr;
	ZelMesh mesh = nullptr;
	ZelImage gone = nullptr;  ///< the address of an image freed (its form is refused)

	Live()
	{
		image = ZelImage_makeColorImage(ZelColor_makeWithRGBA(1, 0, 0, 1), 4, 2);
		ZelRetain(image);
		shader = ZelShader_makeUnlitColorShader(ZelColor_makeWithRGBA(0, 1, 0, 1));
		ZelRetain(shader);
		mesh = ZelMesh_makeQuad();
		ZelRetain(mesh);
		ZelImage freed = ZelImage_makeColorImage(ZelColor_makeWithRGBA(0, 0, 1, 1), 2, 2);
		ZelRetain(freed);
		free(ZelImage_getString(freed));
		gone = freed;
		ZelRelease(freed);
	}
};

Live &live()
{
	static Live *objects = new Live;
	return *objects;
}

/// {"pointer": n} for an address near `object` (or exactly it, issued now
/// when `issue` is given: an object that is gone is never issued).
std::string pointerNear(const void *object, char *(*issue)(const void *), FuzzedDataProvider &data)
{
	switch (data.ConsumeIntegralInRange<int>(issue ? 0 : 1, 3))
	{
	case 0: return take(issue(object));  // issued now, read at most once below
	case 1: return "{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(object)) + "}";  // known, never issued as text now
	case 2: return "{\"pointer\":" + std::to_string(reinterpret_cast<uintptr_t>(object) + data.ConsumeIntegralInRange<int64_t>(-64, 64)) + "}";
	default: return "{\"pointer\":" + data.ConsumeRandomLengthString(24) + "}";
	}
}

char *issueImage(const void *object) { return ZelImage_getString((ZelImage)object); }
char *issueShader(const void *object) { return ZelShader_getString((ZelShader)object); }
char *issueMesh(const void *object) { return ZelMesh_getString((ZelMesh)object); }

/// A JSON text that names live objects in the places the readers look for them.
std::string withPointers(FuzzedDataProvider &data)
{
	Live &objects = live();
	auto image = [&] { return data.ConsumeBool() ? pointerNear(objects.image, issueImage, data) : pointerNear(objects.gone, nullptr, data); };
	auto shader = [&] { return pointerNear(objects.shader, issueShader, data); };
	auto mesh = [&] { return pointerNear(objects.mesh, issueMesh, data); };
	auto any = [&] {
		switch (data.ConsumeIntegralInRange<int>(0, 2))
		{
		case 0: return image();
		case 1: return shader();
		default: return mesh();
		}
	};
	std::string extra = data.ConsumeRandomLengthString(64);
	switch (data.ConsumeIntegralInRange<int>(0, 4))
	{
	case 0: return any();
	case 1: return "{\"id\":7,\"type\":\"mesh\",\"mesh\":" + mesh() + ",\"shader\":" + shader() + extra + "}";
	case 2:
		return "{\"type\":\"group\",\"childObjects\":[{\"type\":\"mesh\",\"mesh\":" + any() + "},{\"type\":\"text\",\"text\":\"t\",\"mesh\":" + mesh() + "}]" +
			   extra + "}";
	case 3: return "{\"image\":" + image() + ",\"timestamp\":1.5,\"id\":3" + extra + "}";  // a video frame
	default: return "[" + image() + "," + image() + extra + "]";  // an image list
	}
}

/// Reads `text` with each reader of this target (each reading a JSON object of its own, so that
/// a pointer form issued once is taken by the first reader that looks for that kind).
void readEveryWay(const std::string &text, FuzzedDataProvider &data)
{
	auto read = [&](auto reader) {
		json_object *json = parse(text);
		reader(json);
		json_object_put(json);
	};
	int32_t width = data.ConsumeIntegralInRange<int32_t>(-1, 70), height = data.ConsumeIntegralInRange<int32_t>(-1, 70);
	read([&](json_object *json) {
		ZelImage image = ZelImage_makeFromJsonWithDimensions(json, width, height);
		if (image)
		{
			ZelRetain(image);
			if ((width || height) && (image->pixelsWide != (unsigned long)width || image->pixelsHigh != (unsigned long)height))
				fail("an image read with dimensions is not of those dimensions", text);
			ZelRelease(image);
		}
	});
	read([](json_object *json) { drop(ZelShader_makeFromJson(json)); });
	read([](json_object *json) { drop(ZelMesh_makeFromJson(json)); });
	read([](json_object *json) {
		ZelSceneObject object = ZelSceneObject_makeFromJson(json);
		ZelSceneObject_retain(object);
		free(ZelSceneObject_getSummary(object));
		ZelSceneObject_release(object);
	});
	read([](json_object *json) {
		ZelVideoFrame frame = ZelVideoFrame_makeFromJson(json);
		ZelVideoFrame_retain(frame);
		free(ZelVideoFrame_getSummary(frame));
		ZelVideoFrame_release(frame);
	});
	read([](json_object *json) {
		ZelList_ZelImage images = ZelList_ZelImage_makeFromJson(json);
		ZelList_ZelImage_retain(images);
		free(ZelList_ZelImage_getSummary(images));
		ZelList_ZelImage_release(images);
	});
}

void pointersCase(FuzzedDataProvider &data)
{
	std::string text = withPointers(data);
	readEveryWay(text, data);
	// Read again: what was issued once is taken once.
	readEveryWay(text, data);
}

void anyJsonCase(FuzzedDataProvider &data)
{
	readEveryWay(data.ConsumeRemainingBytesAsString(), data);
}

std::vector<Case> cases()
{
	if (!ZelGlContext_getShared())
		fail("no OpenGL: the GPU values of this target need it");
	return {
		valueCase("image", ZEL_FUZZ_CONVENTION(ZelImage)),
		valueCase("shader", ZEL_FUZZ_CONVENTION(ZelShader)),
		valueCase("mesh", ZEL_FUZZ_CONVENTION(ZelMesh)),
		valueCase("font", ZEL_FUZZ_CONVENTION(ZelFont)),
		valueCase("cubemap", ZEL_FUZZ_CONVENTION(ZelCubemap)),
		valueCase("video-frame", ZEL_FUZZ_CONVENTION(ZelVideoFrame)),
		valueCase("scene-object", ZEL_FUZZ_CONVENTION(ZelSceneObject)),
		valueCase("layer", ZEL_FUZZ_CONVENTION(ZelLayer)),
		valueCase("rendered-layers", ZEL_FUZZ_CONVENTION(ZelRenderedLayers)),
		listCase("list-image", ZEL_FUZZ_LIST_FULL(ZelImage)),
		listCase("list-scene-object", ZEL_FUZZ_LIST_REDUCED(ZelSceneObject)),
		listCase("list-layer", ZEL_FUZZ_LIST_REDUCED(ZelLayer)),
		{"pointers", pointersCase},
		{"any-json", anyJsonCase},
	};
}

}

ZEL_FUZZ_TARGET(cases)
