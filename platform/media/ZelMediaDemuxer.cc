// Demuxers: a movie opened by URL or path through the libraries' own
// input, or from bytes in memory through an input of ours that reads and
// seeks in them and lets nothing else be opened.

#include "ZelMediaInternal.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace zel::media
{

namespace
{
/// The read buffer of an input from memory.
constexpr int memoryBufferBytes = 32 * 1024;

/// Bytes in memory read as a file.
struct MemoryFile
{
	std::shared_ptr<const std::vector<uint8_t>> bytes;
	int64_t position = 0;

	int64_t size() const { return bytes ? static_cast<int64_t>(bytes->size()) : 0; }
};

int readMemory(void *opaque, uint8_t *buffer, int wanted)
{
	auto *file = static_cast<MemoryFile *>(opaque);
	if (wanted <= 0)
		return 0;
	if (file->position >= file->size())
		return AVERROR_EOF;
	auto count = static_cast<int>(std::min<int64_t>(wanted, file->size() - file->position));
	memcpy(buffer, file->bytes->data() + file->position, static_cast<size_t>(count));
	file->position += count;
	return count;
}

int64_t seekMemory(void *opaque, int64_t offset, int whence)
{
	auto *file = static_cast<MemoryFile *>(opaque);
	whence &= ~AVSEEK_FORCE;
	if (whence == AVSEEK_SIZE)
		return file->size();
	int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : whence == SEEK_END ? file->size() : -1;
	if (base < 0 || (offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
		return AVERROR(EINVAL);
	// Past the end is allowed: reading there gives the end.
	file->position = base + offset;
	return file->position;
}

/// The opening of anything more (the files of a playlist, a list or a
/// reference) from a movie in memory: refused.
int refuseOpening(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
	return AVERROR(EPERM);
}

AVDictionary *dictionaryOf(const Demuxer::Options &options)
{
	AVDictionary *dictionary = nullptr;
	for (const auto &[key, value] : options)
		av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
	return dictionary;
}
}

struct Demuxer::Input
{
	AVFormatContext *format = nullptr;
	AVIOContext *io = nullptr;
	MemoryFile memory;

	Input() = default;
	Input(const Input &) = delete;
	Input &operator=(const Input &) = delete;
	~Input() { close(); }

	void close()
	{
		if (format)
			avformat_close_input(&format);
		// An input of our own is ours to free (its buffer may have been replaced on the way).
		if (io)
		{
			av_freep(&io->buffer);
			avio_context_free(&io);
		}
		memory = MemoryFile();
	}

	int openUrl(const std::string &url, AVDictionary **options)
	{
		return avformat_open_input(&format, url.c_str(), nullptr, options);
	}

	int openBytes(const Source &source, AVDictionary **options)
	{
		memory.bytes = source.bytes;
		memory.position = 0;
		auto *buffer = static_cast<unsigned char *>(av_malloc(memoryBufferBytes));
		io = buffer ? avio_alloc_context(buffer, memoryBufferBytes, 0, &memory, readMemory, nullptr, seekMemory) : nullptr;
		format = io ? avformat_alloc_context() : nullptr;
		if (!format)
		{
			if (!io)
				av_free(buffer);
			return AVERROR(ENOMEM);
		}
		format->pb = io;
		format->io_open = refuseOpening;
		// Demuxers that open what the movie names with contexts of their own
		// inherit the protocols allowed: none.
		av_dict_set(options, "protocol_whitelist", "", 0);
		return avformat_open_input(&format, source.url.c_str(), nullptr, options);
	}
};

AVFormatContext *Access::of(const Demuxer &demuxer)
{
	return demuxer.input ? demuxer.input->format : nullptr;
}

Demuxer::Demuxer() = default;
Demuxer::~Demuxer() = default;
Demuxer::Demuxer(Demuxer &&other) noexcept = default;
Demuxer &Demuxer::operator=(Demuxer &&other) noexcept = default;

int Demuxer::open(const Source &source, const Options &options)
{
	// The memory input's record must not move while the libraries hold it.
	input = std::make_unique<Input>();
	AVDictionary *dictionary = dictionaryOf(options);
	int result = source.bytes ? input->openBytes(source, &dictionary) : input->openUrl(source.url, &dictionary);
	av_dict_free(&dictionary);
	if (result < 0 || !input->format)
	{
		input.reset();
		return result < 0 ? result : AVERROR(ENOMEM);
	}
	return result;
}

bool Demuxer::isOpen() const
{
	return avFormat(*this) != nullptr;
}

int Demuxer::findStreamInfo()
{
	return avformat_find_stream_info(avFormat(*this), nullptr);
}

unsigned Demuxer::streamCount() const
{
	return isOpen() ? avFormat(*this)->nb_streams : 0;
}

MediaType Demuxer::streamType(unsigned stream) const
{
	switch (avFormat(*this)->streams[stream]->codecpar->codec_type)
	{
		case AVMEDIA_TYPE_VIDEO:
			return MediaType::Video;
		case AVMEDIA_TYPE_AUDIO:
			return MediaType::Audio;
		default:
			return MediaType::Other;
	}
}

Rational Demuxer::timeBase(unsigned stream) const
{
	return fromAv(avFormat(*this)->streams[stream]->time_base);
}

int64_t Demuxer::streamDuration(unsigned stream) const
{
	return avFormat(*this)->streams[stream]->duration;
}

int Demuxer::width(unsigned stream) const
{
	return avFormat(*this)->streams[stream]->codecpar->width;
}

int Demuxer::height(unsigned stream) const
{
	return avFormat(*this)->streams[stream]->codecpar->height;
}

Rational Demuxer::guessedFrameRate(unsigned stream) const
{
	AVFormatContext *format = avFormat(*this);
	return fromAv(av_guess_frame_rate(format, format->streams[stream], nullptr));
}

int64_t Demuxer::duration() const
{
	return avFormat(*this)->duration;
}

bool Demuxer::readsNoFile() const
{
	const AVFormatContext *format = avFormat(*this);
	return format->iformat && (format->iformat->flags & AVFMT_NOFILE);
}

Demuxer::Description Demuxer::describe() const
{
	const AVFormatContext *format = avFormat(*this);
	Description description;
	description.contextFlags = format->ctx_flags;
	if (const AVInputFormat *kind = format->iformat)
	{
		description.hasFormat = true;
		description.name = kind->name ? kind->name : "";
		description.longName = kind->long_name ? kind->long_name : "";
		description.formatFlags = kind->flags;
		description.rawCodec = kind->raw_codec_id;
	}
	return description;
}

int Demuxer::read(Packet &packet)
{
	return av_read_frame(avFormat(*this), avPacket(packet));
}

int Demuxer::seekBackTo(int stream, int64_t time)
{
	return av_seek_frame(avFormat(*this), stream, time, AVSEEK_FLAG_BACKWARD);
}

}
