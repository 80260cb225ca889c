// Decoders and resamplers: one way of setting up a stream's decoder and
// one of converting its sound, for both movie decoders.

#include "ZelMediaInternal.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace zel::media
{

// ---------------------------------------------------------------------------
// Decoders

struct Decoder::Context
{
	AVCodecContext *codec = nullptr;
	// Null when the library has no decoder for the stream. It belongs to the library, so nothing
	// here frees it.
	const AVCodec *decoder = nullptr;
	/// The stream's, while its demuxer is open.
	const AVCodecParameters *parameters = nullptr;
	AVRational timeBase{0, 1};

	Context() = default;
	// Each context frees its codec, so a copy would free the same one twice.
	Context(const Context &) = delete;
	Context &operator=(const Context &) = delete;
	~Context() { avcodec_free_context(&codec); }
};

AVCodecContext *Access::of(const Decoder &decoder)
{
	return decoder.context ? decoder.context->codec : nullptr;
}

Decoder::Decoder() = default;
Decoder::~Decoder() = default;
Decoder::Decoder(Decoder &&other) noexcept = default;
Decoder &Decoder::operator=(Decoder &&other) noexcept = default;

// Starts over with a fresh context, which frees any codec held before. True means only that a
// codec context was allocated, even when no decoder was found, so codecFound() is a separate
// question. The demuxer must be open and the stream index below its stream count.
bool Decoder::make(const Demuxer &demuxer, unsigned stream)
{
	context = std::make_unique<Context>();
	const AVStream *chosen = avFormat(demuxer)->streams[stream];
	context->parameters = chosen->codecpar;
	context->timeBase = chosen->time_base;
	context->decoder = avcodec_find_decoder(chosen->codecpar->codec_id);
	context->codec = avcodec_alloc_context3(context->decoder);
	return context->codec != nullptr;
}

bool Decoder::codecFound() const
{
	return context && context->decoder;
}

const char *Decoder::codecName() const
{
	return codecFound() && context->decoder->name ? context->decoder->name : "";
}

const char *Decoder::codecLongName() const
{
	return codecFound() && context->decoder->long_name ? context->decoder->long_name : "";
}

const char *Decoder::codecIdName() const
{
	if (!context)
		return avcodec_get_name(AV_CODEC_ID_NONE);
	return avcodec_get_name(context->codec ? context->codec->codec_id : context->parameters->codec_id);
}

// Runs between make() and open(), since the library reads these settings as it opens the codec. A
// negative thread setting leaves the library's own default in place.
int Decoder::configure(const Settings &settings)
{
	AVCodecContext *codec = avCodec(*this);
	if (!codec || !context->parameters)
		return AVERROR(EINVAL);
	int result = avcodec_parameters_to_context(codec, context->parameters);
	if (result < 0)
		return result;
	if (settings.threadCount >= 0)
		codec->thread_count = settings.threadCount;
	if (settings.threadTypes >= 0)
		codec->thread_type = settings.threadTypes;
	if (settings.packetTimeBase)
		codec->pkt_timebase = context->timeBase;
	// Only a request: a decoder may still give another format, so users of the sound must look at
	// the format it really has.
	if (settings.planarFloat)
		codec->request_sample_fmt = AV_SAMPLE_FMT_FLTP;
	if (settings.largestPicture > 0)
		codec->max_pixels = settings.largestPicture;
	return result;
}

int Decoder::open()
{
	if (!codecFound() || !context->codec)
		return -1;
	return avcodec_open2(context->codec, context->decoder, nullptr);
}

int Decoder::send(const Packet *packet)
{
	// A null packet begins draining: receive() then gives the frames still held back until
	// AVERROR_EOF, and flush() is needed before more packets are taken.
	return avcodec_send_packet(avCodec(*this), packet ? avPacket(*packet) : nullptr);
}

int Decoder::receive(Frame &frame)
{
	return avcodec_receive_frame(avCodec(*this), avFrame(frame));
}

void Decoder::flush()
{
	if (AVCodecContext *codec = avCodec(*this))
		avcodec_flush_buffers(codec);
}

int Decoder::channelCount() const
{
	return avCodec(*this)->ch_layout.nb_channels;
}

int Decoder::sampleRate() const
{
	return avCodec(*this)->sample_rate;
}

// ---------------------------------------------------------------------------
// Resamplers

namespace
{
/// The layout to use for `layout`: a layout of unspecified order (or a broken one) becomes the default one of its channel count.
AVChannelLayout usableLayout(const AVChannelLayout &layout)
{
	// Zeroed first because the copy releases whatever its target held. The caller must uninit the
	// result, since a custom layout owns memory. Two channels of unspecified order, for example,
	// become stereo.
	AVChannelLayout result{};
	if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0)
		av_channel_layout_default(&result, layout.nb_channels);
	else
		av_channel_layout_copy(&result, &layout);
	return result;
}
}

struct Resampler::Context
{
	SwrContext *resampler = nullptr;
	/// The input it was made for.
	AVChannelLayout layout{};
	int rate = 0;
	int format = AV_SAMPLE_FMT_NONE;

	Context() = default;
	Context(const Context &) = delete;
	Context &operator=(const Context &) = delete;
	~Context() { forget(); }

	void forget()
	{
		swr_free(&resampler);
		av_channel_layout_uninit(&layout);
		rate = 0;
		format = AV_SAMPLE_FMT_NONE;
	}

	SetUp make(const AVChannelLayout &inputLayout, int inputRate, int inputFormat, int channels, int outputRate, Samples samples)
	{
		// Setting up again drops the old resampler with any sound still buffered in it.
		forget();
		AVChannelLayout input = usableLayout(inputLayout), output{};
		av_channel_layout_default(&output, channels);
		SetUp made;
		// The resampler keeps its own copies of both layouts. PlanarDouble output takes one plane
		// per channel; otherwise floats are interleaved in a single plane.
		made.result = swr_alloc_set_opts2(&resampler, &output, samples == Samples::PlanarDouble ? AV_SAMPLE_FMT_DBLP : AV_SAMPLE_FMT_FLT, outputRate,
										  &input, static_cast<AVSampleFormat>(inputFormat), inputRate, 0, nullptr);
		av_channel_layout_uninit(&output);
		if (made.result >= 0 && resampler)
			made.result = swr_init(resampler);
		else if (made.result >= 0)
			made.result = AVERROR(ENOMEM);
		// Noted before a failed resampler is freed, so that a caller can tell a failed
		// initialisation (made true, result negative) from a failed allocation (made false).
		made.made = resampler != nullptr;
		if (made.result < 0)
		{
			// None at all: no input is taken until one is made again.
			swr_free(&resampler);
			av_channel_layout_uninit(&input);
			return made;
		}
		// Ownership of the layout passes to the context here, so `input` is not uninitialised on
		// this path; forget() does that later.
		layout = input;
		rate = inputRate;
		format = inputFormat;
		return made;
	}
};

Resampler::Resampler() : context(std::make_unique<Context>()) {}
Resampler::~Resampler() = default;
Resampler::Resampler(Resampler &&other) noexcept = default;
Resampler &Resampler::operator=(Resampler &&other) noexcept = default;

Resampler::SetUp Resampler::setUp(const Decoder &decoder, int channels, int rate, Samples samples)
{
	// A moved-from resampler has no context left.
	if (!context)
		context = std::make_unique<Context>();
	const AVCodecContext *codec = avCodec(decoder);
	return context->make(codec->ch_layout, codec->sample_rate, codec->sample_fmt, channels, rate, samples);
}

Resampler::SetUp Resampler::setUp(const Frame &frame, int channels, int rate, Samples samples)
{
	if (!context)
		context = std::make_unique<Context>();
	const AVFrame *held = avFrame(frame);
	return context->make(held->ch_layout, held->sample_rate, held->format, channels, rate, samples);
}

bool Resampler::isMade() const
{
	return context && context->resampler;
}

bool Resampler::takes(const Frame &frame) const
{
	const AVFrame *held = avFrame(frame);
	if (!isMade() || held->sample_rate != context->rate || held->format != context->format)
		return false;
	if (av_channel_layout_compare(&held->ch_layout, &context->layout) == 0)
		return true;
	// make() stored the usable form of its input layout, so a frame with two channels of
	// unspecified order matches the stored stereo only once it is converted the same way.
	AVChannelLayout usable = usableLayout(held->ch_layout);
	bool same = av_channel_layout_compare(&usable, &context->layout) == 0;
	av_channel_layout_uninit(&usable);
	return same;
}

int Resampler::inputRate() const
{
	return context ? context->rate : 0;
}

int64_t Resampler::delay(int64_t base) const
{
	// In units of 1/base second: a base of 1000 gives milliseconds.
	return isMade() ? swr_get_delay(context->resampler, base) : 0;
}

int Resampler::outputCapacity(int samples) const
{
	// An upper bound, in samples per channel, on what converting `samples` more would give,
	// counting sound already buffered.
	return isMade() ? swr_get_out_samples(context->resampler, samples) : 0;
}

namespace
{
/// Whether each plane `frame`'s format and channels call for is there.
bool hasEveryPlane(const AVFrame *frame)
{
	// Planar sound has a plane per channel, packed sound one for all: six channels need 6 pointers
	// or 1.
	int planes = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format)) ? frame->ch_layout.nb_channels : 1;
	if (frame->nb_samples < 0 || planes <= 0 || !frame->extended_data)
		return false;
	for (int plane = 0; plane < planes; ++plane)
		if (!frame->extended_data[plane])
			return false;
	return true;
}
}

int Resampler::convert(uint8_t *const *planes, int capacity, const Frame *frame)
{
	if (!isMade())
		return AVERROR(EINVAL);
	const AVFrame *held = frame ? avFrame(*frame) : nullptr;
	// The resampler reads as many planes as the input it was made for has: sound
	// of another form (a damaged stream's) would be read past its planes.
	if (held && (!takes(*frame) || !hasEveryPlane(held)))
		return AVERROR(EINVAL);
	// Without a frame, the null input and count of 0 flush out what is buffered. Capacity and
	// result count samples per channel, and sound that doesn't fit stays buffered for later calls.
	return swr_convert(context->resampler, const_cast<uint8_t **>(planes), capacity, held ? const_cast<const uint8_t **>(held->extended_data) : nullptr,
					   held ? held->nb_samples : 0);
}

int Resampler::restart()
{
	// Initialising again clears buffered sound but keeps the settings, so the same input is still
	// taken.
	return isMade() ? swr_init(context->resampler) : 0;
}

}
