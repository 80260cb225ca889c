// The Linux back end: each reader output opens the file (or the bytes in
// memory) with a demuxer of its own, seeks to the range's start and decodes
// with the system's media libraries, through the facility's demuxers,
// decoders and resampler (ZelMedia.h); pictures become BGRA rows bottom first
// when asked (ZelPictureRows.h), sound 48 kHz interleaved floats. Hap tracks hand out their packets as stored. The asset reads into
// the movie once to learn its streams; readers and the load's check read only
// its header and take the rest from the asset (the first reader after a check
// takes the headers the check read, or those read while the asset opened).

#include "ZelMovieReaderInternal.h"
#include "ZelMediaInternal.h"
#include "ZelModuleLog.h"
#include "ZelPictureRows.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

using zel::media::avFormat;
using zel::media::errorText;
using zel::media::rangeTolerance;

namespace {

constexpr int outputRate = 48000;

/// First pictures given out by a decoder of their own (Track::decodeAlone).
std::atomic<uint64_t> firstPicturesAlone{0};

/// Work done on a thread of its own while the caller goes on (reading a
/// long movie's header, its index of every frame, takes a while). wait()
/// returns when it is done; when no thread could be made the work is done
/// there instead.
class Beside
{
public:
	explicit Beside(std::function<void()> work) : work(std::move(work))
	{
		try
		{
			thread = std::thread(this->work);
		}
		catch (const std::system_error &)
		{
		}
	}
	~Beside() { wait(); }
	Beside(const Beside &) = delete;
	Beside &operator=(const Beside &) = delete;

	void wait(void)
	{
		if (thread.joinable())
			thread.join();
		else if (work)
			work();
		work = nullptr;
	}

private:
	std::function<void()> work;
	std::thread thread;
};

/// The path of a "file:" URL, with its escapes decoded; empty for other URLs.
std::string pathOfFileUrl(const std::string &url)
{
	std::string rest;
	if (url.rfind("file://", 0) == 0)
		rest = url.substr(7);
	else if (url.rfind("file:", 0) == 0)
		rest = url.substr(5);
	else
		return "";
	if (rest.rfind("localhost/", 0) == 0)
		rest = rest.substr(9);
	std::string path;
	for (size_t i = 0; i < rest.size(); ++i)
	{
		auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
		if (rest[i] == '%' && i + 2 < rest.size() + 0 && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0)
		{
			path += char(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
			i += 2;
		}
		else
			path += rest[i];
	}
	return path;
}

/// Opens `source` (a URL, the path of a "file:" URL, or bytes), reading only
/// its header; a demuxer that isn't open when it can't.
zel::media::Demuxer openHeader(const zel::media::Source &source, std::string *error)
{
	std::string path = source.bytes ? "" : pathOfFileUrl(source.url);
	const std::string &local = path.empty() ? source.url : path;
	zel::media::Demuxer format;
	if (std::string why = !source.bytes && !local.empty() && local[0] == '/' ? zel::media::whyNotOpened(local) : ""; !why.empty())
	{
		*error = "couldn't open \"" + source.url + "\": " + why;
		return format;
	}
	int result = format.open(path.empty() ? source : zel::media::Source{path, nullptr});
	if (result < 0)
		*error = "couldn't open \"" + source.url + "\": " + errorText(result);
	return format;
}

/// Reads an opened input as far as needed to know its streams (their codecs'
/// details, the start time); false, with the input closed, when it can't.
bool probe(zel::media::Demuxer &format, const std::string &url, std::string *error)
{
	int result = format.findStreamInfo();
	if (result < 0)
	{
		*error = "couldn't read the streams of \"" + url + "\": " + errorText(result);
		format = zel::media::Demuxer();
		return false;
	}
	return true;
}

/// Opens `source`; the input is read as far as needed to know its streams.
zel::media::Demuxer openInput(const zel::media::Source &source, std::string *error)
{
	zel::media::Demuxer format = openHeader(source, error);
	if (format.isOpen())
		probe(format, source.url, error);
	return format;
}

double startOffset(AVFormatContext *format)
{
	return format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time / double(AV_TIME_BASE);
}

uint32_t bigEndianTag(uint32_t littleEndian)
{
	return ZelMovieFourCc(char(littleEndian & 0xFF), char((littleEndian >> 8) & 0xFF), char((littleEndian >> 16) & 0xFF), char(littleEndian >> 24));
}

uint32_t subTypeOf(const AVCodecParameters *parameters)
{
	if (parameters->codec_tag)
		return bigEndianTag(parameters->codec_tag);
	switch (parameters->codec_id)
	{
	case AV_CODEC_ID_H264: return ZelMovieFourCc('a', 'v', 'c', '1');
	case AV_CODEC_ID_HEVC: return ZelMovieFourCc('h', 'v', 'c', '1');
	case AV_CODEC_ID_MPEG4: return ZelMovieFourCc('m', 'p', '4', 'v');
	case AV_CODEC_ID_MJPEG: return ZelMovieFourCc('j', 'p', 'e', 'g');
	case AV_CODEC_ID_PRORES: return ZelMovieFourCc('a', 'p', 'c', 'n');
	case AV_CODEC_ID_VP8: return ZelMovieFourCc('v', 'p', '0', '8');
	case AV_CODEC_ID_VP9: return ZelMovieFourCc('v', 'p', '0', '9');
	case AV_CODEC_ID_AV1: return ZelMovieFourCc('a', 'v', '0', '1');
	case AV_CODEC_ID_HAP: return ZelMovieFourCc('H', 'a', 'p', '1');
	default: return 0;
	}
}

bool isStoredHap(const AVCodecParameters *parameters)
{
	if (parameters->codec_id != AV_CODEC_ID_HAP)
		return false;
	uint32_t kind = subTypeOf(parameters);
	return kind == ZelMovieFourCc('H', 'a', 'p', '1') || kind == ZelMovieFourCc('H', 'a', 'p', '5')
		|| kind == ZelMovieFourCc('H', 'a', 'p', 'Y') || kind == ZelMovieFourCc('H', 'a', 'p', 'M');
}

std::vector<int> streamsOfType(AVFormatContext *format, AVMediaType type)
{
	std::vector<int> indices;
	for (unsigned i = 0; i < format->nb_streams; ++i)
		if (format->streams[i]->codecpar->codec_type == type && !(format->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
			indices.push_back(int(i));
	return indices;
}

using zel::media::Frame;
using zel::media::Packet;
struct ParametersDeleter
{
	void operator()(AVCodecParameters *parameters) const { avcodec_parameters_free(&parameters); }
};

/// Where the last timed packet of the movie's pictures and sound ends, in
/// seconds from `startOffset`, read from the file's tail; NaN when it can't be
/// told (an input that can't seek, no timestamps). The read position is left
/// wherever the reading ended.
double measuredEnd(AVFormatContext *format)
{
	if (!format->pb || !(format->pb->seekable & AVIO_SEEKABLE_NORMAL) || (format->iformat->flags & AVFMT_NO_BYTE_SEEK))
		return NAN;
	int64_t size = avio_size(format->pb);
	if (size <= 0)
		return NAN;
	Packet packet = Packet::make();
	if (!packet)
		return NAN;
	// A megabyte of the tail, and more (up to 64) while no timestamp is found in it.
	for (int64_t tail = int64_t(1) << 20; tail <= int64_t(64) << 20; tail *= 4)
	{
		int64_t from = std::max<int64_t>(0, size - tail);
		if (av_seek_frame(format, -1, from, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_ANY) < 0)
			return NAN;
		double end = NAN;
		// Per stream, how far the last packet with both times was shown after it was decoded.
		std::vector<int64_t> delays;
		while (av_read_frame(format, zel::media::avPacket(packet)) >= 0)
		{
			const AVStream *stream = format->streams[packet.stream()];
			AVMediaType type = stream->codecpar->codec_type;
			// (Streams can be found on the way.)
			if (delays.size() < format->nb_streams)
				delays.resize(format->nb_streams, 0);
			int64_t &delay = delays[size_t(packet.stream())];
			// Packets muxed without a time are given their decoding time by the
			// parser; they show about as long after it as the last packet that had both.
			int64_t time = packet.pts();
			if (packet.pts() != AV_NOPTS_VALUE && packet.dts() != AV_NOPTS_VALUE)
				delay = std::max<int64_t>(0, packet.pts() - packet.dts());
			else if (packet.dts() != AV_NOPTS_VALUE)
				time = packet.dts() + delay;
			if ((type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO) && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) && time != AV_NOPTS_VALUE)
				end = std::fmax(end, (time + std::max<int64_t>(0, packet.duration())) * av_q2d(stream->time_base));
			packet.unref();
		}
		if (!std::isnan(end) || from == 0)
			return end - startOffset(format);
	}
	return NAN;
}

/// What probing a movie found out, so that its readers need not probe it again.
struct Probed
{
	std::vector<std::unique_ptr<AVCodecParameters, ParametersDeleter>> parameters;  ///< per stream
	std::vector<AVRational> timeBases;                                              ///< per stream
	double offset = 0;                                                              ///< the start time, seconds

	explicit Probed(AVFormatContext *format) : offset(startOffset(format))
	{
		for (unsigned i = 0; i < format->nb_streams; ++i)
		{
			parameters.emplace_back(avcodec_parameters_alloc());
			if (parameters.back() && avcodec_parameters_copy(parameters.back().get(), format->streams[i]->codecpar) < 0)
				parameters.back().reset();
			timeBases.push_back(format->streams[i]->time_base);
		}
	}

	/// Gives stream `index` of `format`, opened from the same movie and not
	/// probed, what probing found; false when the header read does not match
	/// (streams found only while reading, a file changed since), and the input
	/// must be probed after all.
	bool lendTo(AVFormatContext *format, int index) const
	{
		if ((format->ctx_flags & AVFMTCTX_NOHEADER) || format->nb_streams != parameters.size() || index < 0 || index >= int(format->nb_streams)
			|| !parameters[size_t(index)])
			return false;
		AVStream *stream = format->streams[index];
		const AVCodecParameters *known = parameters[size_t(index)].get();
		return stream->codecpar->codec_type == known->codec_type && stream->codecpar->codec_id == known->codec_id
			&& av_cmp_q(stream->time_base, timeBases[size_t(index)]) == 0 && avcodec_parameters_copy(stream->codecpar, known) >= 0;
	}
};

/// Seconds of sound decoded before a reading's start, for the decoder to be
/// in step by the start.
constexpr double soundPreroll = 0.5;

/// One output's demuxer and decoder for one stream, positioned at a time.
class Track
{
public:
	/// Opens `source` for stream `streamIndex`, decoding unless `stored`, and
	/// seeks to `start` (movie seconds). What `probed` knows of the movie
	/// spares reading into it before the first packet. `opened`, when open,
	/// is the movie's header opened and not read yet; the track takes it.
	bool open(zel::media::Demuxer opened, const zel::media::Source &source, const Probed &probed, int index, bool stored, double start,
			  std::string *error, int threads = 1)
	{
		demuxer = opened.isOpen() ? std::move(opened) : openHeader(source, error);
		format = avFormat(demuxer);
		if (!format)
			return false;
		bool known = probed.lendTo(format, index);
		if (!known && !probe(demuxer, source.url, error))
			return false;
		if (index >= int(format->nb_streams))
		{
			*error = "the movie's streams changed";
			return false;
		}
		streamIndex = index;
		for (unsigned i = 0; i < format->nb_streams; ++i)
			format->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
		stream = format->streams[index];
		offset = known ? probed.offset : startOffset(format);
		if (!stored)
		{
			zel::media::Decoder::Settings settings;
			settings.threadCount = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO ? threads : 1;
			if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
				settings.largestPicture = int64_t(std::min<uint64_t>(zel::media::largestPicture(), INT64_MAX));
			if (!codec.make(demuxer, unsigned(index)) || !codec.codecFound() || codec.configure(settings) < 0)
			{
				*error = std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id);
				return false;
			}
			int result = codec.open();
			if (result < 0)
			{
				*error = std::string("couldn't open the decoder of ") + avcodec_get_name(stream->codecpar->codec_id) + ": " + errorText(result);
				return false;
			}
			if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
			{
				aloneSettings = settings;
				aloneSettings.threadCount = 1;
				firstPictureStart = start;
				firstPicturePending = true;
				firstPicturePassable = start > 0;
			}
		}
		if (start > 0)
		{
			// Sound is decoded from a little before the start, and what comes
			// before it dropped: the first frames decoded after a seek are
			// damaged or faded in (a seek into an MPEG program stream lands
			// inside an audio frame; transform codecs lack the overlap of the
			// frame before).
			double from = start - (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? soundPreroll : 0);
			int64_t target = av_rescale_q(int64_t(std::llround((from + offset) * AV_TIME_BASE)), AV_TIME_BASE_Q, stream->time_base);
			// A file without an index (MPEG program and transport streams, DV)
			// is sought by reading timestamps or by the byte rate, and a seek
			// may land after its target: it is made again from further back.
			int64_t at = target, second = std::max<int64_t>(1, av_rescale_q(1, AVRational{1, 1}, stream->time_base));
			seekBefore(at);
			for (int64_t back = second; back <= 8 * second && landedAfter(start, at); back *= 2)
			{
				if (at <= firstTime())
				{
					// Even a seek to the first frame landed after it: from the file's first byte.
					landing = Packet();
					if (av_seek_frame(format, index, 0, AVSEEK_FLAG_BYTE) < 0)
						seekBefore(at);
					break;
				}
				seekBefore(at = target - back);
			}
		}
		return true;
	}

	double seconds(int64_t t) const
	{
		return t == AV_NOPTS_VALUE ? NAN : t * av_q2d(stream->time_base) - offset;
	}

	/// The next packet of the stream; 0 at the end, negative on failure.
	int nextPacket(Packet *packet)
	{
		if (landing)
		{
			*packet = std::move(landing);
			return 1;
		}
		Packet read = Packet::make();
		if (!read)
			return AVERROR(ENOMEM);
		for (;;)
		{
			int result = demuxer.read(read);
			if (result == AVERROR_EOF)
				return 0;
			if (result < 0)
				return result;
			if (read.stream() == streamIndex)
			{
				*packet = std::move(read);
				return 1;
			}
			read.unref();
		}
	}

	/// The next decoded frame; 0 at the end, negative on failure.
	int nextFrame(Frame *frame)
	{
		Frame decoded = Frame::make();
		if (!decoded)
			return AVERROR(ENOMEM);
		for (;;)
		{
			int result = codec.receive(decoded);
			if (result == 0)
			{
				*frame = std::move(decoded);
				return 1;
			}
			if (result == AVERROR_EOF)
				return 0;
			if (result != AVERROR(EAGAIN))
				return result;
			Packet packet;
			result = drained ? 0 : nextPacket(&packet);
			if (result < 0 && result != AVERROR_INVALIDDATA)
				return result;
			if (result <= 0)
			{
				drained = true;
				codec.send(nullptr);
				continue;
			}
			if (std::exchange(firstPicturePending, false) && decodesAlone(packet))
			{
				// Both decoders take the packet at once (each refers to its bytes, which neither changes).
				Frame first;
				bool made = false;
				{
					Beside alone([&] { made = decodeAlone(packet, &first); });
					codec.send(&packet);
				}
				if (made)
				{
					*frame = std::move(first);
					return 1;
				}
				continue;
			}
			passOverUnseen(packet);
			// A damaged packet is skipped: the decoder goes on with the next.
			codec.send(&packet);
		}
	}

	zel::media::Demuxer demuxer;
	AVFormatContext *format = nullptr;  ///< the demuxer's
	AVStream *stream = nullptr;
	zel::media::Decoder codec;
	int streamIndex = -1;
	double offset = 0;
	bool drained = false;

private:
	/// Whether `packet`, the first after the opening, is better decoded on a
	/// decoder of its own as well (decodeAlone): it is the picture showing at
	/// the start, and the track's decoder would hold it back. A decoder that
	/// reorders pictures gives the first only after as many more packets as
	/// it may reorder (two, in a B-frame movie, cost a clip change two more
	/// decodings before its first frame), and frame threads hold one more
	/// per thread.
	bool decodesAlone(const Packet &packet) const
	{
		const AVCodecContext *own = zel::media::avCodec(codec);
		bool holdsBack = own && (own->has_b_frames > 0 || ((own->active_thread_type & FF_THREAD_FRAME) && own->thread_count > 1));
		if (!holdsBack || !packet.isKey() || packet.pts() == AV_NOPTS_VALUE || packet.duration() <= 0)
			return false;
		double time = seconds(packet.pts()), duration = double(packet.duration()) * av_q2d(stream->time_base);
		return time <= firstPictureStart + rangeTolerance && time + duration > firstPictureStart + rangeTolerance;
	}

	/// `packet` decoded by a decoder of its own, which gives it out at once;
	/// false, with nothing given out, when that decoder fails. The track's
	/// decoder is given the packet meanwhile (see nextFrame): it gives the
	/// same picture again later, at the start's time, which the reader drops
	/// as it drops any picture showing nowhere.
	bool decodeAlone(const Packet &packet, Frame *frame)
	{
		zel::media::Decoder alone;
		if (!alone.make(demuxer, unsigned(streamIndex)) || !alone.codecFound() || alone.configure(aloneSettings) < 0 || alone.open() < 0)
			return false;
		Frame picture = Frame::make();
		if (!picture || alone.send(&packet) < 0 || alone.send(nullptr) < 0 || alone.receive(picture) != 0)
			return false;
		*frame = std::move(picture);
		firstPicturesAlone.fetch_add(1, std::memory_order_relaxed);
		return true;
	}

	/// Before a video track's decoder is given `packet`: lets it pass over
	/// the packet's picture when no other picture refers to it and it would
	/// show nowhere. A reading from inside a movie decodes from the key frame
	/// before its start; of the pictures before the start only the latest
	/// one, which the reader keeps until it sees which picture shows at the
	/// start, may still be shown, so a picture can be passed over once it ends
	/// before the start and a picture decoded before it follows it there.
	/// (In a B-frame movie the pictures that nothing refers to come after the
	/// later one they are predicted from, so most of them are passed over.)
	/// Which pictures nothing refers to is the decoder's to know: the packets
	/// it is asked to pass over and decodes anyway are not counted as decoded
	/// here.
	void passOverUnseen(const Packet &packet)
	{
		AVCodecContext *own = zel::media::avCodec(codec);
		if (!firstPicturePassable || !own)
			return;
		double time = packet.pts() == AV_NOPTS_VALUE ? NAN : seconds(packet.pts());
		double end = packet.duration() > 0 ? time + double(packet.duration()) * av_q2d(stream->time_base) : NAN;
		if (!(time < firstPictureStart + rangeTolerance))
		{
			// Past the start every picture is decoded.
			firstPicturePassable = false;
			own->skip_frame = AVDISCARD_DEFAULT;
			return;
		}
		bool passable = end <= firstPictureStart - rangeTolerance && latestDecoded > time;
		own->skip_frame = passable ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
		if (!passable && !(time <= latestDecoded))
			latestDecoded = time;
	}

	/// Seeks to the key frame at or before `target` (stream time), or to the
	/// start when there is none; what was read after the last seek is dropped.
	void seekBefore(int64_t target)
	{
		landing = Packet();
		if (demuxer.seekBackTo(streamIndex, std::max(target, firstTime())) < 0)
			demuxer.seekBackTo(streamIndex, firstTime());
	}

	/// The stream's first time, in its time base.
	int64_t firstTime() const { return stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time; }

	/// Whether the first key frame with a time after the seek to `at` starts
	/// after `second` (movie seconds), or none comes. When not, the reading
	/// goes on from where that seek landed: the packet read is kept for
	/// nextPacket, or the seek is made again if others went before it.
	bool landedAfter(double second, int64_t at)
	{
		bool passed = false;
		for (int guard = 0; guard < 256; ++guard)
		{
			Packet read;
			if (nextPacket(&read) <= 0)
				return true;
			int64_t time = read.pts() != AV_NOPTS_VALUE ? read.pts() : read.dts();
			if (!read.isKey() || time == AV_NOPTS_VALUE)
			{
				passed = true;
				continue;
			}
			if (seconds(time) > second + 1e-4)
				return true;
			if (passed)
				seekBefore(at);
			else
				landing = std::move(read);
			return false;
		}
		// No time to tell by.
		seekBefore(at);
		return false;
	}

	/// The packet read to see where a seek landed, given out first.
	Packet landing;
	/// A video track's first packet after the opening is still to come (decodesAlone).
	bool firstPicturePending = false;
	double firstPictureStart = 0;
	/// Pictures before the start may still be passed over (passOverUnseen),
	/// and the latest time of those decoded.
	bool firstPicturePassable = false;
	double latestDecoded = -INFINITY;
	zel::media::Decoder::Settings aloneSettings;
};

class LinuxAsset;

class LinuxReader : public ZelMovieReaderInternal
{
public:
	/// A negative `duration` reads to the movie's end (its duration, when
	/// known). Where that duration is an estimate (`estimated`), a reading to
	/// it (or beyond) goes on to the input's end: the estimate may fall short
	/// of the last frames.
	LinuxReader(ZelMovieAssetInternal *asset, double s, double duration, double movieDuration, bool estimated)
		: ZelMovieReaderInternal(asset), start(s), end(endOf(s, duration, movieDuration, estimated)), movieEnd(movieDuration > 0 ? movieDuration : INFINITY)
	{
	}

	/// `forVideo`, `forAudio`: the movie's header opened and not read yet, for
	/// each track (or not open, to open it here); taken in any case.
	/// `videoThreads`: the video decoder's frame threads.
	bool open(zel::media::Demuxer forVideo, zel::media::Demuxer forAudio, const zel::media::Source &source, const Probed &probed, int videoIndex,
			  bool storedVideo, int audioIndex, int videoThreads, std::string *error)
	{
		stored = storedVideo;
		if (audioIndex < 0)
		{
			audioEnded = true;
			return video.open(std::move(forVideo), source, probed, videoIndex, stored, start, error, videoThreads);
		}
		// The two demuxers open, and seek, side by side.
		std::string audioError;
		bool audioOpened = false;
		Beside opening([&] { audioOpened = audio.open(std::move(forAudio), source, probed, audioIndex, false, start, &audioError); });
		bool videoOpened = video.open(std::move(forVideo), source, probed, videoIndex, stored, start, error, videoThreads);
		opening.wait();
		if (!videoOpened)
			return false;
		if (!audioOpened)
		{
			*error = audioError;
			return false;
		}
		return openResampler(error);
	}

	bool nextVideo(ZelMovieVideoSample *sample) override
	{
		while (ready.empty() && !videoDone)
			if (!readVideo())
				return false;
		if (ready.empty() && failAhead())
			return false;
		if (ready.empty())
		{
			outputEnded(true);
			return false;
		}
		Item item = std::move(ready.front());
		ready.pop_front();
		*sample = ZelMovieVideoSample();
		sample->time = item.time;
		sample->duration = item.duration;
		sample->width = video.stream->codecpar->width;
		sample->height = video.stream->codecpar->height;
		if (stored)
		{
			sample->stored.assign(item.packet.data(), item.packet.data() + item.packet.size());
			return true;
		}
		return convert(item.frame, sample);
	}

	bool peekVideo(size_t ahead, double *time) override
	{
		while (ready.size() <= ahead && !videoDone)
			if (!readVideo())
				return false;
		if (ready.size() <= ahead)
		{
			failAhead();
			return false;
		}
		*time = ready[ahead].time;
		return true;
	}

	bool decodeAhead(double seconds) override
	{
		using Clock = std::chrono::steady_clock;
		if (stored || videoDone)
			return false;
		if (!fillingAhead)
		{
			if (ready.size() > refillBelow)
				return false;
			fillingAhead = true;
		}
		if (ready.size() >= framesAhead() || seconds < decodeSeconds)
		{
			fillingAhead = ready.size() < framesAhead();
			return false;
		}
		Clock::time_point before = Clock::now();
		readingAhead = true;
		bool read = readVideo();
		readingAhead = false;
		// The estimate follows a slower decoding at once and a faster one slowly.
		double took = std::chrono::duration<double>(Clock::now() - before).count();
		decodeSeconds = took > decodeSeconds ? took : decodeSeconds * 0.875 + took * 0.125;
		if (!read || videoDone)
		{
			fillingAhead = false;
			return false;
		}
		fillingAhead = ready.size() < framesAhead();
		return fillingAhead;
	}

	void dropPeekedVideo(void) override { ready.pop_front(); }

	bool nextAudio(ZelMovieAudioSample *sample) override
	{
		for (;;)
		{
			if (audioDone)
			{
				outputEnded(false);
				return false;
			}
			Frame frame;
			int result = audio.nextFrame(&frame);
			if (result < 0)
			{
				fail("couldn't decode the audio: " + errorText(result));
				return false;
			}
			if (result && !takesSound(frame))
				continue;
			int capacity = resampler.outputCapacity(result ? frame.sampleCount() : 0);
			if (capacity <= 0)
			{
				if (!result)
					audioDone = true;
				continue;
			}
			uint32_t channels = outputChannels;
			std::vector<float> samples(size_t(capacity) * channels);
			uint8_t *out[1] = {reinterpret_cast<uint8_t *>(samples.data())};
			int made = resampler.convert(out, capacity, result ? &frame : nullptr);
			if (!result)
				audioDone = true;
			if (made < 0)
			{
				fail("couldn't convert the audio: " + errorText(made));
				return false;
			}
			if (result)
			{
				double time = audio.seconds(frame.bestEffortTimestamp());
				if (!std::isnan(time) && !haveAudioTime)
					nextAudioTime = time;
				haveAudioTime = haveAudioTime || !std::isnan(time);
			}
			samples.resize(size_t(made) * channels);
			double time = nextAudioTime;
			nextAudioTime += made / double(outputRate);
			// Trim to the range.
			if (time + made / double(outputRate) <= start + rangeTolerance)
				continue;
			if (time < start)
			{
				size_t drop = std::min(size_t(made), size_t(std::llround((start - time) * outputRate)));
				samples.erase(samples.begin(), samples.begin() + long(drop * channels));
				time = start;
			}
			if (time >= end - rangeTolerance)
			{
				audioDone = true;
				continue;
			}
			double last = time + samples.size() / channels / double(outputRate);
			if (last > end)
				samples.resize(size_t(std::llround((end - time) * outputRate)) * channels);
			if (samples.empty())
				continue;
			sample->time = time;
			sample->channelCount = channels;
			sample->samples = std::move(samples);
			return true;
		}
	}

private:
	struct Item
	{
		double time = 0, duration = NAN;
		Frame frame;
		Packet packet;
	};

	/// Reads one frame or packet into `held` or `ready`; false on failure.
	bool readVideo()
	{
		Item item;
		int result;
		if (stored)
		{
			result = video.nextPacket(&item.packet);
			if (result > 0)
			{
				item.time = video.seconds(item.packet.pts());
				item.duration = item.packet.duration() > 0 ? item.packet.duration() * av_q2d(video.stream->time_base) : NAN;
			}
		}
		else
		{
			result = video.nextFrame(&item.frame);
			if (result > 0)
			{
				item.time = video.seconds(item.frame.bestEffortTimestamp());
				item.duration = item.frame.packetDuration() > 0 ? item.frame.packetDuration() * av_q2d(video.stream->time_base) : NAN;
			}
		}
		if (result < 0)
		{
			// Met ahead of need, the failure waits for the frames decoded before it.
			std::string text = "couldn't read the video: " + errorText(result);
			if (readingAhead)
			{
				failedAhead = text;
				videoDone = true;
			}
			else
				fail(text);
			return false;
		}
		// A frame without a time (the last one out of a decoder that shows a
		// frame late, its packet muxed without one) follows the one before.
		if (result > 0 && std::isnan(item.time))
			item.time = lastTime + (std::isnan(lastDuration) ? 0 : lastDuration);
		if (result == 0 || item.time >= end - rangeTolerance)
		{
			videoDone = true;
			// The last frame before the start shows there only while it lasts (past the end, nothing shows).
			double heldEnd = !held ? 0 : result > 0 ? item.time : std::isnan(held->duration) ? movieEnd : held->time + held->duration;
			if (held && heldEnd > start + rangeTolerance)
				ready.push_back(std::move(*held));
			held.reset();
			return true;
		}
		lastTime = item.time;
		lastDuration = item.duration;
		// A frame that starts at or before the range's start may be the one
		// showing there: the latest such is kept until a later frame shows it
		// is. One that lasts past the start is that frame: it is given out at
		// once, without decoding the next (a clip's first frame comes a
		// decoding sooner).
		if (item.time <= start + rangeTolerance)
		{
			// (A frame out of order after it, at or before the start too, shows nowhere.)
			if (startGiven)
				return true;
			if (!(item.duration > 0) || item.time + item.duration <= start + rangeTolerance)
			{
				held = std::make_unique<Item>(std::move(item));
				return true;
			}
			held.reset();
			startGiven = true;
		}
		if (held)
			ready.push_back(std::move(*held));
		held.reset();
		ready.push_back(std::move(item));
		return true;
	}

	/// Reports the failure met while decoding ahead, once the frames before it are out; whether there was one.
	bool failAhead()
	{
		if (failedAhead.empty())
			return false;
		fail(std::exchange(failedAhead, std::string()));
		return true;
	}

	/// How many decoded frames decoding ahead keeps: eight, or as many as fit
	/// in 24 MiB of pictures (two at 2160p), and at least one.
	size_t framesAhead() const
	{
		constexpr size_t most = 8, budget = size_t(24) << 20;
		const AVCodecParameters *parameters = video.stream ? video.stream->codecpar : nullptr;
		if (!parameters || parameters->width <= 0 || parameters->height <= 0)
			return 1;
		int bytes = av_image_get_buffer_size(AVPixelFormat(parameters->format), parameters->width, parameters->height, 1);
		size_t picture = bytes > 0 ? size_t(bytes) : size_t(parameters->width) * size_t(parameters->height) * 4;
		return std::clamp<size_t>(budget / picture, 1, most);
	}

	bool convert(const Frame &frame, ZelMovieVideoSample *sample)
	{
		auto rows = zel::media::PictureRows::make(frame, zel::media::PictureRows::Order::Bgra);
		if (!rows)
		{
			fail("couldn't convert the pictures to BGRA");
			return false;
		}
		sample->width = int32_t(rows->width());
		sample->height = int32_t(rows->height());
		sample->picture = std::move(rows);
		return true;
	}

	bool openResampler(std::string *error)
	{
		if (audio.codec.channelCount() <= 0)
		{
			*error = "the audio has no channels";
			return false;
		}
		// The sound comes out in the default order for its channel count, which the output
		// mixer relies on when it folds more channels than a device has.
		outputChannels = uint32_t(audio.codec.channelCount());
		if (resampler.setUp(audio.codec, int(outputChannels), outputRate, zel::media::Resampler::Samples::InterleavedFloat).result < 0)
		{
			*error = "couldn't resample the audio";
			return false;
		}
		return true;
	}

	/// Whether `frame`'s sound can be converted: a stream whose channels, rate
	/// or sample format change on the way (a damaged one's) gets a resampler
	/// for the new form, still to the channels it opened with. Sound that can't
	/// be converted is skipped, with one log line for the reader.
	bool takesSound(const Frame &frame)
	{
		if (resampler.takes(frame))
			return true;
		if (frame.sampleRate() > 0 && frame.channelCount() > 0
			&& resampler.setUp(frame, int(outputChannels), outputRate, zel::media::Resampler::Samples::InterleavedFloat).result >= 0)
			return true;
		if (!soundSkipped)
			ZEL_LOG("A movie's sound changed to %d channels at %d Hz, which can't be converted: skipped.", frame.channelCount(), frame.sampleRate());
		soundSkipped = true;
		return false;
	}

	static double endOf(double start, double duration, double movieDuration, bool estimated)
	{
		bool toTheEnd = duration < 0 || (estimated && start + duration >= movieDuration - rangeTolerance);
		return !toTheEnd ? start + duration : movieDuration > 0 && !estimated ? movieDuration : INFINITY;
	}

	const double start, end, movieEnd;
	bool stored = false;
	Track video, audio;
	std::unique_ptr<Item> held;
	bool startGiven = false; ///< The frame showing at the start was given out before the one after it was read.
	std::deque<Item> ready;
	/// Decoding ahead starts once no more than this many frames are left decoded.
	static constexpr size_t refillBelow = 2;
	bool fillingAhead = false, readingAhead = false;
	/// What one decoding took lately, in seconds (a first guess until one is timed).
	double decodeSeconds = 0.004;
	std::string failedAhead;
	bool videoDone = false, audioDone = false;
	double lastTime = 0, lastDuration = NAN;
	zel::media::Resampler resampler;
	uint32_t outputChannels = 0;
	bool soundSkipped = false;
	bool haveAudioTime = false;
	double nextAudioTime = 0;
};

class LinuxAsset : public ZelMovieAssetInternal
{
public:
	~LinuxAsset() override
	{
		std::lock_guard<std::mutex> guard(sparesMutex);
		closeSpares();
	}

	/// `toRead`: the headers of a reader's two demuxers are read at the same
	/// time, for the load's check and then the first reader.
	bool open(const zel::media::Source &movie, std::string *error, bool toRead)
	{
		source = movie;
		zel::media::Demuxer early[2], input;
		{
			std::string ignored[2];
			std::optional<Beside> first, second;
			if (toRead)
			{
				first.emplace([&] { early[0] = openHeader(source, &ignored[0]); });
				second.emplace([&] { early[1] = openHeader(source, &ignored[1]); });
			}
			input = openInput(source, error);
		}
		{
			std::lock_guard<std::mutex> guard(sparesMutex);
			for (zel::media::Demuxer &header : early)
				if (header.isOpen())
					spares.push_back(std::move(header));
			readForCheck = input.isOpen() && !spares.empty();
		}
		AVFormatContext *format = avFormat(input);
		if (!format)
			return false;
		for (int index : streamsOfType(format, AVMEDIA_TYPE_VIDEO))
		{
			AVStream *stream = format->streams[index];
			AVCodecParameters *parameters = stream->codecpar;
			ZelMovieVideoTrackInfo track;
			track.codecSubType = subTypeOf(parameters);
			const AVCodecDescriptor *codec = avcodec_descriptor_get(parameters->codec_id);
			track.formatName = codec && codec->long_name ? codec->long_name : avcodec_get_name(parameters->codec_id);
			track.bitsPerComponent = parameters->bits_per_raw_sample;
			const AVPixFmtDescriptor *pixels = av_pix_fmt_desc_get(AVPixelFormat(parameters->format));
			track.hasAlpha = (pixels && (pixels->flags & AV_PIX_FMT_FLAG_ALPHA)) || track.codecSubType == ZelMovieFourCc('H', 'a', 'p', '5')
				|| track.codecSubType == ZelMovieFourCc('H', 'a', 'p', 'M');
			track.width = parameters->width;
			track.height = parameters->height;
			// FFmpeg's guess, not the average alone: an AVI at a millisecond
			// time base without frame durations averages one frame per tick.
			AVRational rate = av_guess_frame_rate(format, stream, nullptr);
			if (rate.num <= 0 || rate.den <= 0)
				rate = stream->avg_frame_rate;
			track.nominalFrameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
			info.videoTracks.push_back(track);
			videoStreams.push_back(index);
		}
		for (int index : streamsOfType(format, AVMEDIA_TYPE_AUDIO))
		{
			AVCodecParameters *parameters = format->streams[index]->codecpar;
			info.audioTracks.push_back({uint32_t(std::max(0, parameters->ch_layout.nb_channels)), avcodec_find_decoder(parameters->codec_id) != nullptr});
			audioStreams.push_back(index);
		}
		double longest = 0;
		for (unsigned i = 0; i < format->nb_streams; ++i)
			if (format->streams[i]->duration != AV_NOPTS_VALUE)
				longest = std::max(longest, format->streams[i]->duration * av_q2d(format->streams[i]->time_base));
		info.duration = format->duration != AV_NOPTS_VALUE && format->duration > 0 ? format->duration / double(AV_TIME_BASE) : longest;
		// A Matroska segment's duration counts from its time 0, not from its
		// first frame (a remuxed recording keeps its start time).
		double start = startOffset(format);
		if (std::string_view(format->iformat->name).starts_with("matroska") && start > 0 && info.duration > start)
			info.duration -= start;
		durationEstimated = format->duration_estimation_method != AVFMT_DURATION_FROM_STREAM;
		if (durationEstimated)
		{
			// FFmpeg estimated it, from the timestamps it found near the end
			// (which, in an MPEG program stream, some of the last frames lack)
			// or from the bit rate: the end is read off the last packets
			// (within a frame where frames are reordered). A time far beyond
			// the estimate is taken for a jump in the timestamps, not believed.
			double end = measuredEnd(format);
			if (end > info.duration && end - info.duration < std::max(10.0, info.duration / 2))
				info.duration = end;
		}
		storedVideo = !videoStreams.empty() && isStoredHap(format->streams[videoStreams[0]]->codecpar);
		probed = std::make_unique<Probed>(format);
		input = zel::media::Demuxer();
		if (audioStreams.empty())
		{
			// One demuxer reads a movie without sound.
			std::lock_guard<std::mutex> guard(sparesMutex);
			while (spares.size() > 1)
				spares.pop_back();
		}
		return true;
	}

	/// The movie was probed when it opened: reading its header again tells
	/// whether it is still there and still a movie. The header read is kept
	/// for the next reader, whose demuxers would otherwise read it again:
	/// read twice side by side where the movie has sound, one for each of a
	/// reader's two demuxers.
	bool check(std::string *error) override
	{
		{
			// Opened to read: the headers read with the asset are this check's reading.
			std::lock_guard<std::mutex> guard(sparesMutex);
			if (std::exchange(readForCheck, false) && !spares.empty())
				return true;
		}
		zel::media::Demuxer format, second;
		{
			std::string secondError;
			std::optional<Beside> opening;
			if (!audioStreams.empty())
				opening.emplace([&] { second = openHeader(source, &secondError); });
			format = openHeader(source, error);
		}
		if (!format.isOpen())
			return false;
		std::lock_guard<std::mutex> guard(sparesMutex);
		closeSpares();
		spares.push_back(std::move(format));
		if (second.isOpen())
			spares.push_back(std::move(second));
		return true;
	}

	ZelMovieReader makeReader(double start, double duration, int audioTrack, double rate, std::string *error) override
	{
		auto *reader = new LinuxReader(this, start, duration, info.duration, durationEstimated);
		zel::media::Demuxer forVideo = takeSpare(), forAudio = audioTrack < 0 ? zel::media::Demuxer() : takeSpare();
		int threads = zel::media::decodingThreads(info.videoTracks[0], rate);
		if (!reader->open(std::move(forVideo), std::move(forAudio), source, *probed, videoStreams[0], storedVideo,
						  audioTrack < 0 ? -1 : audioStreams[size_t(audioTrack)], threads, error))
		{
			delete reader;
			return nullptr;
		}
		if (!storedVideo)
			reader->decodingThreads = threads;
		return reader;
	}

private:
	zel::media::Source source;
	std::vector<int> videoStreams, audioStreams;
	bool storedVideo = false;
	/// Whether FFmpeg estimated the duration rather than read it.
	bool durationEstimated = false;
	std::unique_ptr<Probed> probed;

	zel::media::Demuxer takeSpare(void)
	{
		std::lock_guard<std::mutex> guard(sparesMutex);
		if (spares.empty())
			return zel::media::Demuxer();
		zel::media::Demuxer format = std::move(spares.back());
		spares.pop_back();
		return format;
	}

	/// With `sparesMutex` held.
	void closeSpares(void)
	{
		spares.clear();
	}

	std::mutex sparesMutex;
	/// Headers the load's check (or an open to read) opened, not read yet.
	std::vector<zel::media::Demuxer> spares;
	/// Opened to read, not checked yet: the spares were read with the asset.
	bool readForCheck = false;
};

}

ZelMovieAsset zel::media::openLinuxAsset(const Source &source, std::string *error, bool toRead)
{
	auto *asset = new LinuxAsset;
	if (!asset->open(source, error, toRead))
	{
		asset->release();
		return nullptr;
	}
	return asset;
}

uint64_t zel::media::firstPicturesDecodedAlone()
{
	return firstPicturesAlone.load(std::memory_order_relaxed);
}
