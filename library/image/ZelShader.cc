// The shader record, its sources and its uniform table; JSON and conversions.

#include "ZelShader.h"
#include "ZelShaderBuiltins.h"
#include "ZelShaderInternal.h"

#include "ZelList_ZelBoolean.h"
#include "ZelList_ZelColor.h"
#include "ZelList_ZelInteger.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelPoint3d.h"
#include "ZelList_ZelPoint4d.h"
#include "ZelList_ZelReal.h"
#include "ZelPointerJson.h"

#include "ZelGlFormat.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

// Keeps a shader as a reference-counted record: three slots of GLSL text, for points, lines and
// triangles, and a growable table of named, typed values. Sources and values are stored under the
// record's mutex, for the drawing code to read later. The typed setters all go through one
// template, setUniform, and the type text it stores later decides how a value is freed, compared
// and tested for opacity. What a call replaces is collected under the lock and released after it.
// The conversions fall back on the default shader when they are given no shader or when a JSON
// pointer cannot be resolved.
ZEL_TYPE_MODULE_DETAILS(ZelShader, "Graphics Shader", "A graphics shader program, specifying how to render a 3D object.",
						"[\"glsl\",\"fragment\",\"vertex\"]",
						"[\"ZelColor\",\"ZelImage\",\"ZelInteger\",\"ZelMesh\",\"ZelPoint2d\",\"ZelPoint3d\",\"ZelPoint4d\",\"ZelReal\","
						"\"ZelText\",\"ZelTime\",\"ZelList_ZelBoolean\",\"ZelList_ZelInteger\",\"ZelList_ZelImage\",\"ZelList_ZelColor\","
						"\"ZelList_ZelPoint2d\",\"ZelList_ZelPoint3d\",\"ZelList_ZelPoint4d\",\"ZelList_ZelReal\",\"ZelList_ZelText\","
						"\"ZelGlContext\",\"ZelGlPool\",\"OpenGL.framework\"]")

namespace
{
// The tag that ZelShader_getJson writes with and ZelShader_makeFromJson reads with; both have to
// pass the same one.
const char *const shaderKind = "ZelShader";

// Stored when addSource gets no vertex source and the fragment source does not mention
// fragmentVertexColor. zel::image::isDefaultVertexStage recognises this stage by its exact text.
const char *defaultVertexSource = R"GLSL(#version 120

#include "ZelGlslProjection.glsl"
uniform mat4 modelviewMatrix;
attribute vec3 position;
attribute vec2 textureCoordinate;
varying vec2 fragmentTextureCoordinate;
void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
)GLSL";

// Without vertex colours the varying is white, so a fragment stage can multiply by it
// unconditionally and keep its own colour.
const char *defaultVertexSourceWithColors = R"GLSL(#version 120

#include "ZelGlslProjection.glsl"
uniform mat4 modelviewMatrix;
uniform bool hasVertexColors;
attribute vec3 position;
attribute vec2 textureCoordinate;
attribute vec4 vertexColor;
varying vec2 fragmentTextureCoordinate;
varying vec4 fragmentVertexColor;
void main()
{
	fragmentTextureCoordinate = textureCoordinate;
	fragmentVertexColor = hasVertexColors ? vertexColor : vec4(1.);
	gl_Position = ZelGlsl_projectPosition(modelviewMatrix * vec4(position, 1.));
}
)GLSL";

bool isEmptyText(const char *text)
{
	return !text || !*text;
}

// Two null texts are the same, but null and "" are not.
bool sameText(const char *a, const char *b)
{
	return a == b || (a && b && strcmp(a, b) == 0);
}

/// Whether a source reads what activation sets anew each time: the time since
/// the last activation, the date, the frame index, or the buffers drawn over.
bool changesByItself(const char *source)
{
	if (!source)
		return false;
	// This is a plain substring search, so a longer word such as UPDATE counts as well. That errs
	// towards true, which at worst makes ZelShader_drawsSameAs answer false for shaders that do
	// draw alike.
	for (const char *name : {"TIMEDELTA", "DATE", "FRAMEINDEX", "colorBuffer", "depthBuffer"})
		if (strstr(source, name))
			return true;
	return false;
}

/// A retained copy of `text`; for a permanent shader, a copy that is never freed.
ZelText keptText(const char *text, bool permanent)
{
	if (permanent)
	{
		// A null text becomes "", so a permanent shader's name can be read without a null test.
		char *copy = strdup(text ? text : "");
		ZelRegisterSingletonF(copy, "ZelShader", __LINE__, __func__, "permanentShaderText");
		return copy;
	}
	ZelText kept = ZelText_make(text);
	ZelRetain(kept);
	return kept;
}

/// Replaces a retained text field; the old text goes to `released` for release after unlocking.
void replaceText(ZelText &field, const char *text, bool permanent, std::vector<const void *> &released)
{
	// The copy is made before the old text is given up, so `text` may be the very text that the
	// field holds now.
	ZelText replacement = keptText(text, permanent);
	if (field)
		released.push_back(field);
	field = replacement;
}

void releaseAll(const std::vector<const void *> &released)
{
	for (const void *object : released)
		ZelRelease(object);
}

/// The value kinds of the uniform table.
enum class Stored
{
	// The value's own bytes sit in the union, and there is nothing to release.
	Inline,
	// The union holds a pointer, and the table owns one reference to what it points at.
	Reference,
};

/// Sets entry `name` to a value of `type`, under the shader's lock. Values of
/// reference types are retained here; replaced ones are released after the
/// lock is given back (a released image may need the GL lock).
template <typename Fill>
void setUniform(ZelShader shader, const char *name, const char *type, Stored stored, void *reference, Fill fill)
{
	if (!shader || !name)
		return;
	// The new value is retained before the old one is released. If both are the same image, its
	// count goes from 1 to 2 and back to 1 instead of touching 0, which would free it.
	if (stored == Stored::Reference && reference)
		ZelRetain(reference);
	ZelText typeText = ZelText_make(type);
	ZelRetain(typeText);
	std::vector<const void *> released;
	{
		std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
		ZelShaderUniformEntry *entry = nullptr;
		// Names are unique in the table because an existing entry is reused, whatever its type. It
		// also keeps its index, so the table stays in the order in which the names were first set.
		for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
			if (strcmp(shader->uniformEntries[i].name, name) == 0)
			{
				entry = &shader->uniformEntries[i];
				break;
			}
		if (entry)
		{
			// The old type text tells whether the old value is a counted pointer, so this test has
			// to come before entry->type is overwritten. An inline value read as a pointer would
			// be released as garbage.
			if (zel::image::isReferenceUniformType(entry->type) && entry->value.pointer)
				released.push_back(entry->value.pointer);
			released.push_back(entry->type);
		}
		else
		{
			// The table grows by one entry at a time and may move, so a pointer or reference to an
			// entry is good only while the lock is held.
			auto *grown = (ZelShaderUniformEntry *)realloc(shader->uniformEntries, sizeof(ZelShaderUniformEntry) * (shader->uniformEntryCount + 1));
			shader->uniformEntries = grown;
			entry = &shader->uniformEntries[shader->uniformEntryCount++];
			memset(entry, 0, sizeof(*entry));
			entry->name = ZelText_make(name);
			ZelRetain(entry->name);
		}
		entry->type = typeText;
		// The whole union is cleared, not just the bytes the new type uses, because
		// ZelShader_drawsSameAs compares all of it. After a ZelPoint4d, a ZelReal would otherwise
		// leave the last 8 of the 16 bytes as they were.
		memset(&entry->value, 0, sizeof(entry->value));
		if (stored == Stored::Reference)
			entry->value.pointer = reference;
		else
			fill(entry->value);
	}
	releaseAll(released);
}

// Passed with Stored::Reference, where setUniform stores the pointer itself and does not call its
// fill.
void noFill(decltype(ZelShaderUniformEntry::value) &) {}

ZelShaderProgramSlot &slotFor(ZelShader shader, ZelMesh_ElementAssemblyMethod method)
{
	return zel::image::slotForMethod(shader, method);
}
}

// Must agree with the setters: each type stored with Stored::Reference has to answer true here,
// and each inline type false. A mismatch would either leak the value or release bytes that are no
// pointer. The 8 is the length of "ZelList_", so a list of any element type matches.
bool zel::image::isReferenceUniformType(const char *type)
{
	return type && (strcmp(type, "ZelImage") == 0 || strncmp(type, "ZelList_", 8) == 0 || strcmp(type, "mat2") == 0 || strcmp(type, "mat3") == 0
					|| strcmp(type, "mat4") == 0);
}

// Strips and fans share a slot with the individual primitives of their kind, so setting a source
// for ZelMesh_LineStrip also changes what ZelMesh_IndividualLines uses. Any method not listed gets
// the points slot.
ZelShaderProgramSlot &zel::image::slotForMethod(ZelShader shader, ZelMesh_ElementAssemblyMethod method)
{
	switch (method)
	{
	case ZelMesh_IndividualTriangles:
	case ZelMesh_TriangleStrip:
	case ZelMesh_TriangleFan: return shader->programForTriangles;
	case ZelMesh_IndividualLines:
	case ZelMesh_LineStrip: return shader->programForLines;
	default: return shader->programForPoints;
	}
}

ZelShader zel::image::makeShader(const char *name, bool permanent)
{
	// The zeroed record means no sources, no uniforms and no flags, so the code below sets just
	// the fields that start at something else.
	ZelShader shader = (ZelShader)calloc(1, sizeof(_ZelShader));
	shader->permanent = permanent;
	shader->name = keptText(name, permanent);
	// One primitive in, one out; shaders whose geometry stage emits more have to raise this
	// themselves.
	for (ZelShaderProgramSlot *slot : {&shader->programForPoints, &shader->programForLines, &shader->programForTriangles})
		slot->expectedOutputPrimitiveCount = 1;
	shader->boundsScale = 1.f;
	// The record comes from calloc, which runs no constructors, so the mutex is a separate object
	// that ZelShader_free deletes.
	shader->accessSemaphore = new std::mutex;
	// A permanent shader is registered without ZelShader_free; for the others the reference
	// counting calls it when the last reference goes.
	if (permanent)
		ZelRegisterSingletonF(shader, "ZelShader", __LINE__, __func__, "permanentShader");
	else
		ZelRegisterF(shader, ZelShader_free, "ZelShader", __LINE__, __func__, "shader");
	return shader;
}

extern "C" {

ZelShader ZelShader_make(const char *summary)
{
	return zel::image::makeShader(summary, false);
}

void ZelShader_free(void *pointer)
{
	ZelShader shader = (ZelShader)pointer;
	// Done first, so that JSON naming this address stops resolving to the shader before its fields
	// are torn down. No lock is taken here, as nobody else may still hold the shader.
	zel::image::forgetPointer(shader);
	ZelRelease(shader->name);
	for (ZelShaderProgramSlot *slot : {&shader->programForPoints, &shader->programForLines, &shader->programForTriangles})
	{
		ZelRelease(slot->vertexSource);
		ZelRelease(slot->geometrySource);
		ZelRelease(slot->fragmentSource);
	}
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		ZelRelease(entry.name);
		// The value is released before the type text, because that text is what says whether there
		// is a pointer to release.
		if (zel::image::isReferenceUniformType(entry.type))
			ZelRelease(entry.value.pointer);
		ZelRelease(entry.type);
	}
	free(shader->uniformEntries);
	ZelRelease(shader->colorBufferImage);
	ZelRelease(shader->depthBufferImage);
	delete shader->accessSemaphore;
	free(shader);
}

void ZelShader_addSource(ZelShader shader, ZelMesh_ElementAssemblyMethod method, const char *vertexSource, const char *geometrySource, const char *fragmentSource)
{
	if (!shader)
		return;
	std::vector<const void *> released;
	{
		std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
		ZelShaderProgramSlot &slot = slotFor(shader, method);
		// A missing vertex source is replaced by a default even if the slot already had one of its
		// own, unlike the other two stages. A fragment source containing "fragmentVertexColor"
		// gets the default stage that writes this varying.
		if (isEmptyText(vertexSource))
			vertexSource = fragmentSource && strstr(fragmentSource, "fragmentVertexColor") ? defaultVertexSourceWithColors : defaultVertexSource;
		replaceText(slot.vertexSource, vertexSource, shader->permanent, released);
		if (!isEmptyText(geometrySource))
			replaceText(slot.geometrySource, geometrySource, shader->permanent, released);
		if (!isEmptyText(fragmentSource))
			replaceText(slot.fragmentSource, fragmentSource, shader->permanent, released);
		// The flag only ever turns on: replacing a source that reads FRAMEINDEX by one that does
		// not leaves it set. The scan may still read texts that were just replaced, since they are
		// released further down.
		for (const char *source : {vertexSource, geometrySource, fragmentSource})
			shader->changesByItself = shader->changesByItself || changesByItself(source);
	}
	releaseAll(released);
}

bool ZelShader_drawsSameAs(ZelShader a, ZelShader b)
{
	if (!a || !b)
		return a == b;
	// Handled apart because locking the same non-recursive mutex twice would hang.
	if (a == b)
	{
		std::lock_guard<std::mutex> guard(*a->accessSemaphore);
		return !a->changesByItself;
	}
	// std::scoped_lock takes both mutexes without risk of deadlock, so two threads may compare the
	// same pair in opposite order.
	std::scoped_lock guards(*a->accessSemaphore, *b->accessSemaphore);
	if (a->changesByItself || b->changesByItself || a->boundsScale != b->boundsScale || a->transparent != b->transparent ||
		a->alphaToCoverage != b->alphaToCoverage || a->uniformEntryCount != b->uniformEntryCount)
		return false;
	// One method for each slot is enough, since the other methods share these three.
	for (ZelMesh_ElementAssemblyMethod method : {ZelMesh_Points, ZelMesh_IndividualLines, ZelMesh_IndividualTriangles})
	{
		const ZelShaderProgramSlot &x = slotFor(a, method), &y = slotFor(b, method);
		if (!sameText(x.vertexSource, y.vertexSource) || !sameText(x.geometrySource, y.geometrySource) ||
			!sameText(x.fragmentSource, y.fragmentSource) || x.expectedOutputPrimitiveCount != y.expectedOutputPrimitiveCount ||
			x.mayChangeOutputPrimitiveCount != y.mayChangeOutputPrimitiveCount)
			return false;
	}
	// Uniforms set in the same order sit at the same index; values are zero-filled before they are set.
	for (uint32_t i = 0; i < a->uniformEntryCount; ++i)
	{
		const ZelShaderUniformEntry &x = a->uniformEntries[i];
		// Tries the same index first and searches the whole table only when the names there
		// differ. Checking a's names against b is enough: the counts are equal and names do not
		// repeat.
		const ZelShaderUniformEntry *y = &b->uniformEntries[i];
		if (strcmp(x.name, y->name) != 0)
		{
			y = nullptr;
			for (uint32_t j = 0; j < b->uniformEntryCount && !y; ++j)
				if (strcmp(x.name, b->uniformEntries[j].name) == 0)
					y = &b->uniformEntries[j];
			if (!y)
				return false;
		}
		// Compares bits, not numbers: 0.0 and -0.0 count as different, and two matrix blocks with
		// equal floats differ because their addresses do.
		if (!sameText(x.type, y->type) || memcmp(&x.value, &y->value, sizeof x.value) != 0)
			return false;
	}
	return true;
}

// Only the triangles slot is filled, with the sources after their includes were expanded; points
// and lines stay without sources.
ZelShader ZelShader_makeFromFile(const ZelShaderFile &file)
{
	ZelShader shader = ZelShader_make(file.name().c_str());
	ZelShader_addSource(shader, ZelMesh_IndividualTriangles, file.expandedVertexSource().c_str(), file.expandedGeometrySource().c_str(),
						file.expandedFragmentSource().c_str());
	return shader;
}

void ZelShader_setExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method, uint32_t count)
{
	if (!shader)
		return;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	slotFor(shader, method).expectedOutputPrimitiveCount = count;
}

uint32_t ZelShader_getExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method)
{
	if (!shader)
		return 0;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	return slotFor(shader, method).expectedOutputPrimitiveCount;
}

void ZelShader_setMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method, bool flag)
{
	if (!shader)
		return;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	slotFor(shader, method).mayChangeOutputPrimitiveCount = flag;
}

bool ZelShader_getMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method)
{
	if (!shader)
		return false;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	return slotFor(shader, method).mayChangeOutputPrimitiveCount;
}

void ZelShader_setTransparent(ZelShader shader, bool transparent)
{
	// Read and written without the shader's lock, from any thread.
	if (shader)
		__atomic_store_n(&shader->transparent, transparent, __ATOMIC_RELAXED);
}

void ZelShader_setUniform_ZelImage(ZelShader shader, const char *name, ZelImage image)
{
	setUniform(shader, name, "ZelImage", Stored::Reference, image, noFill);
}

void ZelShader_setUniform_ZelBoolean(ZelShader shader, const char *name, ZelBoolean value)
{
	// The inline setters pass a small function that writes the value into the already cleared
	// union, while setUniform holds the lock.
	setUniform(shader, name, "ZelBoolean", Stored::Inline, nullptr, [value](auto &v) { v.integer = value; });
}

void ZelShader_setUniform_ZelInteger(ZelShader shader, const char *name, ZelInteger value)
{
	// The cast keeps the bits of a negative number, so -1 is stored as all ones and reads back as
	// -1 once cast to a signed type.
	setUniform(shader, name, "ZelInteger", Stored::Inline, nullptr, [value](auto &v) { v.integer = (uint64_t)value; });
}

void ZelShader_setUniform_ZelReal(ZelShader shader, const char *name, double value)
{
	setUniform(shader, name, "ZelReal", Stored::Inline, nullptr, [value](auto &v) { v.real = value; });
}

void ZelShader_setUniform_ZelPoint2d(ZelShader shader, const char *name, ZelPoint2d value)
{
	setUniform(shader, name, "ZelPoint2d", Stored::Inline, nullptr, [value](auto &v) { v.floats[0] = value.x, v.floats[1] = value.y; });
}

void ZelShader_setUniform_ZelPoint3d(ZelShader shader, const char *name, ZelPoint3d value)
{
	setUniform(shader, name, "ZelPoint3d", Stored::Inline, nullptr,
			   [value](auto &v) { v.floats[0] = value.x, v.floats[1] = value.y, v.floats[2] = value.z; });
}

void ZelShader_setUniform_ZelPoint4d(ZelShader shader, const char *name, ZelPoint4d value)
{
	setUniform(shader, name, "ZelPoint4d", Stored::Inline, nullptr,
			   [value](auto &v) { v.floats[0] = value.x, v.floats[1] = value.y, v.floats[2] = value.z, v.floats[3] = value.w; });
}

void ZelShader_setUniform_ZelColor(ZelShader shader, const char *name, ZelColor value)
{
	// Red, green and blue are multiplied by alpha, so (1, .5, 0, .5) is stored as (.5, .25, 0,
	// .5). Alpha stays in floats[3], where ZelShader_isOpaque looks for it.
	setUniform(shader, name, "ZelColor", Stored::Inline, nullptr,
			   [value](auto &v) { v.floats[0] = value.r * value.a, v.floats[1] = value.g * value.a, v.floats[2] = value.b * value.a, v.floats[3] = value.a; });
}

void ZelShader_setUniform_ZelList_ZelBoolean(ZelShader shader, const char *name, ZelList_ZelBoolean value)
{
	setUniform(shader, name, "ZelList_ZelBoolean", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_ZelList_ZelInteger(ZelShader shader, const char *name, ZelList_ZelInteger value)
{
	setUniform(shader, name, "ZelList_ZelInteger", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_ZelList_ZelReal(ZelShader shader, const char *name, ZelList_ZelReal value)
{
	setUniform(shader, name, "ZelList_ZelReal", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_ZelList_ZelPoint2d(ZelShader shader, const char *name, ZelList_ZelPoint2d value)
{
	setUniform(shader, name, "ZelList_ZelPoint2d", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_ZelList_ZelPoint3d(ZelShader shader, const char *name, ZelList_ZelPoint3d value)
{
	setUniform(shader, name, "ZelList_ZelPoint3d", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_ZelList_ZelPoint4d(ZelShader shader, const char *name, ZelList_ZelPoint4d value)
{
	setUniform(shader, name, "ZelList_ZelPoint4d", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_ZelList_ZelColor(ZelShader shader, const char *name, ZelList_ZelColor value)
{
	// The caller's list keeps its colours; a copy is changed and stored. Each call makes a new
	// copy, so two shaders given the same list do not compare as the same.
	ZelList_ZelColor premultiplied = ZelListCopy_ZelColor(value);
	// An empty list takes the place of a missing copy, so the loop and the entry have a list to
	// work with.
	if (!premultiplied)
		premultiplied = ZelListCreate_ZelColor();
	ZelColor *colors = ZelListGetData_ZelColor(premultiplied);
	for (uint64_t i = 0, count = ZelListGetCount_ZelColor(premultiplied); i < count; ++i)
		colors[i] = ZelColor{colors[i].r * colors[i].a, colors[i].g * colors[i].a, colors[i].b * colors[i].a, colors[i].a};
	setUniform(shader, name, "ZelList_ZelColor", Stored::Reference, premultiplied, noFill);
}

// The table keeps the address, not the numbers. Writing new floats into a block that is already
// set changes the uniform without taking the lock.
void ZelShader_setUniform_mat2(ZelShader shader, const char *name, float *value)
{
	setUniform(shader, name, "mat2", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_mat3(ZelShader shader, const char *name, float *value)
{
	setUniform(shader, name, "mat3", Stored::Reference, value, noFill);
}

void ZelShader_setUniform_mat4(ZelShader shader, const char *name, float *value)
{
	setUniform(shader, name, "mat4", Stored::Reference, value, noFill);
}

// The type has to match as well as the name: a name last set to another type gives NULL. The image
// is not retained, so it is good only as long as the shader, or somebody else, keeps it.
ZelImage ZelShader_getUniform_ZelImage(ZelShader shader, const char *name)
{
	if (!shader || !name)
		return nullptr;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		if (strcmp(entry.type, "ZelImage") == 0 && strcmp(entry.name, name) == 0)
			return (ZelImage)entry.value.pointer;
	}
	return nullptr;
}

// First means the earliest name set. Giving an old name a new image does not move it back in the
// table.
ZelImage ZelShader_getFirstImage(ZelShader shader)
{
	if (!shader)
		return nullptr;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		if (strcmp(entry.type, "ZelImage") == 0 && entry.value.pointer)
			return (ZelImage)entry.value.pointer;
	}
	return nullptr;
}

void ZelShader_makeImageTextures(ZelShader shader)
{
	if (!shader)
		return;
	// Taken under the shader's lock, filled outside it: a fill takes the GL.
	// (A shader has a few images: they are listed on the stack, the rest on the heap.)
	ZelImage few[8];
	size_t count = 0;
	std::vector<ZelImage> more;
	{
		std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
		for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
		{
			ZelShaderUniformEntry &entry = shader->uniformEntries[i];
			ZelImage image = strcmp(entry.type, "ZelImage") == 0 ? (ZelImage)entry.value.pointer : nullptr;
			if (image && image->deferral)
			{
				// Retained while the lock is held; otherwise another thread could replace the
				// uniform and free the image before it is filled.
				ZelImage_retain(image);
				if (count < std::size(few))
					few[count++] = image;
				else
					more.push_back(image);
			}
		}
	}
	// The texture is asked for only to make the deferred image fill itself, and the release then
	// balances the retain above.
	auto fill = [](ZelImage image) {
		ZelImage_getTexture(image);
		ZelImage_release(image);
	};
	std::for_each(few, few + count, fill);
	std::for_each(more.begin(), more.end(), fill);
}

uint32_t ZelShader_getUniformCount(ZelShader shader)
{
	if (!shader)
		return 0;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	return shader->uniformEntryCount;
}

// Opaque until something speaks against it: a flag, a colour, a number named "alpha", or an image
// whose format has an alpha channel. The pixels are not looked at, so a fully opaque picture with
// an alpha channel still counts as not opaque.
bool ZelShader_isOpaque(ZelShader shader)
{
	if (!shader)
		return true;
	if (__atomic_load_n(&shader->transparent, __ATOMIC_RELAXED) || shader->alphaToCoverage)
		return false;
	std::lock_guard<std::mutex> guard(*shader->accessSemaphore);
	for (uint32_t i = 0; i < shader->uniformEntryCount; ++i)
	{
		ZelShaderUniformEntry &entry = shader->uniformEntries[i];
		// Written as "not at least 1" so that a NaN alpha counts as not opaque.
		if (strcmp(entry.type, "ZelColor") == 0 && !(entry.value.floats[3] >= 1.f))
			return false;
		if (strcmp(entry.type, "ZelList_ZelColor") == 0 && !ZelColor_areAllOpaque((ZelList_ZelColor)entry.value.pointer))
			return false;
		if (strcmp(entry.type, "ZelReal") == 0 && strcmp(entry.name, "alpha") == 0 && entry.value.real < 1.)
			return false;
		if (strcmp(entry.type, "ZelImage") == 0 && entry.value.pointer
			&& ZelGlTexture_formatHasAlphaChannel(((ZelImage)entry.value.pointer)->glInternalFormat))
			return false;
	}
	return true;
}

// Two units of Zel width span one unit of sampler width, hence the half; the same scale is used
// for points below.
double ZelShader_samplerSizeFromZelSize(double size)
{
	return size / 2;
}

ZelPoint2d ZelShader_samplerCoordinatesFromZelCoordinates(ZelImage image, ZelPoint2d point)
{
	// Height over width, or 1 when there is no image or it has no width, which avoids dividing by
	// zero. For an image of 200 by 100 it is .5, so the point (1, .5) becomes (1, .5 / 2 / .5 +
	// .5) = (1, 1), a corner.
	double aspect = image && image->pixelsWide ? (double)image->pixelsHigh / (double)image->pixelsWide : 1.;
	return ZelPoint2d{(float)(point.x / 2. + .5), (float)((point.y / 2.) / aspect + .5)};
}

// Rectangle textures are addressed in pixels: (.5, .25) in an image of 640 by 480 gives (320,
// 120).
ZelPoint2d ZelShader_samplerRectCoordinatesFromNormalizedCoordinates(ZelPoint2d point, int64_t pixelsWide, int64_t pixelsHigh)
{
	return ZelPoint2d{point.x * (float)pixelsWide, point.y * (float)pixelsHigh};
}

void ZelShader_retain(ZelShader shader)
{
	ZelRetain(shader);
}

void ZelShader_release(ZelShader shader)
{
	ZelRelease(shader);
}

bool ZelShader_isPopulated(ZelShader shader)
{
	// Works by identity, since ZelShader_makeDefaultShader returns the same record each time.
	return shader && shader != ZelShader_makeDefaultShader();
}

ZelShader ZelShader_make_ZelShader(ZelShader shader)
{
	return shader ? shader : ZelShader_makeDefaultShader();
}

ZelShader ZelShader_make_ZelColor(ZelColor color)
{
	return ZelShader_makeLitColorShader(color, ZelColor{1, 1, 1, 1}, 0.9);
}

// A NULL image gives NULL, not the default shader, because ZelShader_makeLitImageShader makes
// nothing without an image.
ZelShader ZelShader_make_ZelImage(ZelImage image)
{
	return ZelShader_makeLitImageShader(image, 1.0, ZelColor{1, 1, 1, 1}, 0.9);
}

char *ZelShader_getSummary(ZelShader shader)
{
	// The text is a fresh strdup copy in both cases, so the caller frees it with free().
	return strdup(shader ? shader->name : "No shader");
}

json_object *ZelShader_getJson(ZelShader shader)
{
	return zel::image::makePointerJson(shader, shaderKind);
}

json_object *ZelShader_getInterprocessJson(ZelShader shader)
{
	return ZelShader_getJson(shader);
}

char *ZelShader_getString(ZelShader shader)
{
	return zel::type::makeJsonText(ZelShader_getJson(shader));
}

char *ZelShader_getInterprocessString(ZelShader shader)
{
	return ZelShader_getString(shader);
}

// No JSON at all gives NULL, while JSON that does not resolve to a living shader gives the default
// one. Callers can tell the two apart.
ZelShader ZelShader_makeFromJson(json_object *json)
{
	if (!json)
		return nullptr;
	ZelShader shader = (ZelShader)zel::image::readPointerJson(json, shaderKind);
	return shader ? shader : ZelShader_makeDefaultShader();
}
}

bool zel::image::isDefaultVertexStage(const char *source)
{
	// Compares the text rather than the pointer, because a slot holds its own copy of the source.
	return source && (strcmp(source, defaultVertexSource) == 0 || strcmp(source, defaultVertexSourceWithColors) == 0);
}
