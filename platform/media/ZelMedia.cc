// The facility's small pieces: error texts, time conversions, buffers,
// packets, frames and the route of the libraries' log.

#include "ZelMediaInternal.h"

#include "ZelLog.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

// Wraps FFmpeg's packets, frames, buffers, time arithmetic and log so that callers see only the
// program's own types. Packet and Frame each hold one library record through an untyped pointer,
// which avPacket and avFrame give back as its real type, and a null pointer means an empty object.
// Pixel formats are translated in both directions through one shared table. Library messages reach
// ZelLog once routeLibraryLog has installed the callback. These asserts tie the header's constants
// to FFmpeg's values, because codes, times and thread kinds cross between the two unconverted.
static_assert(zel::media::noTime == AV_NOPTS_VALUE);
static_assert(zel::media::containerTicksPerSecond == AV_TIME_BASE);
static_assert(zel::media::errorAgain == AVERROR(EAGAIN));
static_assert(zel::media::errorNoEntry == AVERROR(ENOENT));
static_assert(zel::media::errorNoMemory == AVERROR(ENOMEM));
static_assert(zel::media::errorEnd == AVERROR_EOF);
static_assert(zel::media::threadsByFrame == FF_THREAD_FRAME);
static_assert(zel::media::threadsBySlice == FF_THREAD_SLICE);

namespace zel::media
{

std::string errorText(int code)
{
	char text[AV_ERROR_MAX_STRING_SIZE] = {0};
	// The result can be ignored: for a code it doesn't know, av_strerror still writes a generic
	// text with the number.
	av_strerror(code, text, sizeof text);
	return text;
}

// For example, 3003 ticks of 1/90000 s become 33 ticks of 1/1000 s (33.37 rounded). noTime is
// scaled like any other number, so callers must test for it first.
int64_t rescale(int64_t t, Rational from, Rational to)
{
	return av_rescale_q(t, toAv(from), toAv(to));
}

int64_t rescale(int64_t a, int64_t b, int64_t c)
{
	return av_rescale(a, b, c);
}

// Suits buffer sizes, which must not come out short: 1024 × 48000 / 44100 is 1114.56 and gives
// 1115.
int64_t rescaleUp(int64_t a, int64_t b, int64_t c)
{
	return av_rescale_rnd(a, b, c, AV_ROUND_UP);
}

void *allocateBuffer(size_t bytes)
{
	return av_malloc(bytes);
}

// Only for memory from allocateBuffer, as av_free need not match plain free; NULL does nothing.
void freeBuffer(void *buffer)
{
	av_free(buffer);
}

// ---------------------------------------------------------------------------
// Packets

Packet Packet::make()
{
	Packet made;
	made.packet = av_packet_alloc();
	return made;
}

Packet::~Packet()
{
	// av_packet_free wants the address of a typed pointer, hence the local copy. It also releases
	// the data, and accepts null.
	AVPacket *held = avPacket(*this);
	av_packet_free(&held);
}

Packet &Packet::operator=(Packet &&other) noexcept
{
	// Without this test, a move onto itself would free the record and then keep the pointer to it.
	if (this != &other)
	{
		AVPacket *held = avPacket(*this);
		av_packet_free(&held);
		packet = std::exchange(other.packet, nullptr);
	}
	return *this;
}

// These readers use the record without testing for it, so the packet must not be empty.
int Packet::stream() const { return avPacket(*this)->stream_index; }
int64_t Packet::pts() const { return avPacket(*this)->pts; }
int64_t Packet::dts() const { return avPacket(*this)->dts; }
int64_t Packet::duration() const { return avPacket(*this)->duration; }
bool Packet::isKey() const { return avPacket(*this)->flags & AV_PKT_FLAG_KEY; }
const uint8_t *Packet::data() const { return avPacket(*this)->data; }
int Packet::size() const { return avPacket(*this)->size; }

void Packet::unref()
{
	if (packet)
		av_packet_unref(avPacket(*this));
}

// ---------------------------------------------------------------------------
// Frames

namespace
{
struct NamedFormat
{
	PixelFormat ours;
	AVPixelFormat theirs;
};

// Searched from either side, so each format may stand here only once. A format without a row reads
// back as Other and can't be made by makePicture.
constexpr NamedFormat namedFormats[] = {
	{PixelFormat::Yuv420p, AV_PIX_FMT_YUV420P},   {PixelFormat::Yuvj420p, AV_PIX_FMT_YUVJ420P}, {PixelFormat::Yuv422p, AV_PIX_FMT_YUV422P},
	{PixelFormat::Yuvj422p, AV_PIX_FMT_YUVJ422P}, {PixelFormat::Yuv444p, AV_PIX_FMT_YUV444P},   {PixelFormat::Yuvj444p, AV_PIX_FMT_YUVJ444P},
	{PixelFormat::Yuva420p, AV_PIX_FMT_YUVA420P}, {PixelFormat::Yuva422p, AV_PIX_FMT_YUVA422P}, {PixelFormat::Yuva444p, AV_PIX_FMT_YUVA444P},
	{PixelFormat::Nv12, AV_PIX_FMT_NV12},         {PixelFormat::Rgba, AV_PIX_FMT_RGBA},         {PixelFormat::Bgra, AV_PIX_FMT_BGRA},
};

/// Rows of plane `plane` of a picture of `format` and `height`.
int rowsOfPlane(AVPixelFormat format, int height, int plane)
{
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(format);
	if (!descriptor)
		return 0;
	// Only the chroma planes of YUV can be shorter than the picture; planar RGB, alpha and grey
	// with alpha keep full height.
	bool chroma = (plane == 1 || plane == 2) && !(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components > 2;
	// Rounds up, so an odd last row keeps its chroma: 1081 rows in 4:2:0 have 541 chroma rows.
	return chroma ? AV_CEIL_RSHIFT(height, descriptor->log2_chroma_h) : height;
}
}

AVPixelFormat toAv(PixelFormat format)
{
	for (const NamedFormat &named : namedFormats)
		if (named.ours == format)
			return named.theirs;
	return AV_PIX_FMT_NONE;
}

const char *nameOf(PixelFormat format)
{
	const char *name = av_get_pix_fmt_name(toAv(format));
	return name ? name : "none";
}

// Takes over ownership of the record; null makes an empty Frame, so callers can pass on a failed
// allocation as it is.
Frame Access::adopt(AVFrame *frame)
{
	Frame adopted;
	adopted.frame = frame;
	return adopted;
}

Frame Frame::make()
{
	return Access::adopt(av_frame_alloc());
}

Frame Frame::makePicture(PixelFormat format, int width, int height, YuvMatrix matrix, bool fullRange)
{
	AVFrame *frame = toAv(format) != AV_PIX_FMT_NONE && width > 0 && height > 0 ? av_frame_alloc() : nullptr;
	if (!frame)
		return Frame();
	frame->format = toAv(format);
	frame->width = width;
	frame->height = height;
	frame->colorspace = matrix == YuvMatrix::Bt709 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
	frame->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_UNSPECIFIED;
	// The format and size must be set before this, since the buffers are sized from them. On
	// failure av_frame_free also nulls the pointer, and the result is an empty Frame.
	if (av_frame_get_buffer(frame, 0) < 0)
		av_frame_free(&frame);
	return Access::adopt(frame);
}

// Drops only this record's hold: buffers shared through reference() live on until their last frame
// goes.
Frame::~Frame()
{
	AVFrame *held = avFrame(*this);
	av_frame_free(&held);
}

Frame &Frame::operator=(Frame &&other) noexcept
{
	if (this != &other)
	{
		AVFrame *held = avFrame(*this);
		av_frame_free(&held);
		frame = std::exchange(other.frame, nullptr);
	}
	return *this;
}

Frame Frame::reference() const
{
	return Access::adopt(frame ? av_frame_clone(avFrame(*this)) : nullptr);
}

void Frame::unref()
{
	if (frame)
		av_frame_unref(avFrame(*this));
}

// From here on the readers don't test for an empty frame; the caller must.
int64_t Frame::bestEffortTimestamp() const { return avFrame(*this)->best_effort_timestamp; }
int64_t Frame::packetDuration() const { return avFrame(*this)->pkt_duration; }
int Frame::width() const { return avFrame(*this)->width; }
int Frame::height() const { return avFrame(*this)->height; }

PixelFormat Frame::pixelFormat() const
{
	for (const NamedFormat &named : namedFormats)
		if (named.theirs == avFrame(*this)->format)
			return named.ours;
	return PixelFormat::Other;
}

const char *Frame::pixelFormatName() const
{
	const char *name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(avFrame(*this)->format));
	return name ? name : "none";
}

// Negative when the frame has no pixel format, so a loop up to it does nothing.
int Frame::planeCount() const { return av_pix_fmt_count_planes(static_cast<AVPixelFormat>(avFrame(*this)->format)); }
uint8_t *Frame::plane(int index) const { return index >= 0 && index < 4 ? avFrame(*this)->data[index] : nullptr; }
int Frame::bytesPerRow(int index) const { return index >= 0 && index < 4 ? avFrame(*this)->linesize[index] : 0; }

int Frame::planeRows(int index) const
{
	const AVFrame *held = avFrame(*this);
	// plane() gives null for an index out of range as well as for an unused plane, and both count
	// 0 rows.
	return plane(index) ? rowsOfPlane(static_cast<AVPixelFormat>(held->format), held->height, index) : 0;
}

bool Frame::yuvPlanes(YuvPlanes &picture) const
{
	const AVFrame *held = avFrame(*this);
	// Clears what an earlier call left. After a false result the planes may be partly filled, so
	// they count only on true.
	picture = YuvPlanes();
	switch (held->format)
	{
		case AV_PIX_FMT_YUV420P:
		case AV_PIX_FMT_YUVJ420P:
		case AV_PIX_FMT_YUVA420P:
		case AV_PIX_FMT_NV12:
			picture.chromaShiftX = picture.chromaShiftY = 1;
			break;
		case AV_PIX_FMT_YUV422P:
		case AV_PIX_FMT_YUVJ422P:
		case AV_PIX_FMT_YUVA422P:
			picture.chromaShiftX = 1;
			break;
		case AV_PIX_FMT_YUV444P:
		case AV_PIX_FMT_YUVJ444P:
		case AV_PIX_FMT_YUVA444P:
			break;
		default:
			return false;
	}
	picture.interleavedChroma = held->format == AV_PIX_FMT_NV12;
	bool hasAlpha = held->format == AV_PIX_FMT_YUVA420P || held->format == AV_PIX_FMT_YUVA422P || held->format == AV_PIX_FMT_YUVA444P;
	picture.width = static_cast<uint32_t>(held->width);
	picture.height = static_cast<uint32_t>(held->height);
	// NV12 needs planes 0 and 1, formats with alpha 0 to 3, the others 0 to 2. Planes not visited
	// stay null from the reset above.
	for (int plane = 0; plane < (picture.interleavedChroma ? 2 : hasAlpha ? 4 : 3); ++plane)
	{
		// Rows stored bottom up are not taken.
		if (!held->data[plane] || held->linesize[plane] <= 0)
			return false;
		picture.planes[plane] = held->data[plane];
		picture.bytesPerRow[plane] = held->linesize[plane];
	}
	picture.fullRange = isFullRangePicture(held);
	picture.matrix = isBt709Picture(held) ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
	return true;
}

int Frame::sampleCount() const { return avFrame(*this)->nb_samples; }
int Frame::sampleRate() const { return avFrame(*this)->sample_rate; }
int Frame::channelCount() const { return avFrame(*this)->ch_layout.nb_channels; }

// ---------------------------------------------------------------------------
// The libraries' log

void routeLibraryLog(void)
{
	static std::once_flag installed;
	// The callback is one for the whole process; call_once lets several threads ask for it at the
	// same time.
	std::call_once(installed, [] { av_log_set_callback(ZelFFmpeg_log); });
}

}

extern "C" void ZelFFmpeg_log(void *context, int level, const char *format, va_list arguments)
{
	// Less serious messages have higher levels, so this drops debug and trace output.
	if (level > AV_LOG_VERBOSE || !format)
		return;
	// Compares the unexpanded format, newline included, so only this exact wording is dropped.
	if (strcmp(format, "deprecated pixel format used, make sure you did set range correctly\n") == 0)
		return;

	// vsnprintf uses up its argument list, so the measuring pass works on a copy and the originals
	// remain for the real one.
	va_list measuring;
	va_copy(measuring, arguments);
	int length = vsnprintf(nullptr, 0, format, measuring);
	va_end(measuring);
	if (length < 0)
		return;
	// The measured length leaves out the closing zero: "abc\n" measures 4, takes 5 bytes, and has
	// its newline at index 3 cleared.
	std::vector<char> message(static_cast<size_t>(length) + 1);
	vsnprintf(message.data(), message.size(), format, arguments);
	if (length > 0 && message[length - 1] == '\n')
		message[length - 1] = 0;

	// A context begins with its class, which some decoders' inner contexts leave unset.
	const AVClass *avClass = context ? *static_cast<const AVClass *const *>(context) : nullptr;
	const char *className = !avClass ? "" : avClass->item_name ? avClass->item_name(context) : avClass->class_name;
	// Must follow the item_name call, which needs the real context. Without a class the brackets
	// are left out too.
	context = avClass ? context : nullptr;
	const char *kind = level <= AV_LOG_ERROR ? "Error: " : level == AV_LOG_WARNING ? "Warning: " : "";
	// The message goes in as an argument, not as the format, so percent signs in it print as they
	// are.
	ZelLog(ZelLog_moduleName(), "ZelFfmpegDecoder", __LINE__, "ZelFFmpeg_log", "%s%s%s%s%s", context ? "[" : "", className ? className : "",
		   context ? "] " : "", kind, message.data());
}
