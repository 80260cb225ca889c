// Decoding a 20 s 1080p30 H.264 movie to GPU images through ZelFfmpegDecoder,
// beside FFmpeg's bare decoding of the same file (no images) in the same run,
// twice: with the decoder's own threads (ZelFfmpegDecoder::VideoThreadCount
// and VideoThreadTypes) and with the codec context's defaults left as they
// are. The movie is made at run time in a temporary folder.
//
// Counters: fps (frames per second to images); bare_fps and ratio (fps /
// bare_fps, the goal is at least 0.8) against the bare decode with the
// decoder's threads; bare_fps_default and ratio_default against the one with
// the context's defaults, whose thread count is default_threads; cpu_ms,
// bare_cpu_ms and bare_cpu_ms_default, the process's processor time per
// frame of each (every thread: FFmpeg's, the pool's, the GL's).
// BM_FfmpegDecoderToImages converts as the program does;
// BM_FfmpegDecoderToImagesConvertedOn/0 forces the conversion of YUV frames
// onto the processor, /1 onto the GPU.

#include "ZelFfmpegDecoder.h"
#include "ZelFfmpegFrameConverter.h"

#include "ZelGlContext.h"
#include "ZelGlPool.h"
#include "ZelHeap.h"
#include "ZelMediaInternal.h"
#include "ZelPictureRows.h"

#include "BenchMovies.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <vector>

using bench::bareDecode;
using bench::benchmarkMovie;

namespace
{
/// Wall and processor seconds and frames of one kind of run, summed over the iterations.
struct Run
{
	double seconds = 0, processorSeconds = 0, frames = 0;

	void add(const std::function<int64_t()> &decode)
	{
		timespec processorStart{}, processorEnd{};
		clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processorStart);
		auto start = std::chrono::steady_clock::now();
		frames += static_cast<double>(decode());
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
		clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processorEnd);
		processorSeconds += static_cast<double>(processorEnd.tv_sec - processorStart.tv_sec) + static_cast<double>(processorEnd.tv_nsec - processorStart.tv_nsec) * 1e-9;
	}
	double fps() const { return seconds > 0 ? frames / seconds : 0; }
	double processorMsPerFrame() const { return frames > 0 ? processorSeconds * 1000 / frames : 0; }
};

/// The frames of the movie as images through the decoder, each waited for on the GPU; -1 when the movie doesn't open.
int64_t decodeThroughDecoder(const std::string &movie)
{
	ZelFfmpegDecoder *decoder = ZelFfmpegDecoder::Create(movie.c_str());
	if (!decoder)
		return -1;
	int64_t frames = 0;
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
	return frames;
}

/// Fills the three planes of a yuv420p `frame` (its padding included) with a pattern.
void patternPlanes(AVFrame *frame)
{
	for (int plane = 0; plane < 3; ++plane)
		for (int row = 0; row < (plane ? frame->height / 2 : frame->height); ++row)
			for (int x = 0; x < frame->linesize[plane]; ++x)
				frame->data[plane][row * frame->linesize[plane] + x] = static_cast<uint8_t>(row * 3 + x * 7 + plane * 50);
}

int contextDefaultThreads()
{
	AVCodecContext *context = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
	int threads = context ? context->thread_count : -1;
	avcodec_free_context(&context);
	return threads;
}
}

/// The benchmark movie, or empty when it or the GL context can't be had (the benchmark then skipped).
static const std::string &movieToDecode(benchmark::State &state)
{
	static const std::string none;
	const std::string &movie = benchmarkMovie();
	if (!movie.empty() && ZelGlContext_getShared())
		return movie;
	state.SkipWithError(movie.empty() ? "couldn't make the movie" : "no OpenGL context");
	return none;
}

static void decodeToImages(benchmark::State &state)
{
	const std::string &movie = movieToDecode(state);
	if (movie.empty())
		return;
	const bench::DecodingThreads decodersThreads{ZelFfmpegDecoder::VideoThreadCount(), ZelFfmpegDecoder::VideoThreadTypes(), false};
	const bench::DecodingThreads contextDefaults{0, 0, true};
	Run ours, bare, bareDefault;
	bool opened = true;
	for (auto _ : state)
	{
		// The baselines, timed on their own with the library's timer paused.
		state.PauseTiming();
		bare.add([&] { return bareDecode(movie, std::numeric_limits<int64_t>::max(), decodersThreads); });
		bareDefault.add([&] { return bareDecode(movie, std::numeric_limits<int64_t>::max(), contextDefaults); });
		state.ResumeTiming();
		ours.add([&] {
			int64_t frames = decodeThroughDecoder(movie);
			opened = opened && frames >= 0;
			return std::max<int64_t>(frames, 0);
		});
	}
	if (!opened)
	{
		state.SkipWithError("the decoder couldn't open the movie");
		return;
	}
	state.SetItemsProcessed(static_cast<int64_t>(ours.frames));
	state.counters["frames"] = ours.frames / static_cast<double>(state.iterations());
	state.counters["fps"] = ours.fps();
	state.counters["bare_fps"] = bare.fps();
	state.counters["ratio"] = bare.fps() > 0 ? ours.fps() / bare.fps() : 0;
	state.counters["bare_fps_default"] = bareDefault.fps();
	state.counters["ratio_default"] = bareDefault.fps() > 0 ? ours.fps() / bareDefault.fps() : 0;
	state.counters["default_threads"] = contextDefaultThreads();
	state.counters["cpu_ms"] = ours.processorMsPerFrame();
	state.counters["bare_cpu_ms"] = bare.processorMsPerFrame();
	state.counters["bare_cpu_ms_default"] = bareDefault.processorMsPerFrame();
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

// One 1080p yuv420p frame converted to an image again and again: /0 by the
// scaler into RGBA rows, written in the texture's own storage where the pool
// offers it (ZelGlTexturePool_canWrite), /2 the same uploaded band by band
// (writing in place turned off), /1 by the GL pass; on one thread, and for the
// scaler also on 2 to 8 threads at once, each with its own frame, as the
// decoder's conversions run (items_per_second is then the sum of the
// threads': how far frame conversions scale beside each other).
static void BM_FfmpegFrameToImage(benchmark::State &state)
{
	using zel::video::FrameConverter;
	if (!ZelGlContext_getShared())
	{
		state.SkipWithError("no OpenGL context");
		return;
	}
	zel::media::Frame frame = zel::media::Frame::makePicture(zel::media::PixelFormat::Yuv420p, 1920, 1080);
	if (!frame)
	{
		state.SkipWithError("no frame");
		return;
	}
	patternPlanes(zel::media::avFrame(frame));
	if (state.thread_index() == 0)
	{
		FrameConverter::SetYuvConversion(state.range(0) == 1 ? zel::video::YuvConversion::Gpu : zel::video::YuvConversion::Cpu);
		ZelGlTexturePool_setWritingAllowed(state.range(0) != 2);
		state.counters["written"] = state.range(0) != 1 && ZelGlTexturePool_canWrite();
	}
	zel::video::Scalers scalers;
	auto buffers = std::make_shared<zel::video::PixelBuffers>();
	for (auto _ : state)
	{
		ZelImage image = FrameConverter::ImageOfFrame(frame, scalers, buffers);
		ZelRetain(image);
		ZelRelease(image);
	}
	if (state.thread_index() == 0)
	{
		FrameConverter::SetYuvConversion(zel::video::YuvConversion::Automatic);
		ZelGlTexturePool_setWritingAllowed(true);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FfmpegFrameToImage)->Arg(0)->Arg(2)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegFrameToImage)->Arg(0)->Arg(2)->ThreadRange(2, 8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1080-row yuv420p frame made into BGRA rows of exactly its width by
// zel::media::scaleRows (/1920: rows of whole 64-byte groups, written in
// place; /1910: made in the scaler's own buffer and copied out), beside the
// bare scaler writing into rows with room to spare, in turn in the same run.
// Counters: ms and bare_ms per frame; ratio = bare_ms / ms.
static void BM_ScaleRowsIntoExactRows(benchmark::State &state)
{
	const int width = static_cast<int>(state.range(0)), height = 1080;
	AVFrame *frame = av_frame_alloc();
	frame->format = AV_PIX_FMT_YUV420P;
	frame->width = width;
	frame->height = height;
	SwsContext *scaler = av_frame_get_buffer(frame, 0) < 0 ? nullptr
		: sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
	if (!scaler)
	{
		av_frame_free(&frame);
		state.SkipWithError("no frame or scaler");
		return;
	}
	patternPlanes(frame);
	size_t rowBytes = static_cast<size_t>(width) * 4, roomyBytes = (rowBytes + 63) / 64 * 64 + 64;
	std::vector<uint8_t> exact(rowBytes * height), roomy(roomyBytes * (height + 1));
	uint8_t *roomyRows[4] = {roomy.data(), nullptr, nullptr, nullptr};
	int roomyStrides[4] = {static_cast<int>(roomyBytes), 0, 0, 0};
	std::chrono::duration<double> ours{0}, bare{0};
	for (auto _ : state)
	{
		auto start = std::chrono::steady_clock::now();
		int made = zel::media::scaleRows(scaler, frame->data, frame->linesize, height, exact.data(), static_cast<ptrdiff_t>(rowBytes), rowBytes, height);
		auto between = std::chrono::steady_clock::now();
		int bareMade = sws_scale(scaler, frame->data, frame->linesize, 0, height, roomyRows, roomyStrides);
		bare += std::chrono::steady_clock::now() - between;
		ours += between - start;
		if (made != height || bareMade != height)
		{
			state.SkipWithError("the scaler failed");
			break;
		}
	}
	double frames = static_cast<double>(state.iterations());
	state.counters["ms"] = ours.count() * 1000 / frames;
	state.counters["bare_ms"] = bare.count() * 1000 / frames;
	state.counters["ratio"] = bare.count() / ours.count();
	sws_freeContext(scaler);
	av_frame_free(&frame);
}
BENCHMARK(BM_ScaleRowsIntoExactRows)->Arg(1920)->Arg(1910)->Unit(benchmark::kMillisecond)->UseRealTime();

// A 1080p (or, /3840, 2160p) yuv420p movie picture drawn into a window of
// half (or a quarter of) its size, as the viewer draws each frame
// (ZelMoviePicture::drawScaled: a whole-factor reduction in one pass), beside
// the scaler's area filter making the same window from the same picture, in
// turn in the same run. Counters: ms and bare_ms per frame; ratio = bare_ms / ms.
static void BM_PictureIntoWindow(benchmark::State &state)
{
	const int width = static_cast<int>(state.range(0)), height = width * 9 / 16;
	const int windowWidth = 960, windowHeight = 540;
	zel::media::Frame made = zel::media::Frame::makePicture(zel::media::PixelFormat::Yuv420p, width, height, zel::media::YuvMatrix::Bt709);
	AVFrame *frame = zel::media::avFrame(made);
	SwsContext *scaler = !frame ? nullptr
		: sws_getContext(width, height, AV_PIX_FMT_YUV420P, windowWidth, windowHeight, AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
	auto picture = scaler ? zel::media::PictureRows::make(made, zel::media::PictureRows::Order::Bgra) : nullptr;
	if (!picture)
	{
		sws_freeContext(scaler);
		state.SkipWithError("no frame, picture or scaler");
		return;
	}
	patternPlanes(frame);
	zel::media::matchPictureColors(scaler, frame);
	size_t bytesPerRow = windowWidth * 4;
	std::vector<uint8_t> window(bytesPerRow * windowHeight), bareWindow(bytesPerRow * (windowHeight + 1));
	uint8_t *bareRows[4] = {bareWindow.data(), nullptr, nullptr, nullptr};
	int bareStrides[4] = {static_cast<int>(bytesPerRow), 0, 0, 0};
	std::chrono::duration<double> ours{0}, bare{0};
	for (auto _ : state)
	{
		auto start = std::chrono::steady_clock::now();
		bool drawn = picture->drawScaled(windowWidth, windowHeight, window.data(), bytesPerRow);
		auto between = std::chrono::steady_clock::now();
		int bareMade = sws_scale(scaler, frame->data, frame->linesize, 0, height, bareRows, bareStrides);
		bare += std::chrono::steady_clock::now() - between;
		ours += between - start;
		if (!drawn || bareMade != windowHeight)
		{
			state.SkipWithError("a drawing failed");
			break;
		}
	}
	double frames = static_cast<double>(state.iterations());
	state.counters["ms"] = ours.count() * 1000 / frames;
	state.counters["bare_ms"] = bare.count() * 1000 / frames;
	state.counters["ratio"] = bare.count() / ours.count();
	picture.reset();
	sws_freeContext(scaler);
}
BENCHMARK(BM_PictureIntoWindow)->Arg(1920)->Arg(3840)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace
{
/// FFmpeg alone, as a player starting a clip at `second`: opens the movie and
/// its decoder (with the decoder's threads), seeks back to the key frame
/// before the second and decodes up to the frame showing at it. False when
/// no such frame came.
bool bareOpenAndSeek(const std::string &path, double second)
{
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return false;
	avformat_find_stream_info(format, nullptr);
	int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	const AVCodec *codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
	AVCodecContext *context = codec ? avcodec_alloc_context3(codec) : nullptr;
	bool shown = false;
	if (context && avcodec_parameters_to_context(context, format->streams[stream]->codecpar) >= 0)
	{
		context->thread_count = ZelFfmpegDecoder::VideoThreadCount();
		context->thread_type = ZelFfmpegDecoder::VideoThreadTypes();
		AVRational timeBase = format->streams[stream]->time_base;
		auto target = static_cast<int64_t>(second * timeBase.den / timeBase.num);
		if (avcodec_open2(context, codec, nullptr) >= 0 && av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) >= 0)
		{
			AVPacket *packet = av_packet_alloc();
			AVFrame *frame = av_frame_alloc();
			bool ended = false;
			while (!shown && !ended)
			{
				ended = av_read_frame(format, packet) < 0;
				if (!ended && packet->stream_index != stream)
				{
					av_packet_unref(packet);
					continue;
				}
				avcodec_send_packet(context, ended ? nullptr : packet);
				av_packet_unref(packet);
				while (!shown && avcodec_receive_frame(context, frame) == 0)
					shown = frame->best_effort_timestamp + frame->pkt_duration > target;
			}
			av_frame_free(&frame);
			av_packet_free(&packet);
		}
	}
	avcodec_free_context(&context);
	avformat_close_input(&format);
	return shown;
}
}

// Starting a clip: the decoder made for the movie and sought to a second
// (the frame there waited for on the GPU), then deleted, as the player does
// at every clip change; /0 at the start, /10 in the middle. Beside it, in the
// same run, FFmpeg opening the movie and decoding up to the frame at that
// second. Counters: ms and bare_ms per start, ratio (bare_ms / ms).
static void BM_FfmpegDecoderOpenAndSeek(benchmark::State &state)
{
	const std::string &movie = movieToDecode(state);
	if (movie.empty())
		return;
	const auto second = static_cast<double>(state.range(0));
	Run ours, bare;
	bool shown = true;
	for (auto _ : state)
	{
		state.PauseTiming();
		bare.add([&] { return bareOpenAndSeek(movie, second) ? 1 : 0; });
		state.ResumeTiming();
		ours.add([&] {
			ZelFfmpegDecoder *decoder = ZelFfmpegDecoder::Create(movie.c_str());
			ZelVideoFrame frame{};
			bool seeked = decoder && decoder->SeekToSecond(second, &frame) && frame.image;
			ZelGlContext_perform([](ZelGlContext) { glFinish(); });
			ZelRelease(frame.image);
			delete decoder;
			shown = shown && seeked;
			return 1;
		});
	}
	if (!shown || bare.frames < static_cast<double>(state.iterations()))
	{
		state.SkipWithError("no frame at the second");
		return;
	}
	state.counters["ms"] = ours.seconds * 1000 / ours.frames;
	state.counters["bare_ms"] = bare.seconds * 1000 / bare.frames;
	state.counters["ratio"] = ours.seconds > 0 ? bare.seconds / ours.seconds : 0;
	state.counters["cpu_ms"] = ours.processorMsPerFrame();
	state.counters["bare_cpu_ms"] = bare.processorMsPerFrame();
}
BENCHMARK(BM_FfmpegDecoderOpenAndSeek)->Arg(0)->Arg(10)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
