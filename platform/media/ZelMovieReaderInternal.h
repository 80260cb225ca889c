#pragma once
// Private to platform/media: the asset and reader records both back ends derive from.

#include "ZelMedia.h"
#include "ZelMovieReader.h"

#include <atomic>
#include <mutex>

struct ZelMovieAssetInternal
{
	virtual ~ZelMovieAssetInternal() = default;
	/// Whether the movie can still be read (the load's check), with why not.
	virtual bool check(std::string *error) = 0;
	virtual ZelMovieReader makeReader(double start, double duration, int audioTrack, double rate, std::string *error) = 0;

	void retain(void) { references.fetch_add(1); }
	void release(void)
	{
		if (references.fetch_sub(1) == 1)
			delete this;
	}

	ZelMovieAssetInfo info;
	std::atomic<bool> loadCancelled{false};

private:
	std::atomic<int> references{1};
};

namespace zel::media {
/// The most frame threads a reader's video decoder is given.
constexpr int maximumDecodingThreads = 8;
/// The frame threads a video decoder of `track` needs to keep up with reading at `rate`.
int decodingThreads(const ZelMovieVideoTrackInfo &track, double rate);
/// How many readers' first pictures were decoded on a decoder of their own,
/// sooner than their track's decoder would give them (the Linux back end's;
/// a count over the process, for tests). Any thread.
uint64_t firstPicturesDecodedAlone();
}

struct ZelMovieReaderInternal
{
	explicit ZelMovieReaderInternal(ZelMovieAssetInternal *a) : asset(a) { asset->retain(); }
	virtual ~ZelMovieReaderInternal() { asset->release(); }
	/// The next sample, or false at the end (set `videoEnded`/`audioEnded`) or on failure (call fail()).
	virtual bool nextVideo(ZelMovieVideoSample *sample) = 0;
	virtual bool nextAudio(ZelMovieAudioSample *sample) = 0;
	/// The time of the video sample `ahead` places past the next, not converted; false when unknown.
	virtual bool peekVideo(size_t ahead, double *time)
	{
		(void)ahead;
		(void)time;
		return false;
	}
	/// Drops the next video sample unconverted; called only after peekVideo found it.
	virtual void dropPeekedVideo(void) {}
	/// Decodes one more video sample ahead of need, when one is wanted and is
	/// likely done within `seconds` (see zel::media::decodeAhead); whether
	/// it did and more are wanted.
	virtual bool decodeAhead(double seconds)
	{
		(void)seconds;
		return false;
	}

	/// The video decoder's frame threads (the most there are where nothing is decoded).
	int decodingThreads = zel::media::maximumDecodingThreads;

	void fail(const std::string &text)
	{
		std::lock_guard<std::mutex> lock(mutex);
		if (status == ZelMovieReaderStatus_Reading)
		{
			status = ZelMovieReaderStatus_Failed;
			error = text;
		}
	}
	/// The reader completes when each of its outputs has ended.
	void outputEnded(bool video)
	{
		std::lock_guard<std::mutex> lock(mutex);
		(video ? videoEnded : audioEnded) = true;
		if (videoEnded && audioEnded && status == ZelMovieReaderStatus_Reading)
			status = ZelMovieReaderStatus_Completed;
	}

	ZelMovieAssetInternal *const asset;
	std::mutex mutex;
	ZelMovieReaderStatus status = ZelMovieReaderStatus_Reading;
	std::string error;
	bool videoEnded = false, audioEnded = false;
};

namespace zel::media {
/// `toRead`: see ZelMovieAsset_openToRead.
ZelMovieAsset openLinuxAsset(const Source &source, std::string *error, bool toRead);
ZelMovieAsset openNullAsset(const ZelMovieNullMovie &movie);
/// Frames ending this close to a range's start, or starting this close to its end, count as outside it.
constexpr double rangeTolerance = 1e-4;
}
