/*
 * Keeps a mesh's vertex data as malloc'd CPU arrays and as pooled GL buffers, and can fill either
 * side from the other. Makers fill a zeroed record; upload packs its arrays into one combined
 * buffer plus an element buffer, and readBack does the reverse for a mesh that has only buffers.
 * An offset of 0 in the combined buffer marks an absent attribute, since positions start there.
 * The record's mutex covers the moment read-back installs its arrays and is not held while
 * entering the GL context. New arrays need the old buffers released first, because upload skips a
 * mesh that has one.
 */
#include "ZelMesh.h"

#include "ZelList_ZelColor.h"
#include "ZelList_ZelPoint2d.h"
#include "ZelList_ZelPoint3d.h"
#include "ZelPointerJson.h"

#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelModuleLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

ZEL_TYPE_MODULE_DETAILS(ZelMesh, "Mesh", "A 3D shape represented by a set of vertices with associated normals and other per-vertex data.",
						"[\"mesh\",\"vertex\"]",
						"[\"ZelColor\",\"ZelPoint2d\",\"ZelPoint3d\",\"ZelPoint4d\",\"ZelText\",\"ZelTransform\",\"ZelList_ZelColor\","
						"\"ZelList_ZelPoint2d\",\"ZelList_ZelPoint3d\",\"ZelGlContext\",\"ZelGlPool\"]")

namespace
{
// Written into the pointer JSON and asked for when reading it, so both sides must use this one
// text.
const char *const meshKind = "ZelMesh";

// NULL stays NULL, so an absent attribute stays absent in the copy. A count of 0 still allocates
// one byte, because malloc(0) may return NULL and would make an empty array look absent.
template <typename T>
T *copyArray(const T *source, size_t count)
{
	if (!source)
		return nullptr;
	T *copy = (T *)malloc(count ? count * sizeof(T) : 1);
	if (count)
		memcpy(copy, source, count * sizeof(T));
	return copy;
}

// The record comes from calloc, which runs no constructors, so the mutex is a separate object made
// with new and deleted in ZelMesh_free. All other fields start as 0 or NULL, which means no arrays
// and no buffers.
ZelMesh newRecord(void)
{
	ZelMesh mesh = (ZelMesh)calloc(1, sizeof(_ZelMesh));
	mesh->faceCulling = ZelMesh_CullBackfaces;
	mesh->readBackLock = new std::mutex;
	return mesh;
}

// Hands the record to the reference counter with ZelMesh_free as its release function. Makers call
// this last, once the record is filled.
ZelMesh registered(ZelMesh mesh)
{
	ZelRegisterF(mesh, ZelMesh_free, "ZelMesh", __LINE__, __func__, "mesh");
	return mesh;
}

// Gives up this mesh's references to its buffers; a shallow copy holds its own and keeps drawing.
// The pool is given each size along with the name, so the sizes are cleared only afterwards.
// Zeroing the names is what lets a later upload make new buffers.
void releaseBuffers(ZelMesh mesh)
{
	if (mesh->combinedBuffer)
		ZelGlPool_release(ZelGlPool_ArrayBuffer, mesh->combinedBufferSize, mesh->combinedBuffer);
	if (mesh->elementBuffer)
		ZelGlPool_release(ZelGlPool_ElementArrayBuffer, mesh->elementBufferSize, mesh->elementBuffer);
	mesh->combinedBuffer = mesh->elementBuffer = 0;
	mesh->combinedBufferSize = mesh->elementBufferSize = 0;
	mesh->normalOffset = mesh->textureCoordinateOffset = mesh->colorOffset = 0;
}

// Builds the GPU copy from the CPU arrays. A mesh that already has a combined buffer is left
// alone, so calling this again costs nothing, but changed arrays are not noticed until
// releaseBuffers has run.
void upload(ZelMesh mesh)
{
	if (!mesh || mesh->combinedBuffer)
		return;
	ZelGlContext_perform([mesh](ZelGlContext context) {
		// The element buffer binding is vertex array state, so a temporary vertex array receives
		// it and no other vertex array is altered.
		GLuint vertexArray = 0;
		glGenVertexArrays(1, &vertexArray);
		glBindVertexArray(vertexArray);

		// Bytes per vertex are 12 for positions, 12 for normals, 8 for texture coordinates and 16
		// for colors. With 4 vertices, normals and texture coordinates but no colors, the normals
		// start at 48, the texture coordinates at 96, the color offset is 0 and the size is 128.
		const uint64_t n = mesh->vertexCount;
		uint64_t size = n * 12;
		mesh->normalOffset = mesh->normals ? size : 0;
		size += mesh->normals ? n * 12 : 0;
		mesh->textureCoordinateOffset = mesh->textureCoordinates ? size : 0;
		size += mesh->textureCoordinates ? n * 8 : 0;
		mesh->colorOffset = mesh->colors ? size : 0;
		size += mesh->colors ? n * 16 : 0;
		mesh->combinedBufferSize = (uint32_t)size;

		// Planar blocks, each tightly packed, in the order of the layout.
		unsigned char *staging = (unsigned char *)malloc(size ? size : 1);
		if (n && mesh->positions)
			memcpy(staging, mesh->positions, n * 12);
		if (mesh->normals)
			memcpy(staging + mesh->normalOffset, mesh->normals, n * 12);
		if (mesh->textureCoordinates)
			memcpy(staging + mesh->textureCoordinateOffset, mesh->textureCoordinates, n * 8);
		if (mesh->colors)
			memcpy(staging + mesh->colorOffset, mesh->colors, n * 16);

		mesh->combinedBuffer = ZelGlPool_use(context, ZelGlPool_ArrayBuffer, size);
		if (mesh->combinedBuffer)
		{
			// The mesh takes its own reference here, which releaseBuffers later gives back.
			ZelGlPool_retain(mesh->combinedBuffer);
			glBindBuffer(GL_ARRAY_BUFFER, mesh->combinedBuffer);
			if (size)
				glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)size, staging);
		}
		free(staging);

		mesh->elementBufferSize = mesh->elementCount * 4;
		mesh->elementBuffer = ZelGlPool_use(context, ZelGlPool_ElementArrayBuffer, mesh->elementBufferSize);
		if (mesh->elementBuffer)
		{
			ZelGlPool_retain(mesh->elementBuffer);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->elementBuffer);
			if (mesh->elementCount && mesh->elements)
				glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)mesh->elementBufferSize, mesh->elements);
		}

		// Unbinds the array buffer, which is context state and would outlive the temporary vertex
		// array.
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glBindVertexArray(0);
		glDeleteVertexArrays(1, &vertexArray);
		// Submits the commands now, so that the data does not sit in this context's queue while
		// another context sharing the buffers wants it.
		glFlush();
	});
}

// True when the GPU holds something the CPU side lacks. A nonzero offset proves that an optional
// attribute is in the buffer; positions need no such test, as they are expected in every combined
// buffer. The caller holds the read-back lock.
bool readBackNeeded(ZelMesh mesh)
{
	if (!mesh->combinedBuffer)
		return false;
	return !mesh->positions || (!mesh->normals && mesh->normalOffset) || (!mesh->textureCoordinates && mesh->textureCoordinateOffset)
		|| (!mesh->colors && mesh->colorOffset) || (!mesh->elements && mesh->elementBuffer && mesh->elementCount);
}

/// Fills the missing CPU arrays from the GPU copy. The GPU is read without the
/// mesh's lock (a caller may already hold the GL lock, so the mesh's lock is
/// never held while entering it); the arrays are then installed under the lock,
/// so two threads reading for the first time at once fill each array once.
void readBack(ZelMesh mesh)
{
	{
		std::lock_guard<std::mutex> guard(*mesh->readBackLock);
		if (!readBackNeeded(mesh))
			return;
	}
	const uint64_t n = mesh->vertexCount;
	float *read[4] = {};
	uint32_t *elements = nullptr;
	const uint64_t offsets[4] = {0, mesh->normalOffset, mesh->textureCoordinateOffset, mesh->colorOffset};
	const uint64_t bytesPerVertex[4] = {12, 12, 8, 16};
	ZelGlContext_perform([&](ZelGlContext) {
		// The whole combined buffer is fetched in one read and then cut into one malloc'd array
		// per attribute, so that each can be freed or replaced by itself.
		unsigned char *block = (unsigned char *)malloc(mesh->combinedBufferSize ? mesh->combinedBufferSize : 1);
		glBindBuffer(GL_ARRAY_BUFFER, mesh->combinedBuffer);
		if (mesh->combinedBufferSize)
			glGetBufferSubData(GL_ARRAY_BUFFER, 0, mesh->combinedBufferSize, block);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		for (int k = 0; k < 4; ++k)
		{
			// Offset 0 means absent for normals, texture coordinates and colors, but is the true
			// start of positions, hence the exception for k = 0.
			if (k > 0 && !offsets[k])
				continue;
			read[k] = (float *)malloc((n * bytesPerVertex[k]) != 0 ? n * bytesPerVertex[k] : 1);
			if (n)
				memcpy(read[k], block + offsets[k], n * bytesPerVertex[k]);
		}
		free(block);
		if (mesh->elementBuffer && mesh->elementCount)
		{
			elements = (uint32_t *)malloc(mesh->elementBufferSize);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->elementBuffer);
			glGetBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, mesh->elementBufferSize, elements);
			glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
		}
	});
	std::lock_guard<std::mutex> guard(*mesh->readBackLock);
	float **fields[4] = {&mesh->positions, &mesh->normals, &mesh->textureCoordinates, &mesh->colors};
	for (int k = 0; k < 4; ++k)
	{
		// An array that is already there stays, and the fresh one is freed. Pointers handed out
		// earlier by ZelMesh_getCPUBuffers therefore survive a second thread's read-back.
		if (!*fields[k] && read[k])
			*fields[k] = read[k];
		else
			free(read[k]);
	}
	if (!mesh->elements && elements)
		mesh->elements = elements;
	else
		free(elements);
}

/// A shared mesh: permanent, filled by `fill`, uploaded once.
ZelMesh makeShared(void (*fill)(ZelMesh))
{
	ZelMesh mesh = newRecord();
	fill(mesh);
	ZelRegisterSingletonF(mesh, "ZelMesh", __LINE__, __func__, "sharedMesh");
	upload(mesh);
	ZelRetain(mesh);
	return mesh;
}

// A unit square centered on the origin, facing +z. Corners run bottom left, bottom right, top
// left, top right; the triangles 2-0-1 and 1-3-2 are counterclockwise seen from the front, which
// the default culling of backfaces relies on.
void fillQuad(ZelMesh mesh, bool withNormals)
{
	static const float positions[] = {-.5f, -.5f, 0, .5f, -.5f, 0, -.5f, .5f, 0, .5f, .5f, 0};
	static const float coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
	static const uint32_t elements[] = {2, 0, 1, 1, 3, 2};
	mesh->vertexCount = 4;
	mesh->positions = copyArray(positions, 12);
	mesh->textureCoordinates = copyArray(coordinates, 8);
	if (withNormals)
	{
		mesh->normals = (float *)malloc(4 * 12);
		for (int i = 0; i < 4; ++i)
			mesh->normals[i * 3] = 0, mesh->normals[i * 3 + 1] = 0, mesh->normals[i * 3 + 2] = 1;
	}
	mesh->elementCount = 6;
	mesh->elements = copyArray(elements, 6);
	mesh->elementAssemblyMethod = ZelMesh_IndividualTriangles;
}

// Indexed by the enum's value in both directions, so the order must match
// ZelMesh_ElementAssemblyMethod, and a new method needs its name here and the bound of 6 raised in
// both lookups.
const char *methodNames[] = {"individualTriangles", "triangleStrip", "triangleFan", "individualLines", "lineStrip", "points"};

// A mesh without an element list is drawn straight from its vertices, so the vertex count stands
// in.
uint64_t elementsOf(ZelMesh mesh)
{
	return mesh->elementCount ? mesh->elementCount : mesh->vertexCount;
}

// Makes a mesh without an element list, one vertex per point, all normals facing +z. Points that
// cannot complete a primitive are dropped: 7 points as individual triangles give 6 vertices. Gives
// NULL when no primitive is complete or the count does not fit 32 bits.
template <typename Point>
ZelMesh makeFromPoints(const Point *points, uint64_t pointCount, ZelList_ZelColor colors, ZelMesh_ElementAssemblyMethod method, double primitiveSize, bool is3d)
{
	uint64_t n = ZelMesh_getCompleteElementCountInternal(pointCount, method);
	if (n == 0 || n > UINT32_MAX)
		return nullptr;
	uint64_t colorCount = ZelListGetCount_ZelColor(colors);
	const ZelColor *colorData = ZelListGetData_ZelColor(colors);
	float *positions = nullptr, *normals = nullptr, *vertexColors = nullptr;
	ZelMesh_allocateCPUBuffers((uint32_t)n, &positions, &normals, nullptr, colorCount ? &vertexColors : nullptr, 0, nullptr);
	for (uint64_t i = 0; i < n; ++i)
	{
		positions[i * 3] = points[i].x;
		positions[i * 3 + 1] = points[i].y;
		// The body is compiled for both point types, so z is reached through a cast; the branch is
		// taken only when the caller says the points are 3D.
		positions[i * 3 + 2] = is3d ? reinterpret_cast<const ZelPoint3d *>(&points[i])->z : 0.f;
		normals[i * 3] = 0, normals[i * 3 + 1] = 0, normals[i * 3 + 2] = 1;
		if (colorCount)
		{
			// Spreads the colors evenly over the vertices, choosing the nearest one without
			// blending. With 5 vertices and 3 colors the positions are 0, 0.5, 1, 1.5 and 2, and
			// roundf picks colors 0, 1, 1, 2 and 2. The divisor is at least 1, so a single vertex
			// does not divide by zero.
			float position = (float)i / (float)(n - 1 > 1 ? n - 1 : 1) * (float)(colorCount - 1);
			uint64_t index = (uint64_t)roundf(position);
			if (index >= colorCount)
				index = colorCount - 1;
			ZelColor c = colorData[index];
			// Vertex colors are stored premultiplied: red 1 at alpha 0.5 is stored as 0.5.
			vertexColors[i * 4] = c.r * c.a, vertexColors[i * 4 + 1] = c.g * c.a, vertexColors[i * 4 + 2] = c.b * c.a, vertexColors[i * 4 + 3] = c.a;
		}
	}
	ZelMesh mesh = ZelMesh_makeFromCPUBuffers((uint32_t)n, positions, normals, nullptr, vertexColors, 0, nullptr, method);
	ZelMesh_setPrimitiveSize(mesh, primitiveSize);
	return mesh;
}
}

extern "C" {

// Allocates uninitialized arrays for the caller to fill and then pass to
// ZelMesh_makeFromCPUBuffers; an attribute whose out-pointer is NULL is skipped. A vertex count of
// 0 still gets room for one vertex, while an element count of 0 yields a NULL element array,
// meaning that no element list is used.
void ZelMesh_allocateCPUBuffers(uint32_t vertexCount, float **positions, float **normals, float **textureCoordinates, float **colors, uint32_t elementCount, uint32_t **elements)
{
	size_t n = vertexCount ? vertexCount : 1;
	if (positions)
		*positions = (float *)malloc(n * 12);
	if (normals)
		*normals = (float *)malloc(n * 12);
	if (textureCoordinates)
		*textureCoordinates = (float *)malloc(n * 8);
	if (colors)
		*colors = (float *)malloc(n * 16);
	if (elements)
		*elements = elementCount ? (uint32_t *)malloc((size_t)elementCount * 4) : nullptr;
}

// Takes ownership of the arrays without copying them. They must come from malloc, because
// ZelMesh_free and ZelMesh_setCPUBuffers pass them to free, and the caller must not free them.
ZelMesh ZelMesh_makeFromCPUBuffers(uint32_t vertexCount, float *positions, float *normals, float *textureCoordinates, float *colors, uint32_t elementCount, uint32_t *elements, ZelMesh_ElementAssemblyMethod elementAssemblyMethod)
{
	ZelMesh mesh = newRecord();
	mesh->vertexCount = vertexCount;
	mesh->positions = positions;
	mesh->normals = normals;
	mesh->textureCoordinates = textureCoordinates;
	mesh->colors = colors;
	// Without an element array the count is forced to 0, so elementsOf falls back to the vertices.
	mesh->elementCount = elements ? elementCount : 0;
	mesh->elements = elements;
	mesh->elementAssemblyMethod = elementAssemblyMethod;
	upload(mesh);
	return registered(mesh);
}

// Adopts existing buffers and leaves the CPU arrays NULL until ZelMesh_getCPUBuffers reads them
// back. Nothing is retained here although ZelMesh_free releases both buffers, so the caller hands
// over one pool reference for each. The combined buffer must follow upload's layout, with
// positions first and an offset of 0 for each absent attribute.
ZelMesh ZelMesh_makeFromGPUBuffers(uint32_t vertexCount, GLuint combinedBuffer, uint32_t combinedBufferSize, uint64_t normalOffset, uint64_t textureCoordinateOffset, uint64_t colorOffset, uint32_t elementCount, GLuint elementBuffer, uint32_t elementBufferSize, ZelMesh_ElementAssemblyMethod elementAssemblyMethod)
{
	ZelMesh mesh = newRecord();
	mesh->vertexCount = vertexCount;
	mesh->combinedBuffer = combinedBuffer;
	mesh->combinedBufferSize = combinedBufferSize;
	mesh->normalOffset = normalOffset;
	mesh->textureCoordinateOffset = textureCoordinateOffset;
	mesh->colorOffset = colorOffset;
	mesh->elementCount = elementCount;
	mesh->elementBuffer = elementBuffer;
	mesh->elementBufferSize = elementBufferSize;
	mesh->elementAssemblyMethod = elementAssemblyMethod;
	return registered(mesh);
}

// Every caller receives the same mesh, so a setter used on it changes it for all of them;
// ZelMesh_copy gives a separate one to alter. The same holds for the other shared shapes.
ZelMesh ZelMesh_makeQuad(void)
{
	static ZelMesh mesh = makeShared([](ZelMesh m) { fillQuad(m, true); });
	return mesh;
}

ZelMesh ZelMesh_makeQuadWithoutNormals(void)
{
	static ZelMesh mesh = makeShared([](ZelMesh m) { fillQuad(m, false); });
	return mesh;
}

ZelMesh ZelMesh_makeEquilateralTriangle(void)
{
	static ZelMesh mesh = makeShared([](ZelMesh m) {
		static const float coordinates[] = {.5f, 1, 0, 0, 1, 0};
		static const uint32_t elements[] = {0, 1, 2};
		m->vertexCount = 3;
		m->positions = (float *)malloc(3 * 12);
		m->normals = (float *)malloc(3 * 12);
		for (int i = 0; i < 3; ++i)
		{
			// Corners lie at 90, 210 and 330 degrees on a circle of radius 1/√3, about 0.577,
			// which makes each side 1 long. The first is (0, 0.577), the others about (-0.5,
			// -0.289) and (0.5, -0.289).
			double angle = M_PI / 2 + i * 2 * M_PI / 3;
			m->positions[i * 3] = (float)(cos(angle) / sqrt(3.));
			m->positions[i * 3 + 1] = (float)(sin(angle) / sqrt(3.));
			m->positions[i * 3 + 2] = 0;
			m->normals[i * 3] = 0, m->normals[i * 3 + 1] = 0, m->normals[i * 3 + 2] = 1;
		}
		m->textureCoordinates = copyArray(coordinates, 6);
		m->elementCount = 3;
		m->elements = copyArray(elements, 3);
		// Three elements in a strip form exactly one triangle.
		m->elementAssemblyMethod = ZelMesh_TriangleStrip;
	});
	return mesh;
}

ZelMesh ZelMesh_makeCube(void)
{
	static ZelMesh mesh = makeShared([](ZelMesh m) {
		struct Face
		{
			float normal[3];
			float corners[4][3];
		};
		// Each face has its own four corners, giving 24 vertices instead of 8, because a vertex
		// carries one normal and each cube corner needs three. Corners are ordered as in fillQuad,
		// as seen from outside the cube.
		static const Face faces[6] = {
			{{0, 0, 1}, {{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {.5f, .5f, .5f}}},
			{{1, 0, 0}, {{.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}},
			{{0, -1, 0}, {{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {.5f, -.5f, .5f}}},
			{{-1, 0, 0}, {{-.5f, -.5f, -.5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, -.5f}, {-.5f, .5f, .5f}}},
			{{0, 1, 0}, {{-.5f, .5f, .5f}, {.5f, .5f, .5f}, {-.5f, .5f, -.5f}, {.5f, .5f, -.5f}}},
			{{0, 0, -1}, {{.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}}},
		};
		static const float coordinates[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
		ZelMesh_allocateCPUBuffers(24, &m->positions, &m->normals, &m->textureCoordinates, nullptr, 36, &m->elements);
		for (uint32_t f = 0; f < 6; ++f)
		{
			for (uint32_t c = 0; c < 4; ++c)
			{
				uint32_t v = f * 4 + c;
				memcpy(m->positions + v * 3, faces[f].corners[c], 12);
				memcpy(m->normals + v * 3, faces[f].normal, 12);
				memcpy(m->textureCoordinates + v * 2, coordinates[c], 8);
			}
			// Each face adds 4 vertices and 6 elements. For the second face b is 4 and the
			// elements are 6, 4, 5, 5, 7, 6, counterclockwise from outside.
			uint32_t b = f * 4, *e = m->elements + f * 6;
			e[0] = b + 2, e[1] = b, e[2] = b + 1, e[3] = b + 1, e[4] = b + 3, e[5] = b + 2;
		}
		m->vertexCount = 24;
		m->elementCount = 36;
		m->elementAssemblyMethod = ZelMesh_IndividualTriangles;
	});
	return mesh;
}

// A unit square facing +z, divided into a grid; columns and rows count vertices, not cells. At the
// upper limit there are 262144 vertices and 1566726 elements, well within 32 bits.
ZelMesh ZelMesh_makePlane(int64_t columns, int64_t rows)
{
	// Outside 2 ... 512 the grid would divide by zero or overflow its counts.
	columns = columns < 2 ? 2 : columns > 512 ? 512 : columns;
	rows = rows < 2 ? 2 : rows > 512 ? 512 : rows;
	uint32_t vertexCount = (uint32_t)(columns * rows);
	uint32_t elementCount = (uint32_t)((columns - 1) * (rows - 1) * 6);
	float *positions, *normals, *coordinates;
	uint32_t *elements;
	ZelMesh_allocateCPUBuffers(vertexCount, &positions, &normals, &coordinates, nullptr, elementCount, &elements);
	uint32_t e = 0;
	for (int64_t j = 0; j < rows; ++j)
		for (int64_t k = 0; k < columns; ++k)
		{
			uint32_t b = (uint32_t)(j * columns + k);
			float x = (float)k / (float)(columns - 1) - .5f, y = (float)j / (float)(rows - 1) - .5f;
			positions[b * 3] = x, positions[b * 3 + 1] = y, positions[b * 3 + 2] = 0;
			normals[b * 3] = 0, normals[b * 3 + 1] = 0, normals[b * 3 + 2] = 1;
			coordinates[b * 2] = x + .5f, coordinates[b * 2 + 1] = y + .5f;
			// The last column and the last row begin no cell. With 3 columns and 2 rows, vertex 0
			// has f = 3 and yields the triangles 3-0-1 and 1-4-3; vertex 1 begins the second and
			// last cell.
			if (k < columns - 1 && j < rows - 1)
			{
				uint32_t f = b + (uint32_t)columns;
				elements[e++] = f, elements[e++] = b, elements[e++] = b + 1;
				elements[e++] = b + 1, elements[e++] = f + 1, elements[e++] = f;
			}
		}
	return ZelMesh_makeFromCPUBuffers(vertexCount, positions, normals, coordinates, nullptr, elementCount, elements, ZelMesh_IndividualTriangles);
}

ZelMesh ZelMesh_make_ZelPoint2d(ZelList_ZelPoint2d positions, ZelList_ZelColor colors, ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize)
{
	return makeFromPoints(ZelListGetData_ZelPoint2d(positions), ZelListGetCount_ZelPoint2d(positions), colors, elementAssemblyMethod, primitiveSize, false);
}

ZelMesh ZelMesh_make_ZelPoint3d(ZelList_ZelPoint3d positions, ZelList_ZelColor colors, ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize)
{
	return makeFromPoints(ZelListGetData_ZelPoint3d(positions), ZelListGetCount_ZelPoint3d(positions), colors, elementAssemblyMethod, primitiveSize, true);
}

// Shares the GPU buffers like a shallow copy but duplicates the CPU arrays. Arrays the source has
// not read back stay NULL in the copy, which can read them from the shared buffers itself.
ZelMesh ZelMesh_copy(ZelMesh mesh)
{
	if (!mesh)
		return nullptr;
	ZelMesh copy = ZelMesh_copyShallow(mesh);
	// Copied under the read-back lock: a concurrent first read-back may be filling the arrays.
	std::lock_guard<std::mutex> guard(*mesh->readBackLock);
	const size_t n = mesh->vertexCount;
	copy->positions = copyArray(mesh->positions, n * 3);
	copy->normals = copyArray(mesh->normals, n * 3);
	copy->textureCoordinates = copyArray(mesh->textureCoordinates, n * 2);
	copy->colors = copyArray(mesh->colors, n * 4);
	copy->elements = copyArray(mesh->elements, mesh->elementCount);
	return copy;
}

// Copies only the settings and the buffer references. The CPU arrays stay NULL and are read back
// if asked for, and the copy has its own lock. Giving either mesh new arrays later leaves the
// other's buffers as they were.
ZelMesh ZelMesh_copyShallow(ZelMesh mesh)
{
	if (!mesh)
		return nullptr;
	ZelMesh copy = newRecord();
	copy->vertexCount = mesh->vertexCount;
	copy->elementCount = mesh->elementCount;
	copy->elementAssemblyMethod = mesh->elementAssemblyMethod;
	copy->primitiveSize = mesh->primitiveSize;
	copy->faceCulling = mesh->faceCulling;
	copy->combinedBuffer = mesh->combinedBuffer;
	copy->combinedBufferSize = mesh->combinedBufferSize;
	copy->normalOffset = mesh->normalOffset;
	copy->textureCoordinateOffset = mesh->textureCoordinateOffset;
	copy->colorOffset = mesh->colorOffset;
	copy->elementBuffer = mesh->elementBuffer;
	copy->elementBufferSize = mesh->elementBufferSize;
	// Both meshes will release these names, so the copy needs a reference of its own.
	if (copy->combinedBuffer)
		ZelGlPool_retain(copy->combinedBuffer);
	if (copy->elementBuffer)
		ZelGlPool_retain(copy->elementBuffer);
	return registered(copy);
}

// The function given to the reference counter; not for direct use on a registered mesh. It needs a
// non-NULL record.
void ZelMesh_free(void *pointer)
{
	ZelMesh mesh = (ZelMesh)pointer;
	// Done first, while the record is whole and before its address can be used again by another
	// allocation.
	zel::image::forgetPointer(mesh);
	free(mesh->positions);
	free(mesh->normals);
	free(mesh->textureCoordinates);
	free(mesh->colors);
	free(mesh->elements);
	releaseBuffers(mesh);
	delete mesh->readBackLock;
	free(mesh);
}

void ZelMesh_retain(ZelMesh mesh)
{
	ZelRetain(mesh);
}

void ZelMesh_release(ZelMesh mesh)
{
	ZelRelease(mesh);
}

namespace
{
/// Whether two arrays hold the same `bytes` (both absent counts as the same).
bool sameArray(const void *a, const void *b, uint64_t bytes)
{
	if (!a || !b)
		return a == b;
	return memcmp(a, b, bytes) == 0;
}
}

// Compares settings and then array bytes, without touching the GL: if either mesh still has data
// only on the GPU the answer is false, so false can also mean not known. Bytes are compared, so 0
// and -0 count as different.
bool ZelMesh_drawsSameAs(ZelMesh a, ZelMesh b)
{
	// Also keeps the locking below from taking one mutex twice.
	if (a == b)
		return true;
	if (!a || !b)
		return false;
	// Takes both locks with deadlock avoidance, so two threads may compare the same pair in
	// opposite order.
	std::scoped_lock guards(*a->readBackLock, *b->readBackLock);
	if (!a->positions || !b->positions || readBackNeeded(a) || readBackNeeded(b))
		return false;
	uint64_t n = a->vertexCount;
	return n == b->vertexCount && a->elementCount == b->elementCount && a->elementAssemblyMethod == b->elementAssemblyMethod &&
		   a->primitiveSize == b->primitiveSize && a->faceCulling == b->faceCulling && sameArray(a->positions, b->positions, 12 * n) &&
		   sameArray(a->normals, b->normals, 12 * n) && sameArray(a->textureCoordinates, b->textureCoordinates, 8 * n) &&
		   sameArray(a->colors, b->colors, 16 * n) && sameArray(a->elements, b->elements, 4 * uint64_t(a->elementCount));
}

// The arrays still belong to the mesh and must not be freed by the caller; they last until they
// are replaced or the mesh is freed. A NULL mesh leaves every output untouched, so callers should
// set their variables beforehand.
void ZelMesh_getCPUBuffers(ZelMesh mesh, uint32_t *vertexCount, float **positions, float **normals, float **textureCoordinates, float **colors, uint32_t *elementCount, uint32_t **elements)
{
	if (!mesh)
		return;
	// Must run before the lock is taken, because readBack locks the same non-recursive mutex.
	readBack(mesh);
	std::lock_guard<std::mutex> guard(*mesh->readBackLock);
	if (vertexCount)
		*vertexCount = mesh->vertexCount;
	if (positions)
		*positions = mesh->positions;
	if (normals)
		*normals = mesh->normals;
	if (textureCoordinates)
		*textureCoordinates = mesh->textureCoordinates;
	if (colors)
		*colors = mesh->colors;
	if (elementCount)
		*elementCount = mesh->elementCount;
	if (elements)
		*elements = mesh->elements;
}

// Uploads first if there is no combined buffer yet. The names are not retained for the caller, who
// must keep the mesh alive while using them. A NULL mesh leaves the outputs untouched.
void ZelMesh_getGPUBuffers(ZelMesh mesh, uint32_t *vertexCount, GLuint *combinedBuffer, uint64_t *normalOffset, uint64_t *textureCoordinateOffset, uint64_t *colorOffset, uint32_t *elementCount, GLuint *elementBuffer)
{
	if (!mesh)
		return;
	upload(mesh);
	if (vertexCount)
		*vertexCount = mesh->vertexCount;
	if (combinedBuffer)
		*combinedBuffer = mesh->combinedBuffer;
	if (normalOffset)
		*normalOffset = mesh->normalOffset;
	if (textureCoordinateOffset)
		*textureCoordinateOffset = mesh->textureCoordinateOffset;
	if (colorOffset)
		*colorOffset = mesh->colorOffset;
	if (elementCount)
		*elementCount = mesh->elementCount;
	if (elementBuffer)
		*elementBuffer = mesh->elementBuffer;
}

// Takes ownership of the given arrays, as ZelMesh_makeFromCPUBuffers does; NULL removes an
// attribute.
void ZelMesh_setCPUBuffers(ZelMesh mesh, uint32_t vertexCount, float *positions, float *normals, float *textureCoordinates, float *colors, uint32_t elementCount, uint32_t *elements)
{
	if (!mesh)
		return;
	// An array the mesh already owns may be passed back after editing it in place, and is then
	// kept instead of freed.
	auto replace = [](auto *&field, auto *given) {
		if (field != given)
			free(field);
		field = given;
	};
	replace(mesh->positions, positions);
	replace(mesh->normals, normals);
	replace(mesh->textureCoordinates, textureCoordinates);
	replace(mesh->colors, colors);
	replace(mesh->elements, elements);
	mesh->vertexCount = vertexCount;
	mesh->elementCount = elements ? elementCount : 0;
	// Without this release, upload would see the old combined buffer and return without sending
	// the new data.
	releaseBuffers(mesh);
	upload(mesh);
}

// The coordinates stay in the combined buffer's bytes. Clearing the offset hides them from drawing
// code and stops readBack from bringing them back; a mesh sharing the buffer has its own offset
// and keeps them.
void ZelMesh_removeTextureCoordinates(ZelMesh mesh)
{
	if (!mesh)
		return;
	free(mesh->textureCoordinates);
	mesh->textureCoordinates = nullptr;
	if (mesh->combinedBuffer)
		mesh->textureCoordinateOffset = 0;
}

ZelMesh_ElementAssemblyMethod ZelMesh_getElementAssemblyMethod(ZelMesh mesh)
{
	return mesh ? mesh->elementAssemblyMethod : ZelMesh_IndividualTriangles;
}

// A NULL mesh reports no culling, whereas a new mesh starts with backfaces culled.
ZelMesh_FaceCulling ZelMesh_getFaceCulling(ZelMesh mesh)
{
	return mesh ? mesh->faceCulling : ZelMesh_CullNone;
}

double ZelMesh_getPrimitiveSize(ZelMesh mesh)
{
	return mesh ? mesh->primitiveSize : 0;
}

uint32_t ZelMesh_getElementBufferSize(ZelMesh mesh)
{
	return mesh ? mesh->elementBufferSize : 0;
}

// 0 means that culling is off, or that there is no mesh; it is not a face to pass to glCullFace.
GLenum ZelMesh_getFaceCullingGL(ZelMesh mesh)
{
	if (!mesh)
		return 0;
	return mesh->faceCulling == ZelMesh_CullBackfaces ? GL_BACK : mesh->faceCulling == ZelMesh_CullFrontfaces ? GL_FRONT : 0;
}

GLenum ZelMesh_getGlMode(ZelMesh mesh)
{
	if (!mesh)
		return 0;
	switch (mesh->elementAssemblyMethod)
	{
	case ZelMesh_TriangleStrip: return GL_TRIANGLE_STRIP;
	case ZelMesh_TriangleFan: return GL_TRIANGLE_FAN;
	case ZelMesh_IndividualLines: return GL_LINES;
	case ZelMesh_LineStrip: return GL_LINE_STRIP;
	case ZelMesh_Points: return GL_POINTS;
	default: return GL_TRIANGLES;
	}
}

bool ZelMesh_isPopulated(ZelMesh mesh)
{
	return mesh && mesh->vertexCount > 0;
}

void ZelMesh_setFaceCulling(ZelMesh mesh, ZelMesh_FaceCulling faceCulling)
{
	if (mesh)
		mesh->faceCulling = faceCulling;
}

void ZelMesh_setPrimitiveSize(ZelMesh mesh, double primitiveSize)
{
	if (mesh)
		mesh->primitiveSize = primitiveSize;
}

// Rounds n down to what makes whole primitives: 7 gives 6 for individual triangles or lines and
// stays 7 for a strip, while 2 gives 0 for a triangle strip. An unknown method is logged and gives
// 0, so makeFromPoints returns NULL for it.
uint64_t ZelMesh_getCompleteElementCountInternal(uint64_t n, ZelMesh_ElementAssemblyMethod method)
{
	switch (method)
	{
	case ZelMesh_IndividualTriangles: return n / 3 * 3;
	case ZelMesh_TriangleStrip:
	case ZelMesh_TriangleFan: return n < 3 ? 0 : n;
	case ZelMesh_IndividualLines: return n / 2 * 2;
	case ZelMesh_LineStrip: return n < 2 ? 0 : n;
	case ZelMesh_Points: return n;
	}
	ZEL_LOG_ERROR("Unknown submesh element assembly method: %d", (int)method);
	return 0;
}

uint64_t ZelMesh_getCompleteElementCount(ZelMesh mesh)
{
	return mesh ? ZelMesh_getCompleteElementCountInternal(elementsOf(mesh), mesh->elementAssemblyMethod) : 0;
}

// Counts the separate triangles, lines or points that the mesh makes: 5 elements are 3 triangles
// in a strip or 4 lines in a line strip. The comparisons before the subtractions keep the unsigned
// count from wrapping around on very short input.
uint64_t ZelMesh_getSplitPrimitiveCount(ZelMesh mesh)
{
	if (!mesh)
		return 0;
	uint64_t n = elementsOf(mesh);
	switch (mesh->elementAssemblyMethod)
	{
	case ZelMesh_IndividualTriangles: return n / 3;
	case ZelMesh_TriangleStrip:
	case ZelMesh_TriangleFan: return n < 2 ? 0 : n - 2;
	case ZelMesh_IndividualLines: return n / 2;
	case ZelMesh_LineStrip: return n < 1 ? 0 : n - 1;
	case ZelMesh_Points: return n;
	}
	return 0;
}

// The vertices needed once strips and fans are taken apart so that no primitive shares any: 5
// elements become 9 in a triangle strip and 8 in a line strip.
uint64_t ZelMesh_getSplitVertexCount(ZelMesh mesh)
{
	if (!mesh || (!mesh->elementCount && !mesh->vertexCount))
		return 0;
	uint64_t n = elementsOf(mesh);
	switch (mesh->elementAssemblyMethod)
	{
	case ZelMesh_IndividualTriangles:
	case ZelMesh_IndividualLines:
	case ZelMesh_Points: return n;
	case ZelMesh_TriangleStrip:
	case ZelMesh_TriangleFan: return n < 2 ? 0 : 3 * (n - 2);
	case ZelMesh_LineStrip: return n < 1 ? 0 : 2 * (n - 1);
	}
	return 0;
}

// NULL or an unknown name gives individual triangles, so a caller cannot tell a misspelled name
// from that method.
ZelMesh_ElementAssemblyMethod ZelMesh_elementAssemblyMethodFromCString(const char *text)
{
	if (text)
		for (int i = 0; i < 6; ++i)
			if (strcmp(text, methodNames[i]) == 0)
				return (ZelMesh_ElementAssemblyMethod)i;
	return ZelMesh_IndividualTriangles;
}

const char *ZelMesh_cStringForElementAssemblyMethod(ZelMesh_ElementAssemblyMethod method)
{
	return (int)method >= 0 && (int)method < 6 ? methodNames[method] : methodNames[0];
}

// The box around the vertices after transforming them by m, a column-major 4×4 matrix with its
// translation in m[12] to m[14]; NULL means identity. The bottom row is ignored, so there is no
// perspective division. May enter the GL context to read the positions back. No mesh or no
// vertices gives an all-zero box.
ZelBox ZelMesh_bounds(ZelMesh mesh, const float *m)
{
	ZelBox box{};
	if (!mesh)
		return box;
	uint32_t n = 0;
	float *positions = nullptr;
	ZelMesh_getCPUBuffers(mesh, &n, &positions, nullptr, nullptr, nullptr, nullptr, nullptr);
	if (!n || !positions)
		return box;
	static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	if (!m)
		m = identity;
	// Starting from infinities lets the first vertex set both ends. The untransformed quad gives
	// -0.5 to 0.5 in x and y, so its center is 0 and its size 1 by 1 by 0.
	float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
	for (uint32_t i = 0; i < n; ++i)
	{
		const float *p = positions + i * 3;
		float t[3] = {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
					  m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
		for (int k = 0; k < 3; ++k)
			low[k] = fminf(low[k], t[k]), high[k] = fmaxf(high[k], t[k]);
	}
	box.center = ZelPoint3d{(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2, 0};
	box.size = ZelPoint3d{high[0] - low[0], high[1] - low[1], high[2] - low[2], 0};
	return box;
}

ZelMesh ZelMesh_makeFromJson(json_object *json)
{
	return (ZelMesh)zel::image::readPointerJson(json, meshKind);
}

json_object *ZelMesh_getJson(ZelMesh mesh)
{
	return zel::image::makePointerJson(mesh, meshKind);
}

json_object *ZelMesh_getInterprocessJson(ZelMesh mesh)
{
	return ZelMesh_getJson(mesh);
}

char *ZelMesh_getString(ZelMesh mesh)
{
	return zel::type::makeJsonText(ZelMesh_getJson(mesh));
}

char *ZelMesh_getInterprocessString(ZelMesh mesh)
{
	return ZelMesh_getString(mesh);
}

// Describes the mesh without reading anything back. The shared quad begins with "4 vertices, 2
// triangles"; 5 vertices in a strip read "5 vertices in a strip of 3 triangles".
char *ZelMesh_getSummary(ZelMesh mesh)
{
	if (!mesh)
		return strdup("Empty mesh");
	if (!mesh->vertexCount)
		return strdup("Mesh without any vertices");
	const char *joiner, *noun;
	switch (mesh->elementAssemblyMethod)
	{
	case ZelMesh_IndividualTriangles: joiner = ", ", noun = "triangle"; break;
	case ZelMesh_TriangleStrip: joiner = " in a strip of ", noun = "triangle"; break;
	case ZelMesh_TriangleFan: joiner = " in a fan of ", noun = "triangle"; break;
	case ZelMesh_IndividualLines: joiner = ", ", noun = "line"; break;
	case ZelMesh_LineStrip: joiner = " in a strip of ", noun = "line"; break;
	case ZelMesh_Points: joiner = ", ", noun = "point"; break;
	default: joiner = " (unknown element assembly method)", noun = ""; break;
	}
	uint64_t primitives = ZelMesh_getSplitPrimitiveCount(mesh);
	std::string first;
	{
		// Held only while the first position is read, since a read-back in another thread may be
		// installing the array. A mesh with GPU data only has no such line in its text.
		std::lock_guard<std::mutex> guard(*mesh->readBackLock);
		if (mesh->positions)
		{
			char *point = ZelPoint3d_getSummary(ZelPoint3d{mesh->positions[0], mesh->positions[1], mesh->positions[2], 0});
			first = std::string("<div>with first position (") + point + ")</div>";
			free(point);
		}
	}
	auto mark = [](bool present) { return present ? "✓" : "◻"; };
	// An attribute is marked present if it is on either side, CPU array or buffer; for positions
	// any combined buffer counts, as their offset is 0.
	return zel::type::formatText("<div>%u %s%s%lu %s%s</div>%s<div>%s positions</div><div>%s normals</div><div>%s texture coordinates</div><div>%s vertex colors</div>",
								 mesh->vertexCount, mesh->vertexCount == 1 ? "vertex" : "vertices", joiner, (unsigned long)primitives, noun,
								 primitives == 1 ? "" : "s", first.c_str(), mark(mesh->positions || mesh->combinedBuffer),
								 mark(mesh->normals || mesh->normalOffset), mark(mesh->textureCoordinates || mesh->textureCoordinateOffset),
								 mark(mesh->colors || mesh->colorOffset));
}
}
