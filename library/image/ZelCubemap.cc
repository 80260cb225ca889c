/*
 * Builds a reference-counted record of six cube-face images and turns it into JSON, text or an
 * HTML table. Both constructors end in ZelCubemap_makeFromImages, which takes one reference of
 * each face; ZelCubemap_free gives those references back. Wherever faces are handled by index, the
 * order is front, left, right, back, top, bottom, and the parallel arrays depend on it.
 */
#include "ZelCubemap.h"

#include "ZelHeap.h"
#include "ZelImageJson.h"

#include <cstdlib>
#include <string>

ZEL_TYPE_MODULE_DETAILS(ZelCubemap, "Cubemap", "A collection of images for the 6 sides of a cube",
	"[\"skybox\",\"environment map\",\"360\",\"180\",\"VR\",\"360vr\"]", "[]")

ZelCubemap ZelCubemap_makeFromImages(ZelImage front, ZelImage left, ZelImage right, ZelImage back, ZelImage top, ZelImage bottom)
{
	ZelCubemap cubemap = (ZelCubemap)calloc(1, sizeof(_ZelCubemap));
	if (!cubemap)
		return nullptr;
	ZelRegisterF(cubemap, ZelCubemap_free, "ZelCubemap", __LINE__, __func__, "cubemap");
	// The two arrays run in parallel: index 4 pairs &cubemap->top with top. An image passed for
	// two faces is retained twice, which matches the two releases in ZelCubemap_free.
	ZelImage *faces[] = {&cubemap->front, &cubemap->left, &cubemap->right, &cubemap->back, &cubemap->top, &cubemap->bottom};
	ZelImage images[] = {front, left, right, back, top, bottom};
	for (int i = 0; i < 6; ++i)
	{
		ZelImage_retain(images[i]);
		*faces[i] = images[i];
	}
	return cubemap;
}

ZelImage ZelCubemap_getFront(ZelCubemap cubemap)
{
	return cubemap ? cubemap->front : nullptr;
}

ZelImage ZelCubemap_getLeft(ZelCubemap cubemap)
{
	return cubemap ? cubemap->left : nullptr;
}

ZelImage ZelCubemap_getRight(ZelCubemap cubemap)
{
	return cubemap ? cubemap->right : nullptr;
}

ZelImage ZelCubemap_getBack(ZelCubemap cubemap)
{
	return cubemap ? cubemap->back : nullptr;
}

ZelImage ZelCubemap_getTop(ZelCubemap cubemap)
{
	return cubemap ? cubemap->top : nullptr;
}

ZelImage ZelCubemap_getBottom(ZelCubemap cubemap)
{
	return cubemap ? cubemap->bottom : nullptr;
}

char *ZelCubemap_getSummary(ZelCubemap cubemap)
{
	const char *names[] = {"Front", "Left", "Right", "Back", "Top", "Bottom"};
	// Going through the getters rather than the fields lets a NULL cube map through: it gives six
	// NULL faces and so six 0×0 rows.
	ZelImage faces[] = {ZelCubemap_getFront(cubemap), ZelCubemap_getLeft(cubemap), ZelCubemap_getRight(cubemap),
		ZelCubemap_getBack(cubemap), ZelCubemap_getTop(cubemap), ZelCubemap_getBottom(cubemap)};
	std::string text = "<table>";
	for (int i = 0; i < 6; ++i)
	{
		char *row = zel::type::formatText("<tr><th>%s</th><td>%lu×%lu</td></tr>", names[i],
			faces[i] ? faces[i]->pixelsWide : 0ul, faces[i] ? faces[i]->pixelsHigh : 0ul);
		text += row;
		free(row);
	}
	text += "</table>";
	return zel::type::copyText(text.c_str());
}

void ZelCubemap_retain(ZelCubemap cubemap)
{
	ZelRetain(cubemap);
}

void ZelCubemap_release(ZelCubemap cubemap)
{
	ZelRelease(cubemap);
}

void ZelCubemap_free(void *record)
{
	// No NULL check: this is the deallocator registered in ZelCubemap_makeFromImages, so it
	// expects a record made there.
	ZelCubemap cubemap = (ZelCubemap)record;
	ZelImage faces[] = {cubemap->front, cubemap->left, cubemap->right, cubemap->back, cubemap->top, cubemap->bottom};
	for (ZelImage face : faces)
		ZelImage_release(face);
	free(cubemap);
}

namespace
{
const char *const faceNames[6] = {"front", "left", "right", "back", "top", "bottom"};
}

json_object *ZelCubemap_getJson(ZelCubemap cubemap)
{
	if (!cubemap)
		return nullptr;
	ZelImage faces[] = {cubemap->front, cubemap->left, cubemap->right, cubemap->back, cubemap->top, cubemap->bottom};
	json_object *json = json_object_new_object();
	for (int i = 0; i < 6; ++i)
		json_object_object_add(json, faceNames[i], ZelImage_getJson(faces[i]));
	return json;
}

char *ZelCubemap_getString(ZelCubemap cubemap)
{
	return zel::type::makeJsonText(ZelCubemap_getJson(cubemap));
}

ZelCubemap ZelCubemap_makeFromJson(json_object *json)
{
	ZelImage faces[6] = {};
	for (int i = 0; i < 6; ++i)
	{
		// json-c lends the member without adding a reference, so it must not be put here. A
		// missing name leaves the face NULL.
		json_object *member = nullptr;
		if (json && json_object_object_get_ex(json, faceNames[i], &member))
			faces[i] = ZelImage_makeFromJson(member);
	}
	return ZelCubemap_makeFromImages(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]);
}
