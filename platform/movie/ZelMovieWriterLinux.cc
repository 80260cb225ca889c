// The Linux movie writer: libx264 through libavcodec, QuickTime fragments
// through libavformat; the libraries' error texts as the media facility gives them.

#include "ZelMovieWriterInternal.h"

#include "ZelMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <deque>
#include <thread>

namespace {

using zel::media::errorText;

// All the libav work after start happens on one encoder thread. append queues a buffer and its
// time, encoderLoop takes them in order, and encodeOne converts and encodes each into packets that
// drainPackets writes. finish lets the queue run dry, joins the thread and closes the file; a
// first error turns later frames away.
class LinuxWriter : public ZelMovieWriterInternal
{
public:
	using ZelMovieWriterInternal::ZelMovieWriterInternal;
	~LinuxWriter() override
	{
		// Joins the thread before any member goes away, because encoderLoop uses the codec, the
		// queue and the base class's pool. After a failed start there is no thread, and this
		// closes whatever was opened.
		finish(nullptr);
		release();
	}

	bool start(std::string *error);

	bool isReady(void) override
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (finishing || !firstError.empty())
				return false;
		}
		return hasFreeBuffer();
	}

	bool append(uint8_t *buffer, int64_t time, std::string *error) override
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			if (finishing || !firstError.empty())
			{
				// The buffer goes back to the pool on refusal too, so the caller gives it up
				// whatever append returns.
				if (error)
					*error = finishing ? "the movie is finished" : firstError;
				giveBack(buffer);
				return false;
			}
			queue.push_back({buffer, time});
		}
		{
			std::lock_guard<std::mutex> lock(timesMutex);
			times.push_back(time);
		}
		wake.notify_one();
		return true;
	}

	bool finish(std::string *error) override
	{
		std::unique_lock<std::mutex> lock(mutex);
		if (!finishing)
		{
			finishing = true;
			// The lock must be dropped before the join: encoderLoop needs the mutex to take the
			// remaining frames, and fail, which closeFile may call, locks it again. Holding it
			// here would deadlock.
			lock.unlock();
			wake.notify_one();
			if (encoderThread.joinable())
				encoderThread.join();
			closeFile();
			lock.lock();
		}
		// Reached by later calls as well, so a repeated finish reports the same first error
		// without closing anything twice.
		if (!firstError.empty())
		{
			if (error)
				*error = firstError;
			return false;
		}
		return true;
	}

private:
	void encoderLoop(void);
	bool encodeOne(uint8_t *buffer, int64_t time);
	bool drainPackets(void);
	void fail(const std::string &text)
	{
		std::lock_guard<std::mutex> lock(mutex);
		// An empty firstError means "no failure", so the text passed in must not be empty. Later
		// errors, often consequences of the first, are dropped.
		if (firstError.empty())
			firstError = text;
	}
	bool failed(void)
	{
		std::lock_guard<std::mutex> lock(mutex);
		return !firstError.empty();
	}
	void closeFile(void);
	void release(void);

	// The libav objects need no lock: start fills them before the thread exists, the encoder
	// thread alone uses them while it runs, and closeFile and release come after the join.
	AVFormatContext *format = nullptr;
	AVCodecContext *codec = nullptr;
	AVStream *stream = nullptr;
	AVFrame *frame = nullptr;
	AVPacket *packet = nullptr;
	SwsContext *scaler = nullptr;
	bool headerWritten = false;
	bool closed = false;
	// INT64_MIN stands for "no keyframe yet".
	int64_t lastKeyTime = INT64_MIN;

	// Guards queue, finishing and firstError. The appended times have their own mutex in the base
	// class.
	std::mutex mutex;
	std::condition_variable wake;
	std::deque<std::pair<uint8_t *, int64_t>> queue;
	bool finishing = false;
	std::string firstError;
	std::thread encoderThread;
};

bool LinuxWriter::start(std::string *error)
{
	// An early return may leave some members set; the destructor frees them, so no failure path
	// here cleans up by itself.
	auto failWith = [&](const std::string &text) {
		if (error)
			*error = text;
		return false;
	};
	const ZelMovieWriterSettings &s = settings;
	int result = avformat_alloc_output_context2(&format, nullptr, "mov", s.path.c_str());
	if (result < 0 || !format)
		return failWith("no QuickTime muxer: " + errorText(result));
	const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
	if (!encoder)
		return failWith("no H.264 encoder (libx264) in this libavcodec");
	stream = avformat_new_stream(format, nullptr);
	codec = avcodec_alloc_context3(encoder);
	frame = av_frame_alloc();
	packet = av_packet_alloc();
	if (!stream || !codec || !frame || !packet)
		return failWith("out of memory");

	bool odd = (s.width % 2) || (s.height % 2);
	codec->width = s.width;
	codec->height = s.height;
	codec->pix_fmt = odd ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
	// One tick is one unit of the codec's time base, so presentation times go into frame->pts
	// unconverted.
	codec->time_base = AVRational{1, s.timeScale};
	codec->framerate = AVRational{s.timeScale, 1};
	codec->max_b_frames = 0;
	codec->gop_size = 1 << 20;  // keyframes are placed by time, one per fragment
	codec->color_range = AVCOL_RANGE_MPEG;
	codec->colorspace = AVCOL_SPC_BT709;
	codec->color_primaries = AVCOL_PRI_BT709;
	codec->color_trc = AVCOL_TRC_BT709;
	// QuickTime keeps the H.264 parameter sets in the track's header, not in the stream. The flag
	// has to be set before avcodec_open2, which then puts them where
	// avcodec_parameters_from_context can copy them.
	if (format->oformat->flags & AVFMT_GLOBALHEADER)
		codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	AVDictionary *codecOptions = nullptr;
	av_dict_set(&codecOptions, "preset", "veryfast", 0);
	av_dict_set(&codecOptions, "crf", "18", 0);
	av_dict_set(&codecOptions, "forced-idr", "1", 0);
	av_dict_set(&codecOptions, "x264-params", "log=0", 0);  // errors only; failures reach us as results
	result = avcodec_open2(codec, encoder, &codecOptions);
	av_dict_free(&codecOptions);
	if (result < 0)
		return failWith("the H.264 encoder didn't start: " + errorText(result));
	result = avcodec_parameters_from_context(stream->codecpar, codec);
	if (result < 0)
		return failWith("the stream's parameters: " + errorText(result));
	stream->time_base = codec->time_base;

	frame->format = codec->pix_fmt;
	frame->width = s.width;
	frame->height = s.height;
	result = av_frame_get_buffer(frame, 0);
	if (result < 0)
		return failWith("the encoder's frame: " + errorText(result));
	scaler = sws_getContext(s.width, s.height, AV_PIX_FMT_BGRA, s.width, s.height, codec->pix_fmt,
		SWS_BILINEAR, nullptr, nullptr, nullptr);
	if (!scaler)
		return failWith("no BGRA to YUV converter for this size");
	const int *coefficients = sws_getCoefficients(SWS_CS_ITU709);
	// Full-range BGRA in (1), limited-range BT.709 out (0), matching the colour tags set on the
	// codec. Changing one without the other shifts the colours on playback. The last two values
	// are a contrast and saturation of 1.0 in 16.16 fixed point.
	sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);

	// Opening empties an existing file, so it comes after the encoder and converter are known to
	// work: a failure before this leaves the old movie untouched.
	result = avio_open(&format->pb, s.path.c_str(), AVIO_FLAG_WRITE);
	if (result < 0)
		return failWith("can't write \"" + s.path + "\": " + errorText(result));
	AVDictionary *muxerOptions = nullptr;
	// Fragments from the start: a movie cut short still plays up to its last whole fragment.
	av_dict_set(&muxerOptions, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
	av_dict_set_int(&muxerOptions, "video_track_timescale", s.timeScale, 0);
	result = avformat_write_header(format, &muxerOptions);
	av_dict_free(&muxerOptions);
	if (result < 0)
		return failWith("can't start the movie \"" + s.path + "\": " + errorText(result));
	headerWritten = true;
	encoderThread = std::thread([this] { encoderLoop(); });
	return true;
}

void LinuxWriter::encoderLoop(void)
{
	for (;;)
	{
		std::pair<uint8_t *, int64_t> next;
		{
			std::unique_lock<std::mutex> lock(mutex);
			wake.wait(lock, [&] { return finishing || !queue.empty(); });
			// Waking with an empty queue means finishing is set. Frames still queued at that point
			// are encoded first.
			if (queue.empty())
				break;
			next = queue.front();
			queue.pop_front();
		}
		// After a failure the loop keeps taking frames without encoding them, so that their
		// buffers still return to the pool.
		if (!failed())
			encodeOne(next.first, next.second);
		giveBack(next.first);
	}
	if (!failed())
	{
		// Flush the frames the encoder still holds.
		if (avcodec_send_frame(codec, nullptr) >= 0)
			drainPackets();
	}
}

bool LinuxWriter::encodeOne(uint8_t *buffer, int64_t time)
{
	// The encoder may still hold a reference to the previous picture's memory. This gives the
	// frame fresh memory in that case, so that scaling doesn't overwrite it.
	int result = av_frame_make_writable(frame);
	if (result < 0)
	{
		fail("the encoder's frame: " + errorText(result));
		return false;
	}
	const uint8_t *source[1] = {buffer};
	const int sourceStride[1] = {int(bytesPerRow)};
	sws_scale(scaler, source, sourceStride, 0, settings.height, frame->data, frame->linesize);
	frame->pts = time;
	int64_t fragmentTicks = int64_t(settings.fragmentSeconds * settings.timeScale);
	// The interval counts from the last forced keyframe. With 10 seconds at 60 ticks,
	// fragmentTicks is 600: frames at 0, 590 and 605 make 0 and 605 keyframes, and the next comes
	// at 1205 or later. Testing INT64_MIN first also keeps the subtraction from overflowing.
	bool key = lastKeyTime == INT64_MIN || time - lastKeyTime >= fragmentTicks;
	frame->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
	if (key)
		lastKeyTime = time;
	result = avcodec_send_frame(codec, frame);
	if (result < 0)
	{
		fail("the encoder refused a frame: " + errorText(result));
		return false;
	}
	return drainPackets();
}

bool LinuxWriter::drainPackets(void)
{
	for (;;)
	{
		int result = avcodec_receive_packet(codec, packet);
		// EAGAIN means the encoder wants another frame, EOF that the final flush is complete;
		// neither is an error.
		if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
			return true;
		if (result < 0)
		{
			fail("the encoder failed: " + errorText(result));
			return false;
		}
		// avformat_write_header may have replaced the stream's time base, so the two can differ
		// here.
		av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
		packet->stream_index = stream->index;
		result = av_interleaved_write_frame(format, packet);
		av_packet_unref(packet);
		// Output is buffered, so a failed disk write may show up in pb->error although the call
		// itself succeeded.
		if (result < 0 || (format->pb && format->pb->error < 0))
		{
			int code = result < 0 ? result : format->pb->error;
			fail("can't write to \"" + settings.path + "\": " + errorText(code));
			return false;
		}
	}
}

void LinuxWriter::closeFile(void)
{
	if (closed)
		return;
	closed = true;
	// A trailer may be written only after a header was.
	if (headerWritten)
	{
		int result = av_write_trailer(format);
		if (result < 0)
			fail("can't finish \"" + settings.path + "\": " + errorText(result));
	}
	if (format && format->pb)
	{
		// Pushes out the last buffered bytes while their error can still be read; avio_closep then
		// clears pb, so release doesn't close it again.
		avio_flush(format->pb);
		if (format->pb->error < 0)
			fail("can't write to \"" + settings.path + "\": " + errorText(format->pb->error));
		avio_closep(&format->pb);
	}
}

void LinuxWriter::release(void)
{
	// These calls accept null, so a writer whose start stopped halfway is released the same way.
	sws_freeContext(scaler);
	scaler = nullptr;
	av_frame_free(&frame);
	av_packet_free(&packet);
	avcodec_free_context(&codec);
	if (format)
	{
		if (format->pb)
			avio_closep(&format->pb);
		avformat_free_context(format);
		format = nullptr;
	}
}

}  // namespace

ZelMovieWriter zel::movie::makeLinuxWriter(const ZelMovieWriterSettings &settings, std::string *error)
{
	auto *writer = new LinuxWriter(settings);
	if (!writer->start(error))
	{
		// Nothing was queued and no thread runs: closing only frees.
		delete writer;
		return nullptr;
	}
	return writer;
}
