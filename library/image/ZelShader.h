#pragma once
/**
 * ZelShader: a named set of GLSL programs, one per kind of primitive (points,
 * lines, triangles), with a table of typed, named uniform values handed to the
 * program at every draw.
 *
 * A reference-counted record (ZelHeap.h): makers return it at count 0. The
 * shader owns its name, its source texts, its uniform names and type texts
 * and one reference to each uniform value of a reference type (images,
 * lists, matrix blocks). Compiled stages and programs belong to the pools
 * (ZelGlProgram.h). Sources compile lazily, at the first draw with a slot,
 * inside the GL context; making a shader and setting its uniforms needs no GL.
 *
 * Drawing, inside one ZelGlContext_perform block: ZelShader_getAttributeLocations,
 * ZelShader_activate (which takes the shader's lock and hands back the
 * program), the caller's uniforms and draw, ZelShader_deactivate (which gives
 * the lock back).
 *
 * Threads: any operation from any thread. The shader's lock guards its
 * fields; it is not recursive, and the thread that activated must not call
 * anything that takes it before deactivating. Lock order: shader lock, then
 * the shader-context map's lock, then the GL lock. Old uniform values are
 * released after the shader's lock is given back (releasing an image may
 * take the GL lock), so a setter never waits for the GL while holding it.
 *
 * JSON: {"pointer": address}, meaningful inside this process only; reading it
 * accepts only addresses this process wrote for a shader that is still alive,
 * each written text once; the JSON object that was read holds the shader
 * until it is freed. Writing takes no reference.
 */

#include "ZelGlProgram.h"
#include "ZelImage.h"
#include "ZelMesh.h"

#include "ZelBoolean.h"
#include "ZelColor.h"
#include "ZelInteger.h"
#include "ZelPoint2d.h"
#include "ZelPoint3d.h"
#include "ZelPoint4d.h"
#include "ZelText.h"

#include <cstdint>
#include <mutex>
#include <string>

ZEL_LIST_HANDLE(ZelBoolean)
ZEL_LIST_HANDLE(ZelInteger)
ZEL_LIST_HANDLE(ZelReal)
ZEL_LIST_HANDLE(ZelPoint4d)


struct ZelShaderProgramSlot
{
	ZelText vertexSource;
	GLuint vertexShaderName;
	ZelText geometrySource;
	GLuint geometryShaderName;
	uint32_t expectedOutputPrimitiveCount;
	bool mayChangeOutputPrimitiveCount;
	ZelText fragmentSource;
	GLuint fragmentShaderName;
	ZelGlProgram program;
	bool uploadAttempted;
};

struct ZelShaderUniformEntry
{
	ZelText name;
	ZelText type;
	union
	{
		void *pointer;
		uint64_t integer;
		double real;
		float floats[4];
	} value;
	GLenum compiledTarget;
};

struct _ZelShader
{
	ZelText name;
	ZelShaderProgramSlot programForPoints;
	ZelShaderProgramSlot programForLines;
	ZelShaderProgramSlot programForTriangles;
	ZelShaderUniformEntry *uniformEntries;
	uint32_t uniformEntryCount;
	float boundsScale;
	bool transparent;
	bool alphaToCoverage;
	ZelImage colorBufferImage;
	ZelImage depthBufferImage;
	uint64_t frameIndex;
	double previousActivationTime;
	std::mutex *accessSemaphore;
	bool permanent;  ///< the default shader: the record and its texts are never freed
	bool changesByItself;  ///< a source reads the time, the date, the frame index or the buffer drawn over
	bool unlitImage;  ///< made by ZelShader_makeUnlitImageShader (its stages are that shader's)
};
typedef struct _ZelShader *ZelShader;

ZEL_MODULE_DETAILS_DECLARE(ZelShader)

extern "C" {

/// A new shader named `summary` (empty for NULL) with no sources and no uniforms.
ZelShader ZelShader_make(const char *summary);
void ZelShader_free(void *shader);
/// Stores the sources of the slot `method` selects (points; lines; triangles).
/// An empty vertex source gives the default vertex stage (with vertex colours
/// when the fragment source mentions "fragmentVertexColor"); empty geometry or
/// fragment sources keep the slot's earlier ones.
void ZelShader_addSource(ZelShader shader, ZelMesh_ElementAssemblyMethod method, const char *vertexSource, const char *geometrySource, const char *fragmentSource);

/// Whether the two shaders draw the same: the same sources, settings and
/// uniform values (references, such as images, by identity), and neither
/// changes its drawing by itself (TIMEDELTA, DATE, FRAMEINDEX, colorBuffer or
/// depthBuffer in a source). NULL draws the same as NULL only.
bool ZelShader_drawsSameAs(ZelShader a, ZelShader b);

void ZelShader_setExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method, uint32_t count);
uint32_t ZelShader_getExpectedOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method);
void ZelShader_setMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method, bool flag);
bool ZelShader_getMayChangeOutputPrimitiveCount(ZelShader shader, ZelMesh_ElementAssemblyMethod method);
void ZelShader_setTransparent(ZelShader shader, bool transparent);

void ZelShader_setUniform_ZelImage(ZelShader shader, const char *name, ZelImage image);
void ZelShader_setUniform_ZelBoolean(ZelShader shader, const char *name, ZelBoolean value);
void ZelShader_setUniform_ZelInteger(ZelShader shader, const char *name, ZelInteger value);
void ZelShader_setUniform_ZelReal(ZelShader shader, const char *name, double value);
void ZelShader_setUniform_ZelPoint2d(ZelShader shader, const char *name, ZelPoint2d value);
void ZelShader_setUniform_ZelPoint3d(ZelShader shader, const char *name, ZelPoint3d value);
void ZelShader_setUniform_ZelPoint4d(ZelShader shader, const char *name, ZelPoint4d value);
/// Stored premultiplied.
void ZelShader_setUniform_ZelColor(ZelShader shader, const char *name, ZelColor value);
void ZelShader_setUniform_ZelList_ZelBoolean(ZelShader shader, const char *name, ZelList_ZelBoolean value);
void ZelShader_setUniform_ZelList_ZelInteger(ZelShader shader, const char *name, ZelList_ZelInteger value);
void ZelShader_setUniform_ZelList_ZelReal(ZelShader shader, const char *name, ZelList_ZelReal value);
void ZelShader_setUniform_ZelList_ZelPoint2d(ZelShader shader, const char *name, ZelList_ZelPoint2d value);
void ZelShader_setUniform_ZelList_ZelPoint3d(ZelShader shader, const char *name, ZelList_ZelPoint3d value);
void ZelShader_setUniform_ZelList_ZelPoint4d(ZelShader shader, const char *name, ZelList_ZelPoint4d value);
/// Keeps a premultiplied copy of the list.
void ZelShader_setUniform_ZelList_ZelColor(ZelShader shader, const char *name, ZelList_ZelColor value);
/// The block (4, 9 or 16 floats) must be registered with the reference counting; it is retained.
void ZelShader_setUniform_mat2(ZelShader shader, const char *name, float *value);
void ZelShader_setUniform_mat3(ZelShader shader, const char *name, float *value);
void ZelShader_setUniform_mat4(ZelShader shader, const char *name, float *value);

/// The image of the "ZelImage" entry named `name` (not retained); NULL when none.
ZelImage ZelShader_getUniform_ZelImage(ZelShader shader, const char *name);
/// The first non-NULL image among the image entries (not retained).
ZelImage ZelShader_getFirstImage(ZelShader shader);
/// Makes the textures of the shader's deferred images (ZelImageSource.h)
/// now, outside any GL block of the caller's, so that a draw need not. Any thread, no lock held.
void ZelShader_makeImageTextures(ZelShader shader);
/// The number of uniform entries (for tests and diagnostics).
uint32_t ZelShader_getUniformCount(ZelShader shader);

bool ZelShader_isOpaque(ZelShader shader);

double ZelShader_samplerSizeFromZelSize(double size);
ZelPoint2d ZelShader_samplerCoordinatesFromZelCoordinates(ZelImage image, ZelPoint2d point);
ZelPoint2d ZelShader_samplerRectCoordinatesFromNormalizedCoordinates(ZelPoint2d point, int64_t pixelsWide, int64_t pixelsHigh);

void ZelShader_retain(ZelShader shader);
void ZelShader_release(ZelShader shader);

// Upload and drawing (inside a ZelGlContext_perform block, with its context).

bool ZelShader_getAttributeLocations(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, GLint *positionLocation, GLint *normalLocation, GLint *textureCoordinateLocation, GLint *colorLocation);
/// On true the shader stays locked until ZelShader_deactivate and the program is current.
bool ZelShader_activate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, ZelGlProgram *programOut);
void ZelShader_deactivate(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context);
/// Forgets which program this module made current in `context` (for code that makes its own current).
void ZelShader_resetContext(ZelGlContext context);
bool ZelShader_upload(ZelShader shader, ZelMesh_ElementAssemblyMethod method, ZelGlContext context, ZelShaderIssues *issues);
bool ZelShader_isTransformFeedback(ZelShader shader);
/// The program this module last made current in `context` (0 when none); for tests.
GLuint ZelShader_getCurrentProgramOfContext(ZelGlContext context);
/// The texture name of the permutation (0) or gradient (1) noise texture; 0 until made.
GLuint ZelShader_getNoiseTexture(int which);

ZelShader ZelShader_makeFromFile(const ZelShaderFile &file);

// JSON, conversions and the populated test.

bool ZelShader_isPopulated(ZelShader shader);
ZelShader ZelShader_make_ZelShader(ZelShader shader);
ZelShader ZelShader_make_ZelColor(ZelColor color);
ZelShader ZelShader_make_ZelImage(ZelImage image);
char *ZelShader_getSummary(ZelShader shader);
json_object *ZelShader_getJson(ZelShader shader);
json_object *ZelShader_getInterprocessJson(ZelShader shader);
char *ZelShader_getString(ZelShader shader);
char *ZelShader_getInterprocessString(ZelShader shader);
ZelShader ZelShader_makeFromJson(json_object *json);
}

/// Rewrites the image macros of one stage text in place (the caller holds the shader's lock).
void ZelShader_replaceImageMacros(ZelShader shader, std::string &text, int stage, ZelShaderIssues *issues);
