// The JSON form of scene objects, their HTML summary and the debugging dump.

#include "ZelSceneObject.h"

#include "ZelList_ZelSceneObject.h"
#include "ZelList_ZelText.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Indexed by the enum value, so the order must follow ZelSceneObjectSubType: index 3 gives
// "camera-perspective". These strings are also the "type" values in the JSON, so changing one
// stops stored objects with the old name from being recognised.
const char *const typeNames[] = {"empty", "group", "mesh", "camera-perspective", "camera-stereo", "camera-orthographic", "camera-fisheye",
								 "light-ambient", "light-point", "light-spot", "text"};

// Relies on the camera types being consecutive in the enum, from perspective to fisheye. A type
// put between them would count as a camera here and in both the JSON and the summary.
bool isCamera(ZelSceneObjectSubType type)
{
	return type >= ZelSceneObjectSubType_PerspectiveCamera && type <= ZelSceneObjectSubType_FisheyeCamera;
}

// The same kind of range test as for cameras: ambient, point and spot lights must stay next to
// each other in the enum.
bool isLight(ZelSceneObjectSubType type)
{
	return type >= ZelSceneObjectSubType_AmbientLight && type <= ZelSceneObjectSubType_Spotlight;
}

// The JSON object takes over the new number, so nothing has to be released here.
void addNumber(json_object *json, const char *key, float value)
{
	json_object_object_add(json, key, ZelReal_getJson((double)value));
}

/// A number key (a text such as "inf" reads as that number), narrowed to 32 bits; `fallback` when absent.
float readNumber(json_object *json, const char *key, float fallback)
{
	json_object *value;
	if (!json_object_object_get_ex(json, key, &value))
		return fallback;
	// A key that is present with a JSON null does not get the fallback; it goes to the converter
	// as a null pointer.
	return (float)ZelReal_makeFromJson(value);
}

// Returns null both for an absent key and for one whose value is JSON null, so callers treat the
// two alike. The result is borrowed from `json` and must not be released.
json_object *member(json_object *json, const char *key)
{
	json_object *value = nullptr;
	json_object_object_get_ex(json, key, &value);
	return value;
}

/// Frees a malloc'ed text after formatting it into a std::string.
std::string take(char *text)
{
	// Null becomes an empty string, since building a std::string from a null pointer is undefined.
	// The copy has to be made before the text is freed.
	std::string result = text ? text : "";
	free(text);
	return result;
}

// Turns "light-point" into "Light-point" for the headings of the summary; only the first letter
// changes.
std::string capitalised(ZelSceneObjectSubType type)
{
	std::string name = ZelSceneObject_cStringForType(type);
	// toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
	if (!name.empty())
		name[0] = (char)toupper((unsigned char)name[0]);
	return name;
}
}

extern "C" const char *ZelSceneObject_cStringForType(ZelSceneObjectSubType type)
{
	// Keeps a value outside the enum from indexing past the table; it reads as "empty".
	if (type < 0 || type > ZelSceneObjectSubType_Text)
		return "empty";
	return typeNames[type];
}

// The inverse of ZelSceneObject_cStringForType, by linear search with exact, case-sensitive
// matching. Null and unknown texts give the empty type, which ZelSceneObject_makeFromJson then
// refuses.
extern "C" ZelSceneObjectSubType ZelSceneObject_typeFromCString(const char *text)
{
	if (text)
		for (int i = 0; i <= ZelSceneObjectSubType_Text; ++i)
			if (strcmp(text, typeNames[i]) == 0)
				return (ZelSceneObjectSubType)i;
	return ZelSceneObjectSubType_Empty;
}

// Writes the keys that matter for the object's type, plus its id and type. The caller owns the
// returned JSON and releases it with json_object_put, which frees the nested values too. A null
// object gives null, which json-c treats as JSON null.
extern "C" json_object *ZelSceneObject_getJson(ZelSceneObject o)
{
	if (!o)
		return nullptr;
	json_object *json = json_object_new_object();
	json_object_object_add(json, "id", json_object_new_uint64(o->id));
	json_object_object_add(json, "type", json_object_new_string(ZelSceneObject_cStringForType(o->type)));
	ZelSceneObjectSubType type = o->type;
	if (type == ZelSceneObjectSubType_Group && o->childObjects)
		json_object_object_add(json, "childObjects", ZelList_ZelSceneObject_getJson(o->childObjects));
	if (type == ZelSceneObjectSubType_Mesh)
	{
		if (o->mesh)
			json_object_object_add(json, "mesh", ZelMesh_getJson(o->mesh));
		if (o->shader)
			json_object_object_add(json, "shader", ZelShader_getJson(o->shader));
		json_object_object_add(json, "isRealSize", ZelBoolean_getJson(o->isRealSize));
		json_object_object_add(json, "preservePhysicalSize", ZelBoolean_getJson(o->preservePhysicalSize));
		// The normal blend mode is left out to keep the JSON short; the reader puts it back when
		// the key is missing.
		if (o->blendMode != ZelBlendMode_Normal)
			json_object_object_add(json, "blendMode", ZelBlendMode_getJson(o->blendMode));
	}
	if (isCamera(type))
	{
		if (type != ZelSceneObjectSubType_FisheyeCamera)
		{
			addNumber(json, "cameraDistanceMin", o->cameraDistanceMin);
			addNumber(json, "cameraDistanceMax", o->cameraDistanceMax);
		}
		// An orthographic camera is described by its width instead of an angle, so it gets
		// "cameraWidth" below and no field of view.
		if (type != ZelSceneObjectSubType_OrthographicCamera)
			addNumber(json, "cameraFieldOfView", o->cameraFieldOfView);
		if (type == ZelSceneObjectSubType_StereoCamera)
		{
			addNumber(json, "cameraConfocalDistance", o->cameraConfocalDistance);
			addNumber(json, "cameraIntraocularDistance", o->cameraIntraocularDistance);
		}
		if (type == ZelSceneObjectSubType_OrthographicCamera)
			addNumber(json, "cameraWidth", o->cameraWidth);
		if (type == ZelSceneObjectSubType_FisheyeCamera)
		{
			addNumber(json, "cameraVignetteWidth", o->cameraVignetteWidth);
			addNumber(json, "cameraVignetteSharpness", o->cameraVignetteSharpness);
		}
	}
	if (isLight(type))
	{
		json_object_object_add(json, "lightColor", ZelColor_getJson(o->lightColor));
		addNumber(json, "lightBrightness", o->lightBrightness);
		// Ambient light has no place in the scene, so range and sharpness are skipped here and the
		// transform further down.
		if (type != ZelSceneObjectSubType_AmbientLight)
		{
			addNumber(json, "lightRange", o->lightRange);
			addNumber(json, "lightSharpness", o->lightSharpness);
		}
		if (type == ZelSceneObjectSubType_Spotlight)
			addNumber(json, "lightCone", o->lightCone);
	}
	if (type == ZelSceneObjectSubType_Text)
	{
		if (o->text)
			json_object_object_add(json, "text", ZelText_getJson(o->text));
		json_object_object_add(json, "textFont", ZelFont_getJson(o->textFont));
		if (o->mesh)
			json_object_object_add(json, "mesh", ZelMesh_getJson(o->mesh));
		json_object_object_add(json, "textScaleWithScene", ZelBoolean_getJson(o->textScaleWithScene));
		addNumber(json, "textWrapWidth", o->textWrapWidth);
	}
	if (o->name)
		json_object_object_add(json, "name", ZelText_getJson(o->name));
	if (type != ZelSceneObjectSubType_AmbientLight)
		json_object_object_add(json, "transform", ZelTransform_getJson(o->transform));
	return json;
}

// Reads the values shared by several types first, with defaults for missing keys, then lets the
// switch call the make function for the type. Returns null if the JSON is not an object or its
// type is missing, not a string, unknown or "empty".
extern "C" ZelSceneObject ZelSceneObject_makeFromJson(json_object *json)
{
	if (!json || !json_object_is_type(json, json_type_object))
		return nullptr;
	json_object *typeJson = member(json, "type");
	ZelSceneObjectSubType type = ZelSceneObjectSubType_Empty;
	if (typeJson && json_object_is_type(typeJson, json_type_string))
		type = ZelSceneObject_typeFromCString(json_object_get_string(typeJson));
	if (type == ZelSceneObjectSubType_Empty)
		return nullptr;

	uint64_t id = 0;
	if (json_object *idJson = member(json, "id"))
		id = json_object_get_uint64(idJson);
	ZelTransform transform = ZelTransform_makeFromJson(member(json, "transform"));
	ZelText name = member(json, "name") ? ZelText_makeFromJson(member(json, "name")) : nullptr;
	// Held across the switch, because not every case hands the name on. The release after the
	// switch balances this, so a name that nobody else retained goes away there.
	ZelText_retain(name);
	ZelMesh mesh = member(json, "mesh") ? ZelMesh_makeFromJson(member(json, "mesh")) : nullptr;
	// These defaults stand in for missing keys: a camera given only a type gets a depth range of
	// 0.1 to 10 and a field of view of 90.
	float distanceMin = readNumber(json, "cameraDistanceMin", 0.1f), distanceMax = readNumber(json, "cameraDistanceMax", 10);
	float fieldOfView = readNumber(json, "cameraFieldOfView", 90);
	ZelColor lightColor = member(json, "lightColor") ? ZelColor_makeFromJson(member(json, "lightColor")) : ZelColor{1, 1, 1, 1};
	float brightness = readNumber(json, "lightBrightness", 1), range = readNumber(json, "lightRange", 0),
		  sharpness = readNumber(json, "lightSharpness", 0);

	ZelSceneObject object = nullptr;
	switch (type)
	{
	case ZelSceneObjectSubType_Group:
		object = ZelSceneObject_makeGroup(member(json, "childObjects") ? ZelList_ZelSceneObject_makeFromJson(member(json, "childObjects")) : nullptr,
										  transform);
		break;
	case ZelSceneObjectSubType_Mesh:
	{
		ZelShader shader = member(json, "shader") ? ZelShader_makeFromJson(member(json, "shader")) : nullptr;
		object = ZelSceneObject_makeMesh(mesh, shader, transform);
		object->isRealSize = ZelBoolean_makeFromJson(member(json, "isRealSize")) != 0;
		object->preservePhysicalSize = ZelBoolean_makeFromJson(member(json, "preservePhysicalSize")) != 0;
		// Matches the writer, which omits the key for the normal mode.
		object->blendMode = member(json, "blendMode") ? ZelBlendMode_makeFromJson(member(json, "blendMode")) : ZelBlendMode_Normal;
		ZelSceneObject_setName(object, name);
		break;
	}
	case ZelSceneObjectSubType_PerspectiveCamera:
		object = ZelSceneObject_makePerspectiveCamera(name, transform, fieldOfView, distanceMin, distanceMax);
		break;
	case ZelSceneObjectSubType_StereoCamera:
		object = ZelSceneObject_makeStereoCamera(name, transform, fieldOfView, distanceMin, distanceMax, readNumber(json, "cameraConfocalDistance", 1),
												 readNumber(json, "cameraIntraocularDistance", 0.2f));
		break;
	case ZelSceneObjectSubType_OrthographicCamera:
		object = ZelSceneObject_makeOrthographicCamera(name, transform, readNumber(json, "cameraWidth", 2), distanceMin, distanceMax);
		break;
	case ZelSceneObjectSubType_FisheyeCamera:
		object = ZelSceneObject_makeFisheyeCamera(name, transform, fieldOfView, distanceMin, distanceMax, readNumber(json, "cameraVignetteWidth", 0),
												  readNumber(json, "cameraVignetteSharpness", 0));
		break;
	case ZelSceneObjectSubType_AmbientLight:
		object = ZelSceneObject_makeAmbientLight(lightColor, brightness);
		break;
	case ZelSceneObjectSubType_PointLight:
		// A point light shines from a position, so only the translation of the transform is used.
		object = ZelSceneObject_makePointLight(lightColor, brightness, transform.translation, range, sharpness);
		break;
	case ZelSceneObjectSubType_Spotlight:
		object = ZelSceneObject_makeSpotlight(lightColor, transform, brightness, readNumber(json, "lightCone", 0), range, sharpness);
		break;
	case ZelSceneObjectSubType_Text:
	{
		ZelText text = member(json, "text") ? ZelText_makeFromJson(member(json, "text")) : nullptr;
		ZelFont font = member(json, "textFont") ? ZelFont_makeFromJson(member(json, "textFont")) : ZelFont_makeDefault();
		ZelBoolean scale = ZelBoolean_makeFromJson(member(json, "textScaleWithScene"));
		object = ZelSceneObject_makeText(text, font, scale, readNumber(json, "textWrapWidth", INFINITY));
		// ZelSceneObject_makeText takes no transform, so it is set afterwards, before the mesh is
		// handed over.
		object->transform = transform;
		ZelSceneObject_setMesh(object, mesh);
		break;
	}
	default:
		break;
	}
	ZelText_release(name);
	// Replaces whatever id the make function set, so that an object keeps its id through a round
	// trip. Without an "id" key the id becomes 0.
	if (object)
		object->id = id;
	return object;
}

extern "C" char *ZelSceneObject_getString(ZelSceneObject object)
{
	json_object *json = ZelSceneObject_getJson(object);
	// The serialised text belongs to `json` and dies with it, so it must be copied before
	// json_object_put. The caller frees the copy. A null object gives the text "null".
	char *text = strdup(json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN));
	json_object_put(json);
	return text;
}

// Collects the distinct shader names found by visiting the object, leaving out shaders without a
// name. Two meshes whose shaders are both called "A" add one entry. Returns null for a null
// object, and an empty list when no named shader is found.
extern "C" ZelList_ZelText ZelSceneObject_findShaderNames(ZelSceneObject object)
{
	if (!object)
		return nullptr;
	// A JSON object serves as the set: its keys are the names and its values are all null. json-c
	// keeps keys in insertion order, so the names come out in the order they were first met.
	json_object *set = json_object_new_object();
	ZelSceneObject_visit(object, [&](ZelSceneObject o, const float *) {
		// Passing null for the value asks just whether the key exists. Looking at the stored value
		// would not work, since it is null for every name.
		if (o->shader && o->shader->name && !json_object_object_get_ex(set, o->shader->name, nullptr))
			json_object_object_add(set, o->shader->name, nullptr);
		return true;
	});
	ZelList_ZelText names = ZelListCreate_ZelText();
	json_object_object_foreach(set, key, value)
	{
		(void)value;
		ZelListAppendValue_ZelText(names, ZelText_make(key));
	}
	// The keys belong to the set, so it may go only after the loop has made its texts from them.
	json_object_put(set);
	return names;
}

// Builds an HTML text that the caller frees. Text, cameras and lights each return from their own
// branch; what is left, groups and meshes, falls through to the counts of vertices, elements and
// children at the end.
extern "C" char *ZelSceneObject_getSummary(ZelSceneObject o)
{
	// Duplicated rather than returned as a literal, so that the caller can free every result the
	// same way.
	if (!o || o->type == ZelSceneObjectSubType_Empty)
		return strdup("No object");
	ZelSceneObjectSubType type = o->type;
	ZelPoint3d translation = o->transform.translation;
	if (type == ZelSceneObjectSubType_Text)
	{
		std::string font = take(ZelFont_getSummary(o->textFont));
		return ZelText_format("<div>\"%s\"</div><div>%sat (%g,%g)</div><div>ID %llu</div>", o->text ? o->text : "", font.c_str(), translation.x,
							  translation.y, (unsigned long long)o->id);
	}
	if (isCamera(type))
	{
		std::string kind = capitalised(type);
		double value = type == ZelSceneObjectSubType_OrthographicCamera ? o->cameraWidth : o->cameraFieldOfView;
		const char *unit = type == ZelSceneObjectSubType_PerspectiveCamera ? "° field of view"
						   : type == ZelSceneObjectSubType_StereoCamera	   ? "° field of view (stereoscopic)"
						   : type == ZelSceneObjectSubType_OrthographicCamera ? " unit width"
																			  : "° field of view (fisheye)";
		bool euler = o->transform.rotationKind == ZelTransformRotationKind_Euler;
		// Euler angles are stored in radians; 57.29578 is the number of degrees in one radian, and
		// the minus sign flips the direction shown. An angle of 0.5 appears as about -28.65. Other
		// kinds of rotation show the target point instead.
		std::string orientation = euler ? take(ZelPoint3d_getSummary(ZelPoint3d_multiply(o->transform.eulerRotation, -57.29578f)))
										: take(ZelPoint3d_getSummary(o->transform.target));
		std::string position = take(ZelPoint3d_getSummary(translation));
		return ZelText_format("<div>%s named \"%s\"</div>\n<div>At (%s)</div>\n<div>%s (%s)</div>\n<div>%g%s</div>\n<div>Shows objects between depth %g and %g</div>",
							  kind.c_str(), o->name ? o->name : "", position.c_str(), euler ? "Rotated" : "Target", orientation.c_str(), value, unit,
							  o->cameraDistanceMin, o->cameraDistanceMax);
	}
	if (isLight(type))
	{
		std::string kind = capitalised(type);
		// Both parts stay empty for ambient light, and a point light fills only the first. Each
		// begins with its own newline, so a missing part leaves no blank line in the result.
		std::string positionPart, directionPart;
		if (type != ZelSceneObjectSubType_AmbientLight)
		{
			std::string position = take(ZelPoint3d_getSummary(translation));
			positionPart = take(ZelText_format("\n<div>Position (%s)</div>\n<div>Range %g units (%g sharpness)</div>", position.c_str(), o->lightRange,
											   o->lightSharpness));
		}
		if (type == ZelSceneObjectSubType_Spotlight)
		{
			std::string direction = take(ZelPoint3d_getSummary(ZelTransform_getDirection(o->transform)));
			// The cone is stored in radians and shown in degrees: 0.5236 appears as about 30°.
			directionPart = take(ZelText_format("\n<div>Direction (%s)</div>\n<div>Cone %g°</div>", direction.c_str(), o->lightCone * 180.0 / M_PI));
		}
		std::string color = take(ZelColor_getShortSummary(o->lightColor));
		return ZelText_format("<div>%s</div>\n<div>Color %s</div>\n<div>Brightness %g</div>%s%s", kind.c_str(), color.c_str(), o->lightBrightness,
							  positionPart.c_str(), directionPart.c_str());
	}

	std::string namePart = o->name ? take(ZelText_format("<div>Object named \"%s\"</div>\n", o->name)) : "";
	long vertices = (long)ZelSceneObject_getVertexCount(o), elements = (long)ZelSceneObject_getElementCount(o);
	std::string transform = take(ZelTransform_getSummary(o->transform));
	// Counts direct children, and only for a group. Zero here also suppresses the totals for
	// descendants below.
	long children = type == ZelSceneObjectSubType_Group ? (long)ZelListGetCount_ZelSceneObject(o->childObjects) : 0;
	std::string descendantsPart;
	if (children)
	{
		uint64_t descendants = 0, totalVertices = 0, totalElements = 0;
		ZelSceneObject_getStatistics(o, &descendants, &totalVertices, &totalElements);
		descendantsPart = take(ZelText_format("\n<div>%ld descendant%s</div>\n<div>Total, including descendants:</div>\n<div>%ld vertices, %ld elements</div>",
											  (long)descendants, descendants == 1 ? "" : "s", (long)totalVertices, (long)totalElements));
	}
	std::string shadersPart;
	ZelList_ZelText names = ZelSceneObject_findShaderNames(o);
	// Retained for as long as the loop reads from the list, then released, which disposes of it as
	// nothing else holds it.
	ZelList_ZelText_retain(names);
	if (uint64_t count = ZelListGetCount_ZelText(names))
	{
		shadersPart = "\n<div>Shaders:<ul>";
		// List positions start at 1, so the loop runs up to and including `count`.
		for (uint64_t i = 1; i <= count; ++i)
			shadersPart += std::string("\n<li>") + ZelListGetValue_ZelText(names, i) + "</li>";
		shadersPart += "</ul></div>";
	}
	ZelList_ZelText_release(names);
	return ZelText_format("%s<div>%ld vertices, %ld elements</div>\n<div>%s</div>\n<div>ID %lld</div>\n<div>%ld child object%s</div>%s%s", namePart.c_str(),
						  vertices, elements, transform.c_str(), (long long)o->id, children, children == 1 ? "" : "s", descendantsPart.c_str(),
						  shadersPart.c_str());
}

namespace
{
// Prints one line for the object, indented by one tab per level, then calls itself for the
// children of a group. A grandchild of the dumped object is therefore printed at depth 2.
void dumpAt(ZelSceneObject o, int depth)
{
	for (int i = 0; i < depth; ++i)
		fputc('\t', stderr);
	// Tested after the indentation, so an empty slot in a group shows up as "no object" at the
	// level of its siblings.
	if (!o)
	{
		fputs("no object\n", stderr);
		return;
	}
	std::string transform = take(ZelTransform_getSummary(o->transform));
	fprintf(stderr, "%s \"%s\" (%s) ", ZelSceneObject_cStringForType(o->type), o->name ? o->name : "(no name)", transform.c_str());
	// The pointer tells apart shaders that share a name or have none; a missing shader prints as
	// an empty name.
	if (o->type == ZelSceneObjectSubType_Mesh)
		fprintf(stderr, "%lu vertices, %lu elements, shader '%s' (%p)", (unsigned long)ZelSceneObject_getVertexCount(o),
				(unsigned long)ZelSceneObject_getElementCount(o), o->shader && o->shader->name ? o->shader->name : "", (void *)o->shader);
	fputc('\n', stderr);
	if (o->type == ZelSceneObjectSubType_Group)
	{
		uint64_t count = ZelListGetCount_ZelSceneObject(o->childObjects);
		for (uint64_t i = 1; i <= count; ++i)
			dumpAt(ZelListGetValue_ZelSceneObject(o->childObjects, i), depth + 1);
	}
}
}

extern "C" void ZelSceneObject_dump(ZelSceneObject object)
{
	dumpAt(object, 0);
}
