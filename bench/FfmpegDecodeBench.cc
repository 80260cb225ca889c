// Decoding a 20 s 1080p30 H.264 movie to GPU images through ZelFfmpegDecoder,
// beside FFmpeg's bare decoding of the same file (same threads, no images) in
// the same run. The movie is made at run time in a temporary folder.
//
// Counters: fps (frames per second to images), bare_fps (FFmpeg alone) and
// ratio (fps / bare_fps; the goal is at least 0.8).

#include "ZelFfmpegDecoder.h"

#include "ZelGlContext.h"
#include "ZelHeap.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
/// The movie's path, made once; empty when it couldn't be made.
const std::string &benchmarkMovie()
{
	static std::string path = [] {
		char pattern[] = "/tmp/qoba-bench-XXXXXX";
		if (!mkdtemp(pattern))
			return std::string();
		std::string folder = pattern, movie = folder + "/1080p30.mp4";
		static std::string removal = "rm -rf '" + folder + "'";
		atexit([] { (void)std::system(removal.c_str()); });
		std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=20 "
							  "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" + movie + "'";
		return std::system(command.c_str()) == 0 ? movie : std::string();
	}();
	return path;
}

/// FFmpeg alone: every frame of the first video stream, decoded with the decoder's threading. Returns the frame count.
int64_t bareDecode(const std::string &path)
{
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return 0;
	avformat_find_stream_info(format, nullptr);
	int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	const AVCodec *codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
	AVCodecContext *context = avcodec_alloc_context3(codec);
	avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
	context->thread_count = 0;
	context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
	avcodec_open2(context, codec, nullptr);
	AVPacket *packet = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	int64_t frames = 0;
	bool ended = false;
	while (!ended)
	{
		int read = av_read_frame(format, packet);
		if (read < 0)
			ended = true;
		else if (packet->stream_index != stream)
		{
			av_packet_unref(packet);
			continue;
		}
		avcodec_send_packet(context, ended ? nullptr : packet);
		av_packet_unref(packet);
		while (avcodec_receive_frame(context, frame) == 0)
		{
			benchmark::DoNotOptimize(frame->data[0]);
			++frames;
		}
	}
	av_frame_free(&frame);
	av_packet_free(&packet);
	avcodec_free_context(&context);
	avformat_close_input(&format);
	return frames;
}
}

static void BM_FfmpegDecoderToImages(benchmark::State &state)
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
BENCHMARK(BM_FfmpegDecoderToImages)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
