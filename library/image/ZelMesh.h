#pragma once
/**
 * ZelMesh: vertices (positions and optional normals, texture coordinates and
 * colours), optional 32-bit element indices, how the elements assemble into
 * primitives, and the GPU copy of all of it.
 *
 * A reference-counted record (ZelHeap.h): makers return it at count 0. The
 * GPU copy is one pooled array buffer holding the attributes as planar blocks
 * (positions, then normals, texture coordinates and colours as present) and
 * one pooled element buffer; the mesh holds one pool use of each. Makers from
 * CPU arrays upload before they return and keep the arrays; arrays missing on
 * the CPU (shallow copies, meshes around GPU buffers) are read back on first
 * request, once, under the mesh's own lock.
 *
 * Threads: a mesh is immutable once shared, except for that first read-back,
 * which is guarded; the setters and ZelMesh_setCPUBuffers are for a mesh its
 * caller owns alone. GL work runs inside ZelGlContext_perform (the mesh's
 * read-back lock is taken outside it, never inside). Freeing a mesh needs no
 * GL (pool releases are bookkeeping).
 *
 * JSON: {"pointer": address}, meaningful inside this process only; reading it
 * accepts only addresses this process wrote for a mesh that is still alive,
 * each written text once; the JSON object that was read holds the mesh
 * until it is freed. Writing takes no reference.
 */

#include "ZelColor.h"
#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelTypeConvention.h"

#include "ZelGlContext.h"

#include <cstdint>
#include <mutex>

ZEL_LIST_HANDLE(ZelPoint2d)
ZEL_LIST_HANDLE(ZelPoint3d)
ZEL_LIST_HANDLE(ZelColor)

/// An axis-aligned box: its centre and its full extent.
typedef struct ZelBox
{
	ZelPoint3d center;
	ZelPoint3d size;
} ZelBox;

/// Values outside the table are kept as they are (and answered as the functions say).
typedef enum : int32_t
{
	ZelMesh_IndividualTriangles = 0,
	ZelMesh_TriangleStrip = 1,
	ZelMesh_TriangleFan = 2,
	ZelMesh_IndividualLines = 3,
	ZelMesh_LineStrip = 4,
	ZelMesh_Points = 5,
} ZelMesh_ElementAssemblyMethod;

typedef enum : int32_t
{
	ZelMesh_CullNone = 0,
	ZelMesh_CullBackfaces = 1,
	ZelMesh_CullFrontfaces = 2,
} ZelMesh_FaceCulling;

struct _ZelMesh
{
	uint32_t vertexCount;
	float *positions;           ///< 3 floats per vertex
	float *normals;             ///< 3 floats per vertex, or NULL
	float *textureCoordinates;  ///< 2 floats per vertex, or NULL
	float *colors;              ///< 4 floats per vertex (premultiplied), or NULL
	uint32_t elementCount;
	uint32_t *elements;
	ZelMesh_ElementAssemblyMethod elementAssemblyMethod;
	double primitiveSize;
	ZelMesh_FaceCulling faceCulling;
	GLuint combinedBuffer;
	uint32_t combinedBufferSize;
	uint64_t normalOffset;
	uint64_t textureCoordinateOffset;
	uint64_t colorOffset;
	GLuint elementBuffer;
	uint32_t elementBufferSize;
	std::mutex *readBackLock;  ///< guards the filling of missing CPU arrays
};
typedef struct _ZelMesh *ZelMesh;

ZEL_MODULE_DETAILS_DECLARE(ZelMesh)

extern "C" {

void ZelMesh_allocateCPUBuffers(uint32_t vertexCount, float **positions, float **normals, float **textureCoordinates, float **colors, uint32_t elementCount, uint32_t **elements);
/// Takes ownership of the arrays (malloc'ed); positions must be given when vertexCount > 0.
ZelMesh ZelMesh_makeFromCPUBuffers(uint32_t vertexCount, float *positions, float *normals, float *textureCoordinates, float *colors, uint32_t elementCount, uint32_t *elements, ZelMesh_ElementAssemblyMethod elementAssemblyMethod);
/// Takes over the caller's pool use of each buffer.
ZelMesh ZelMesh_makeFromGPUBuffers(uint32_t vertexCount, GLuint combinedBuffer, uint32_t combinedBufferSize, uint64_t normalOffset, uint64_t textureCoordinateOffset, uint64_t colorOffset, uint32_t elementCount, GLuint elementBuffer, uint32_t elementBufferSize, ZelMesh_ElementAssemblyMethod elementAssemblyMethod);
ZelMesh ZelMesh_makeQuad(void);
ZelMesh ZelMesh_makeQuadWithoutNormals(void);
ZelMesh ZelMesh_makeEquilateralTriangle(void);
ZelMesh ZelMesh_makeCube(void);
/// A grid of columns x rows vertices (each clamped to 2 ... 512).
ZelMesh ZelMesh_makePlane(int64_t columns, int64_t rows);
ZelMesh ZelMesh_make_ZelPoint2d(ZelList_ZelPoint2d positions, ZelList_ZelColor colors, ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize);
ZelMesh ZelMesh_make_ZelPoint3d(ZelList_ZelPoint3d positions, ZelList_ZelColor colors, ZelMesh_ElementAssemblyMethod elementAssemblyMethod, double primitiveSize);
ZelMesh ZelMesh_copy(ZelMesh mesh);
/// Whether the two meshes draw the same: one mesh, or meshes whose CPU arrays
/// hold the same values with the same assembly, primitive size and face
/// culling. Meshes that live on the GPU alone are the same only as one mesh
/// (nothing is read back).
bool ZelMesh_drawsSameAs(ZelMesh a, ZelMesh b);
ZelMesh ZelMesh_copyShallow(ZelMesh mesh);
void ZelMesh_free(void *mesh);
void ZelMesh_retain(ZelMesh mesh);
void ZelMesh_release(ZelMesh mesh);

/// The arrays stay the mesh's; missing ones are read back first (once).
void ZelMesh_getCPUBuffers(ZelMesh mesh, uint32_t *vertexCount, float **positions, float **normals, float **textureCoordinates, float **colors, uint32_t *elementCount, uint32_t **elements);
void ZelMesh_getGPUBuffers(ZelMesh mesh, uint32_t *vertexCount, GLuint *combinedBuffer, uint64_t *normalOffset, uint64_t *textureCoordinateOffset, uint64_t *colorOffset, uint32_t *elementCount, GLuint *elementBuffer);
void ZelMesh_setCPUBuffers(ZelMesh mesh, uint32_t vertexCount, float *positions, float *normals, float *textureCoordinates, float *colors, uint32_t elementCount, uint32_t *elements);
void ZelMesh_removeTextureCoordinates(ZelMesh mesh);

ZelMesh_ElementAssemblyMethod ZelMesh_getElementAssemblyMethod(ZelMesh mesh);
ZelMesh_FaceCulling ZelMesh_getFaceCulling(ZelMesh mesh);
double ZelMesh_getPrimitiveSize(ZelMesh mesh);
uint32_t ZelMesh_getElementBufferSize(ZelMesh mesh);
GLenum ZelMesh_getFaceCullingGL(ZelMesh mesh);
GLenum ZelMesh_getGlMode(ZelMesh mesh);
bool ZelMesh_isPopulated(ZelMesh mesh);
void ZelMesh_setFaceCulling(ZelMesh mesh, ZelMesh_FaceCulling faceCulling);
void ZelMesh_setPrimitiveSize(ZelMesh mesh, double primitiveSize);

uint64_t ZelMesh_getCompleteElementCount(ZelMesh mesh);
uint64_t ZelMesh_getCompleteElementCountInternal(uint64_t elementCount, ZelMesh_ElementAssemblyMethod method);
uint64_t ZelMesh_getSplitPrimitiveCount(ZelMesh mesh);
uint64_t ZelMesh_getSplitVertexCount(ZelMesh mesh);
ZelMesh_ElementAssemblyMethod ZelMesh_elementAssemblyMethodFromCString(const char *text);
/// The method's name; "individualTriangles" for values outside the table.
const char *ZelMesh_cStringForElementAssemblyMethod(ZelMesh_ElementAssemblyMethod method);

/// The box of the positions transformed by `matrix` (16 floats, column-major).
ZelBox ZelMesh_bounds(ZelMesh mesh, const float *matrix);

ZelMesh ZelMesh_makeFromJson(json_object *json);
json_object *ZelMesh_getJson(ZelMesh mesh);
json_object *ZelMesh_getInterprocessJson(ZelMesh mesh);
char *ZelMesh_getString(ZelMesh mesh);
char *ZelMesh_getInterprocessString(ZelMesh mesh);
char *ZelMesh_getSummary(ZelMesh mesh);
}
