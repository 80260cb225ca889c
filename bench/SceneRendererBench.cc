// The viewer's typical frame through the scene renderer: a full-window
// 1920x1080 video image, an overlay of six text layers and two bars,
// rendered into a pooled surface as a window does. Each benchmark first
// measures its baseline in the same run, a bare textured-quad draw of the
// same size with plain GL, and reports frames per second ("fps"), the
// baseline's ("bareQuadFps") and the scene's share of the baseline's rate
// ("ratioToBareQuad"). Every frame ends with glFinish, so the GPU's work is counted.
//
//   BM_SceneViewerFrame: the same root every frame (the upload is cached).
//   BM_SceneViewerFrameWithNewVideoImage: a changed video image each frame,
//     uploaded and set in a new root, against a bare quad whose texture is
//     re-uploaded each frame.
//   BM_SceneViewerWindowFrame: what the viewer window draws while a movie
//     plays: a new 1920x1080 video image each frame, uploaded and drawn
//     into a 960x540 surface; process CPU per frame (every thread of the
//     software renderer counted), beside a bare textured quad of the same
//     sizes (upload, draw, no blending) measured the same way in the same run.
//   BM_SceneControlsFrameMultisampled: the overlay alone in a 960x540 window
//     (the control window's size) with 4 samples, as the control window
//     renders each frame, against the same frame single-sampled in the same
//     run: process CPU per frame (every thread of the software renderer
//     counted) for both, "samples" the count the render used.
//
// QOBA_SCENE_BENCH_SNAPSHOT=file.ppm writes the viewer frame there (to look at it).

#include "ZelList_ZelSceneObject.h"
#include "ZelSceneRenderer.h"
#include "ZelSceneText.h"
#include "ZelShaderBuiltins.h"

#include "ZelHeap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace
{
constexpr uint32_t frameWidth = 1920, frameHeight = 1080;

std::vector<unsigned char> &frameTemplate(void)
{
	static std::vector<unsigned char> pixels = [] {
		std::vector<unsigned char> p((size_t)frameWidth * frameHeight * 4);
		for (size_t i = 0; i < p.size(); ++i)
			p[i] = (unsigned char)(i * 7 + i / 4096);
		return p;
	}();
	return pixels;
}

/// A new video frame image (the decoder's way: a new buffer per frame).
ZelImage makeVideoImage(unsigned char mark)
{
	std::vector<unsigned char> &pixels = frameTemplate();
	void *buffer = malloc(pixels.size());
	memcpy(buffer, pixels.data(), pixels.size());
	((unsigned char *)buffer)[0] = mark;
	return ZelImage_makeFromBuffer(buffer, GL_BGRA, frameWidth, frameHeight, ZelImageColorDepth_8, [](void *b) { free(b); });
}

/// The overlay: six text layers (title, times, status lines) and two bars (a track and its progress).
std::vector<ZelSceneObject> makeOverlay(void)
{
	std::vector<ZelSceneObject> layers;
	const struct
	{
		const char *text;
		float x, y, size;
		ZelHorizontalAlignment horizontal;
	} texts[] = {
		{"A Movie Title (2026)", -0.95f, 0.52f, 28, ZelHorizontalAlignment_Left},
		{"00:42:17", -0.95f, -0.42f, 20, ZelHorizontalAlignment_Left},
		{"-01:13:05", 0.95f, -0.42f, 20, ZelHorizontalAlignment_Right},
		{"1920 x 1080 · H.264 · 23.976 fps", 0.95f, 0.52f, 16, ZelHorizontalAlignment_Right},
		{"Chapter 4: The Crossing", 0, -0.30f, 22, ZelHorizontalAlignment_Center},
		{"3 of 12 in this folder", 0, 0.52f, 16, ZelHorizontalAlignment_Center},
	};
	for (const auto &t : texts)
	{
		ZelFont font = ZelFont_make(nullptr, t.size, 0, ZelColor{1, 1, 1, 1}, t.horizontal, 1, 1);
		ZelSceneObject text = ZelSceneText_make(ZelText_make(t.text), font, 1, INFINITY, ZelAnchor_make(t.horizontal, ZelVerticalAlignment_Top));
		ZelSceneObject_setTranslation(text, ZelPoint3d_make(t.x, t.y, 0));
		layers.push_back(text);
	}
	layers.push_back(ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{0, 0, 0, 0.5f}), ZelPoint3d_make(0, -0.5f, 0),
											 ZelPoint3d_make(0, 0, 0), 1.9, 0.02));
	layers.push_back(ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{1, 0.6f, 0, 1}), ZelPoint3d_make(-0.35f, -0.5f, 0),
											 ZelPoint3d_make(0, 0, 0), 1.2, 0.02));
	return layers;
}

ZelSceneObject makeRoot(ZelImage video, const std::vector<ZelSceneObject> &overlay)
{
	ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
	ZelListAppendValue_ZelSceneObject(children, ZelSceneObject_makeImage(video, ZelPoint3d_make(0, 0, 0), ZelPoint3d_make(0, 0, 0), 2, 0, 1));
	for (ZelSceneObject layer : overlay)
		ZelListAppendValue_ZelSceneObject(children, layer);
	return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
}

double processCpuMilliseconds(void)
{
	timespec t{};
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
	return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

/// Frames per second of a bare textured quad of the frame's size drawn with
/// plain GL into a texture of `targetWidth` x `targetHeight` (the frame's
/// size when 0), re-uploading the texture first when `upload`; the process
/// CPU milliseconds per frame in `cpuPerFrame` when given.
double bareQuadFps(bool upload, uint32_t targetWidth = 0, uint32_t targetHeight = 0, double *cpuPerFrame = nullptr)
{
	if (!targetWidth || !targetHeight)
		targetWidth = frameWidth, targetHeight = frameHeight;
	double fps = 0;
	ZelGlContext_perform([&](ZelGlContext context) {
		const char *vertex = "#version 120\nattribute vec2 position;\nvarying vec2 coordinate;\n"
							 "void main() { coordinate = position * 0.5 + 0.5; gl_Position = vec4(position, 0., 1.); }";
		const char *fragment = "#version 120\nuniform sampler2D image;\nvarying vec2 coordinate;\n"
							   "void main() { gl_FragColor = texture2D(image, coordinate); }";
		auto compile = [](GLenum stage, const char *source) {
			GLuint shader = glCreateShader(stage);
			glShaderSource(shader, 1, &source, nullptr);
			glCompileShader(shader);
			return shader;
		};
		GLuint program = glCreateProgram();
		GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
		glAttachShader(program, vs);
		glAttachShader(program, fs);
		glBindAttribLocation(program, 0, "position");
		glLinkProgram(program);

		GLuint textures[2], framebuffer, buffer, vertexArray;
		glGenTextures(2, textures);
		for (GLuint texture : textures)
		{
			glBindTexture(GL_TEXTURE_2D, texture);
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		}
		glBindTexture(GL_TEXTURE_2D, textures[0]);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frameWidth, frameHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, frameTemplate().data());
		glBindTexture(GL_TEXTURE_2D, textures[1]);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, targetWidth, targetHeight, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
		const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
		glGenBuffers(1, &buffer);
		glBindBuffer(GL_ARRAY_BUFFER, buffer);
		glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
		glGenVertexArrays(1, &vertexArray);
		glBindVertexArray(vertexArray);
		glEnableVertexAttribArray(0);
		glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
		glUseProgram(program);
		glBindTexture(GL_TEXTURE_2D, textures[0]);
		glViewport(0, 0, (GLsizei)targetWidth, (GLsizei)targetHeight);
		GLboolean blend = glIsEnabled(GL_BLEND);
		glDisable(GL_BLEND);

		const int frames = 30;
		double cpuStart = processCpuMilliseconds();
		auto start = std::chrono::steady_clock::now();
		for (int i = 0; i < frames; ++i)
		{
			if (upload)
			{
				frameTemplate()[0] = (unsigned char)i;
				glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frameWidth, frameHeight, GL_BGRA, GL_UNSIGNED_BYTE, frameTemplate().data());
			}
			glClear(GL_COLOR_BUFFER_BIT);
			glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
			glFinish();
		}
		fps = frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		if (cpuPerFrame)
			*cpuPerFrame = (processCpuMilliseconds() - cpuStart) / frames;
		if (blend)
			glEnable(GL_BLEND);

		glUseProgram(0);
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glBindTexture(GL_TEXTURE_2D, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glDeleteVertexArrays(1, &vertexArray);
		glDeleteBuffers(1, &buffer);
		glDeleteFramebuffers(1, &framebuffer);
		glDeleteTextures(2, textures);
		glDeleteProgram(program);
		glDeleteShader(vs);
		glDeleteShader(fs);
		ZelShader_resetContext(context);  // the program made current here was not the shader module's
	});
	return fps;
}

/// The frame as a binary PPM (rows top first), when asked for.
void writeSnapshot(ZelSceneRenderer renderer)
{
	const char *path = getenv("QOBA_SCENE_BENCH_SNAPSHOT");
	if (!path)
		return;
	ZelImage image = nullptr;
	ZelSceneRenderer_renderToImage(renderer, &image, ZelImageColorDepth_8, 4, nullptr, false);
	ZelImage_retain(image);
	const unsigned char *rgba = (const unsigned char *)ZelImage_getBuffer(image, GL_RGBA);
	if (FILE *file = rgba ? fopen(path, "wb") : nullptr)
	{
		fprintf(file, "P6\n%u %u\n255\n", frameWidth, frameHeight);
		for (uint32_t y = frameHeight; y-- > 0;)
			for (uint32_t x = 0; x < frameWidth; ++x)
				fwrite(rgba + ((size_t)y * frameWidth + x) * 4, 1, 3, file);
		fclose(file);
	}
	ZelImage_release(image);
}

/// One frame into a pooled surface, finished on the GPU, the surface given back.
bool renderFrame(ZelSceneRenderer renderer, int32_t multisample = 0)
{
	ZelIoSurfacePoolHandle surface = ZelSceneRenderer_renderToIOSurface(renderer, ZelImageColorDepth_8, multisample, false);
	if (!surface)
		return false;
	ZelGlContext_perform([](ZelGlContext) { glFinish(); });
	ZelIoSurfacePool_disuse(surface, false);
	return true;
}

/// Times the frames of the benchmark's loop (each after `beforeFrame`) and reports them beside the baseline.
void runFrames(benchmark::State &state, ZelSceneRenderer renderer, double baseline, const std::function<void()> &beforeFrame)
{
	double seconds = 0;
	for (auto _ : state)
	{
		auto start = std::chrono::steady_clock::now();
		beforeFrame();
		if (!renderFrame(renderer))
		{
			state.SkipWithError("render failed");
			return;
		}
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	}
	double fps = state.iterations() / seconds;
	state.counters["fps"] = fps;
	state.counters["bareQuadFps"] = baseline;
	state.counters["ratioToBareQuad"] = fps / baseline;
}
}

static void BM_SceneViewerFrame(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	double baseline = bareQuadFps(false);
	ZelImage video = makeVideoImage(0);
	ZelSceneObject root = makeRoot(video, makeOverlay());
	ZelSceneObject_retain(root);
	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelRetain(renderer);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, frameWidth, frameHeight);
	ZelSceneRenderer_setRootSceneObject(renderer, root);
	renderFrame(renderer);  // adopts and uploads the root, draws the texts into the cache
	writeSnapshot(renderer);
	runFrames(state, renderer, baseline, [] {});
	ZelRelease(renderer);
	ZelSceneObject_release(root);
}
BENCHMARK(BM_SceneViewerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SceneViewerFrameWithNewVideoImage(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	double baseline = bareQuadFps(true);
	std::vector<ZelSceneObject> overlay = makeOverlay();
	for (ZelSceneObject layer : overlay)
		ZelSceneObject_retain(layer);
	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelRetain(renderer);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, frameWidth, frameHeight);
	unsigned char mark = 0;
	runFrames(state, renderer, baseline, [&] { ZelSceneRenderer_setRootSceneObject(renderer, makeRoot(makeVideoImage(mark++), overlay)); });
	ZelRelease(renderer);
	for (ZelSceneObject layer : overlay)
		ZelSceneObject_release(layer);
}
BENCHMARK(BM_SceneViewerFrameWithNewVideoImage)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The control window's frame each second: the layers of makeOverlay and a
/// timer whose digits change from frame to frame, single-sampled (Arg 0) or
/// multisampled (Arg 4); a render then draws again only around the timer.
/// Beside it, in the same run, the frame drawn whole (a layer more or less
/// each frame, so that no two frames have the same entries).
static void BM_SceneControlsFrame(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	int32_t multisample = (int32_t)state.range(0);
	std::vector<ZelSceneObject> overlay = makeOverlay();
	for (ZelSceneObject layer : overlay)
		ZelSceneObject_retain(layer);
	ZelFont timerFont = ZelFont_make(nullptr, 48, 0, ZelColor{1, 1, 1, 1}, ZelHorizontalAlignment_Right, 1, 1);
	auto rootWithTimer = [&](int seconds, bool extraLayer) {
		ZelList_ZelSceneObject children = ZelListCreate_ZelSceneObject();
		for (ZelSceneObject layer : overlay)
			ZelListAppendValue_ZelSceneObject(children, layer);
		char digits[16];
		snprintf(digits, sizeof digits, "%ds", seconds % 60);
		ZelSceneObject timer =
			ZelSceneText_make(ZelText_make(digits), timerFont, 1, INFINITY, ZelAnchor_make(ZelHorizontalAlignment_Right, ZelVerticalAlignment_Top));
		ZelSceneObject_setTranslation(timer, ZelPoint3d_make(0.9f, 0.1f, 0));
		ZelListAppendValue_ZelSceneObject(children, timer);
		if (extraLayer)
			ZelListAppendValue_ZelSceneObject(children, ZelSceneObject_makeQuad(ZelShader_makeUnlitColorShader(ZelColor{0, 0, 0, 0}), ZelPoint3d_make(0, 0, 0),
																				 ZelPoint3d_make(0, 0, 0), 0.1, 0.1));
		return ZelSceneObject_makeGroup(children, ZelTransform_makeIdentity());
	};
	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelRetain(renderer);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, 960, 540);
	int frame = 0;
	auto frames = [&](int count, bool alternateLayers) {
		double start = processCpuMilliseconds();
		for (int i = 0; i < count; ++i, ++frame)
		{
			ZelSceneRenderer_setRootSceneObject(renderer, rootWithTimer(frame, alternateLayers && frame % 2));
			renderFrame(renderer, multisample);
		}
		return (processCpuMilliseconds() - start) / count;
	};
	frames(2, false);  // the texts drawn into the cache
	double whole = frames(32, true);
	frames(1, false);
	int32_t samples = ZelSceneRenderer_getLastSampleCount(renderer);
	double start = processCpuMilliseconds();
	uint64_t redrawn = 0;
	for (auto _ : state)
	{
		ZelSceneRenderer_setRootSceneObject(renderer, rootWithTimer(frame++, false));
		if (!renderFrame(renderer, multisample))
		{
			state.SkipWithError("render failed");
			break;
		}
		redrawn += ZelSceneRenderer_getLastRedrawnPixels(renderer);
	}
	state.counters["process_cpu_ms_per_frame"] = (processCpuMilliseconds() - start) / double(state.iterations());
	state.counters["whole_process_cpu_ms_per_frame"] = whole;
	state.counters["redrawn_share"] = double(redrawn) / double(state.iterations()) / (960. * 540.);
	state.counters["samples"] = samples;
	ZelRelease(renderer);
	for (ZelSceneObject layer : overlay)
		ZelSceneObject_release(layer);
}
BENCHMARK(BM_SceneControlsFrame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SceneViewerWindowFrame(benchmark::State &state)
{
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	const uint32_t windowWidth = 960, windowHeight = 540;
	double bareCpu = 0;
	bareQuadFps(true, windowWidth, windowHeight, &bareCpu);
	ZelSceneRenderer renderer = ZelSceneRenderer_make(1);
	ZelRetain(renderer);
	ZelSceneRenderer_setAlignsToPixels(renderer, true);
	ZelSceneRenderer_regenerateProjectionMatrix(renderer, windowWidth, windowHeight);
	unsigned char mark = 0;
	auto newFrame = [&] { ZelSceneRenderer_setRootSceneObject(renderer, makeRoot(makeVideoImage(mark++), {})); };
	newFrame();
	renderFrame(renderer, 4);
	double start = processCpuMilliseconds();
	for (auto _ : state)
	{
		newFrame();
		if (!renderFrame(renderer, 4))
		{
			state.SkipWithError("render failed");
			break;
		}
	}
	state.counters["process_cpu_ms_per_frame"] = (processCpuMilliseconds() - start) / double(state.iterations());
	state.counters["bare_quad_process_cpu_ms_per_frame"] = bareCpu;
	state.counters["samples"] = ZelSceneRenderer_getLastSampleCount(renderer);
	ZelRelease(renderer);
}
BENCHMARK(BM_SceneViewerWindowFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
