// Decoding a 20 s 1080p30 H.264 movie to GPU images through ZelFfmpegDecoder,
// beside FFmpeg's bare decoding of the same file (same threads, no images) in
// the same run. The movie is made at run time in a temporary folder.
//
// Counters: fps (frames per second to images), bare_fps (FFmpeg alone) and
// ratio (fps / bare_fps; the goal is at least 0.8). BM_FfmpegDecoderToImages
// converts as the program does; BM_FfmpegDecoderToImagesConvertedOn/0 forces
// the conversion of YUV frames onto the processor, /1 onto the GPU.

#include "ZelFfmpegDecoder.h"
#include "ZelFfmpegFrameConverter.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

#include "BenchMovies.h"

#include <chrono>

using bench::bareDecode;
using bench::benchmarkMovie;

static void decodeToImages(benchmark::State &state)
{
	const std::string &movie = benchmarkMovie();
	if (movie.empty() || !ZelGlContext_getShared())
	{
		state.SkipWithError(movie.empty() ? "couldn't make the movie" : "no OpenGL context");
		return;
	}
	double bareSeconds = 0, bareFrames = 0;
	int64_t frames = 0;
	for (auto _ : state)
	{
		// The baseline, timed on its own with the timer paused.
		state.PauseTiming();
		auto bareStart = std::chrono::steady_clock::now();
		bareFrames += static_cast<double>(bareDecode(movie));
		bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
		state.ResumeTiming();

		ZelFfmpegDecoder *decoder = ZelFfmpegDecoder::Create(movie.c_str());
		if (!decoder)
		{
			state.SkipWithError("the decoder couldn't open the movie");
			return;
		}
		ZelVideoFrame frame{};
		if (decoder->SeekToSecond(0, &frame))
		{
			++frames;
			ZelRelease(frame.image);
		}
		while (decoder->NextVideoFrame(&frame))
		{
			++frames;
			// Wait for the upload, as a consumer of the image would.
			ZelGlContext_perform([](ZelGlContext) { glFinish(); });
			ZelRelease(frame.image);
		}
		delete decoder;
	}
	state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
	double bareFps = bareSeconds > 0 ? bareFrames / bareSeconds : 0;
	state.counters["bare_fps"] = bareFps;
	state.SetItemsProcessed(frames);
	state.counters["frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
	// fps is a rate the library computes afterwards; give the ratio from the same figures.
	state.counters["ratio"] = benchmark::Counter(bareFps > 0 ? static_cast<double>(frames) / bareFps : 0, benchmark::Counter::kIsRate);
}

static void BM_FfmpegDecoderToImages(benchmark::State &state)
{
	decodeToImages(state);
}
BENCHMARK(BM_FfmpegDecoderToImages)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

static void BM_FfmpegDecoderToImagesConvertedOn(benchmark::State &state)
{
	using zel::video::FrameConverter;
	using zel::video::YuvConversion;
	FrameConverter::SetYuvConversion(state.range(0) ? YuvConversion::Gpu : YuvConversion::Cpu);
	decodeToImages(state);
	FrameConverter::SetYuvConversion(YuvConversion::Automatic);
}
BENCHMARK(BM_FfmpegDecoderToImagesConvertedOn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One 1080p yuv420p frame converted to an image again and again on one
// thread: /0 by the scaler and an RGBA upload, /1 by the GL pass.
static void BM_FfmpegFrameToImage(benchmark::State &state)
{
	using zel::video::FrameConverter;
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	AVFrame *frame = av_frame_alloc();
	frame->format = AV_PIX_FMT_YUV420P;
	frame->width = 1920;
	frame->height = 1080;
	if (av_frame_get_buffer(frame, 0) < 0)
	{
		av_frame_free(&frame);
		state.SkipWithError("no frame");
		return;
	}
	for (int plane = 0; plane < 3; ++plane)
		for (int row = 0; row < (plane ? 540 : 1080); ++row)
			for (int x = 0; x < frame->linesize[plane]; ++x)
				frame->data[plane][row * frame->linesize[plane] + x] = static_cast<uint8_t>(row * 3 + x * 7 + plane * 50);
	FrameConverter::SetYuvConversion(state.range(0) ? zel::video::YuvConversion::Gpu : zel::video::YuvConversion::Cpu);
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	for (auto _ : state)
	{
		ZelImage image = FrameConverter::ImageOfFrame(frame, scalers, buffers);
		ZelRetain(image);
		ZelRelease(image);
	}
	FrameConverter::SetYuvConversion(zel::video::YuvConversion::Automatic);
	av_frame_free(&frame);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FfmpegFrameToImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
