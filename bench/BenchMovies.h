#pragma once
// The 20 s 1080p30 H.264 movie the movie benchmarks play, made once at run time
// in a temporary folder, and FFmpeg's bare decoding of it as their baseline.

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <limits>
#include <string>
#include <unistd.h>

namespace bench
{
/// The movie's path, made once; empty when it couldn't be made.
inline const std::string &benchmarkMovie()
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

/// The threads of a bare decode: a count and kinds of threading given to the
/// codec context (by default FFmpeg's automatic count of frame and slice
/// threads), or the context's own settings left as they are.
struct DecodingThreads
{
	int count = 0;
	int types = FF_THREAD_FRAME | FF_THREAD_SLICE;
	bool contextDefaults = false;
};

/// FFmpeg alone: the frames of the first video stream, decoded with `threads`,
/// up to `upTo` of them (every one by default), from the key frame before
/// `from` seconds on (the frames before `from` decoded and not counted).
/// Returns the frame count.
inline int64_t bareDecode(const std::string &path, int64_t upTo = std::numeric_limits<int64_t>::max(), DecodingThreads threads = {}, double from = 0)
{
	AVFormatContext *format = nullptr;
	if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
		return 0;
	avformat_find_stream_info(format, nullptr);
	int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
	const AVCodec *codec = stream >= 0 ? avcodec_find_decoder(format->streams[stream]->codecpar->codec_id) : nullptr;
	if (!codec)
	{
		avformat_close_input(&format);
		return 0;
	}
	AVCodecContext *context = avcodec_alloc_context3(codec);
	avcodec_parameters_to_context(context, format->streams[stream]->codecpar);
	if (!threads.contextDefaults)
	{
		context->thread_count = threads.count;
		context->thread_type = threads.types;
	}
	avcodec_open2(context, codec, nullptr);
	AVStream *video = format->streams[stream];
	int64_t fromTime = av_rescale_q(int64_t(from * AV_TIME_BASE), AV_TIME_BASE_Q, video->time_base)
		+ (video->start_time == AV_NOPTS_VALUE ? 0 : video->start_time);
	if (from > 0)
		av_seek_frame(format, stream, fromTime, AVSEEK_FLAG_BACKWARD);
	AVPacket *packet = av_packet_alloc();
	AVFrame *frame = av_frame_alloc();
	int64_t frames = 0;
	bool ended = false;
	while (!ended && frames < upTo)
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
		while (frames < upTo && avcodec_receive_frame(context, frame) == 0)
		{
			benchmark::DoNotOptimize(frame->data[0]);
			if (from <= 0 || frame->best_effort_timestamp == AV_NOPTS_VALUE || frame->best_effort_timestamp >= fromTime)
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

