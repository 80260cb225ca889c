/*
 * Turns CGL attribute numbers and renderer ids into readable names, and logs how two EGL
 * configurations differ in CGL terms. The comparison walks a fixed attribute list, takes each
 * label from the same lookup that callers use, and reads both values through one translation to
 * EGL queries. Both lookups return a heap string that the caller frees, whether the name came from
 * a table or was formatted. The tables are constant and nothing is kept between calls.
 */
#include "ZelCglPixelFormat.h"

#include "ZelLog.h"

#include <EGL/egl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A macro, so that __LINE__ and __func__ give the place that logs.
#define PIXEL_FORMAT_LOG(...) ZelLog(ZelLog_moduleName(), "ZelCglPixelFormat", __LINE__, __func__, __VA_ARGS__)

namespace
{
struct AttributeName
{
	int32_t value;
	const char *name;
};

const AttributeName attributeNames[] = {
	{1, "kCGLPFAAllRenderers"},
	{3, "kCGLPFATripleBuffer"},
	{5, "kCGLPFADoubleBuffer"},
	{6, "kCGLPFAStereo"},
	{7, "kCGLPFAAuxBuffers"},
	{8, "kCGLPFAColorSize"},
	{11, "kCGLPFAAlphaSize"},
	{12, "kCGLPFADepthSize"},
	{13, "kCGLPFAStencilSize"},
	{14, "kCGLPFAAccumSize"},
	{51, "kCGLPFAMinimumPolicy"},
	{52, "kCGLPFAMaximumPolicy"},
	{53, "kCGLPFAOffScreen"},
	{54, "kCGLPFAFullScreen"},
	{55, "kCGLPFASampleBuffers"},
	{56, "kCGLPFASamples"},
	{57, "kCGLPFAAuxDepthStencil"},
	{58, "kCGLPFAColorFloat"},
	{59, "kCGLPFAMultisample"},
	{60, "kCGLPFASupersample"},
	{61, "kCGLPFASampleAlpha"},
	{70, "kCGLPFARendererID"},
	{71, "kCGLPFASingleRenderer"},
	{72, "kCGLPFANoRecovery"},
	{73, "kCGLPFAAccelerated"},
	{74, "kCGLPFAClosestPolicy"},
	{75, "kCGLPFARobust"},
	{76, "kCGLPFABackingStore"},
	{77, "kCGLPFAMPSafe"},
	{78, "kCGLPFAWindow"},
	{80, "kCGLPFACompliant"},
	{81, "kCGLPFADisplayMask"},
	{83, "kCGLPFAPBuffer"},
	{84, "kCGLPFARemotePBuffer"},
	{90, "kCGLPFAAllowOfflineRenderers"},
	{91, "kCGLPFAAcceleratedCompute"},
	{96, "kCGLPFAVirtualScreenCount"},
	{97, "kCGLPFASupportsAutomaticGraphicsSwitching"},
	{99, "kCGLPFAOpenGLProfile"},
	{101, "kCGLPFABackingVolatile"},
	{128, "kCGLPFAMultiScreen"},
};

/// The attributes compared by the difference log, in its order.
const int32_t diffAttributes[] = {1, 3, 5, 8, 11, 12, 13, 51, 52, 55, 56, 58, 59, 60, 61, 70, 72, 73, 74, 76, 77, 84, 96, 97, 99, 101, 7, 14, 57, 6, 53, 80, 83, 90, 91, 71, 75, 78, 81, 54};

struct RendererName
{
	// Compared with an id after masking by 0xFE7F00, so an entry with a bit outside that mask
	// would never match.
	int32_t maskedId;
	const char *name;
};

const RendererName rendererNames[] = {
	{0x20400, "Apple Software Renderer (GenericFloat)"},
	{0x20600, "Apple Software Renderer (AppleSW)"},
	{0x27F00, "Apple Silicon"},
	{0x21000, "ATI Rage 128"},
	{0x21200, "ATI Radeon"},
	{0x21400, "ATI Rage Pro"},
	{0x21600, "ATI Radeon 8500"},
	{0x21800, "ATI Radeon 9700"},
	{0x21900, "ATI Radeon X1xxx"},
	{0x21A00, "ATI Radeon HD 2xxx/4xxx"},
	{0x21B00, "ATI Radeon HD 5xxx/6xxx"},
	{0x21C00, "ATI Radeon HD 7xxx"},
	{0x21D00, "AMD Radeon X5000"},
	{0x21E00, "AMD Radeon X6000"},
	{0x22000, "NVIDIA GeForce 2MX/4MX"},
	{0x22200, "NVIDIA GeForce 3/4Ti"},
	{0x22400, "NVIDIA GeForce 5xxx/6xxx/7xxx or Quadro FX 4500"},
	{0x22600, "NVIDIA GeForce 8xxx/9xxx/1xx/2xx/3xx or Quadro 4800"},
	{0x22700, "NVIDIA GeForce 6xx or Quadro 4000/K5000"},
	{0x23000, "VTBladeXP2"},
	{0x24000, "Intel GMA 950"},
	{0x24200, "Intel X3100"},
	{0x24300, "Intel HD 3000"},
	{0x24400, "Intel HD 4000"},
	{0x24500, "Intel HD 5000 (Iris)"},
	{0x40000, "Mesa 3DFX"},
};

/// Reads one attribute of an EGL configuration in the attribute's own terms.
/// Returns false with `error` set when the display refuses; attributes with no
/// counterpart here read as 0.
bool describe(EGLDisplay display, EGLConfig config, int32_t attribute, EGLint *value, EGLint *error)
{
	EGLint eglAttribute;
	switch (attribute)
	{
		// EGL's buffer size counts the alpha bits too: 8 bits each of red, green, blue and alpha
		// read as 32.
		case 8: eglAttribute = EGL_BUFFER_SIZE; break;
		case 11: eglAttribute = EGL_ALPHA_SIZE; break;
		case 12: eglAttribute = EGL_DEPTH_SIZE; break;
		case 13: eglAttribute = EGL_STENCIL_SIZE; break;
		case 55: eglAttribute = EGL_SAMPLE_BUFFERS; break;
		case 56: eglAttribute = EGL_SAMPLES; break;
		case 73: eglAttribute = EGL_CONFIG_CAVEAT; break;
		// Both are bits of one EGL mask, separated after the query: a mask with only the pbuffer
		// bit gives 0 for 78 and 1 for 83.
		case 78:
		case 83: eglAttribute = EGL_SURFACE_TYPE; break;
		default:
			*value = 0;
			// Both configurations then read 0, so such an attribute never shows up as a
			// difference.
			return true;
	}
	EGLint raw = 0;
	// The error is fetched at once because eglGetError reports only on the thread's latest EGL
	// call.
	if (!eglGetConfigAttrib(display, config, eglAttribute, &raw))
	{
		*error = eglGetError();
		return false;
	}
	// Any caveat but the slow one counts as accelerated, a non-conformant configuration included.
	if (attribute == 73)
		raw = raw != EGL_SLOW_CONFIG;
	else if (attribute == 78)
		raw = (raw & EGL_WINDOW_BIT) != 0;
	else if (attribute == 83)
		raw = (raw & EGL_PBUFFER_BIT) != 0;
	*value = raw;
	return true;
}
}

char *ZelCglPixelFormat_getAttributeText(int32_t attribute)
{
	for (const AttributeName &entry : attributeNames)
		if (entry.value == attribute)
			return strdup(entry.name);
	char *text = nullptr;
	// After a failure the contents of text are undefined, so NULL is returned in its place.
	if (asprintf(&text, "unknown (%d)", attribute) < 0)
		return nullptr;
	return text;
}

void ZelCglPixelFormat_logDiff(ZelGlPixelFormat pixelFormatA, ZelGlPixelFormat pixelFormatB)
{
	PIXEL_FORMAT_LOG("CGLPixelFormat differences:");
	EGLDisplay display = ZelGlContext_getPlatformDisplay();
	if (!pixelFormatA || !pixelFormatB || !display)
	{
		PIXEL_FORMAT_LOG("Error: Can't compare pixel formats without a display and two formats.");
		return;
	}
	bool differs = false;
	for (int32_t attribute : diffAttributes)
	{
		char *name = ZelCglPixelFormat_getAttributeText(attribute);
		EGLint a = 0, b = 0, error = EGL_SUCCESS;
		// The second configuration is read only if the first read succeeded, so error belongs to
		// the read that failed and an attribute logs at most one line.
		if (!describe(display, (EGLConfig)pixelFormatA, attribute, &a, &error)
			|| !describe(display, (EGLConfig)pixelFormatB, attribute, &b, &error))
			PIXEL_FORMAT_LOG("\tError retrieving PFA %s: %s", name, error == EGL_BAD_ATTRIBUTE ? "invalid attribute" : error == EGL_BAD_CONFIG ? "invalid pixel format" : "invalid display");
		else if (a != b)
		{
			PIXEL_FORMAT_LOG("\t%30s: %d vs %d", name, a, b);
			differs = true;
		}
		free(name);
	}
	if (!differs)
		PIXEL_FORMAT_LOG("\t(none)");
}

char *ZelCglRenderer_getText(int32_t rendererId)
{
	// Drops the low byte, bits 15 and 16 and everything above bit 23, so variants of a renderer
	// share one entry: 0x1022705 becomes 0x22700.
	int32_t masked = rendererId & 0xFE7F00;
	for (const RendererName &entry : rendererNames)
		if (entry.maskedId == masked)
			return strdup(entry.name);
	char *text = nullptr;
	// Prints the masked id, not the one passed in: 0x1099905 gives "unknown (0x81900)".
	if (asprintf(&text, "unknown (0x%x)", masked) < 0)
		return nullptr;
	return text;
}
