/*
 * Checks the arguments of the movie-reading calls and hands the work to the asset or reader behind
 * them. An asset is opened first, from a URL or from bytes, by the backend chosen at that moment;
 * a reader made from it then gives video and audio samples while its status is Reading. Status and
 * error are guarded by the reader's mutex, while the chosen backend, the null movie and the
 * largest picture size are shared by the whole process. Assets are reference counted; a reader is
 * deleted when released.
 */
#include "ZelMovieReaderInternal.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

namespace {
std::atomic<ZelMovieReaderBackend> chosenBackend{ZelMovieReaderBackend_Linux};
std::mutex nullMovieMutex;
ZelMovieNullMovie nullMovie;
// 2^25 is 33,554,432 pixels, so 7680x4320 (33,177,600) still fits.
std::atomic<uint64_t> largestPixels{uint64_t(1) << 25};

// Locks just for the read, so the status may change right after. The mutex is not recursive: never
// call this while holding it.
ZelMovieReaderStatus statusOf(ZelMovieReader reader)
{
	std::lock_guard<std::mutex> lock(reader->mutex);
	return reader->status;
}
}

void ZelMovieReader_setBackend(ZelMovieReaderBackend backend)
{
	chosenBackend = backend;
}

void ZelMovieReader_setNullMovie(const ZelMovieNullMovie &movie)
{
	std::lock_guard<std::mutex> lock(nullMovieMutex);
	nullMovie = movie;
}

namespace {
ZelMovieAsset openAsset(const zel::media::Source &source, std::string *error, bool toRead)
{
	std::string ignored;
	if (!error)
		error = &ignored;
	if (source.url.empty() && !source.bytes)
	{
		*error = "no URL";
		return nullptr;
	}
	if (chosenBackend == ZelMovieReaderBackend_Null)
	{
		// Held while the asset is made, so setNullMovie() can't change the movie as it is read.
		std::lock_guard<std::mutex> lock(nullMovieMutex);
		return zel::media::openNullAsset(nullMovie);
	}
	return zel::media::openLinuxAsset(source, error, toRead);
}
}

ZelMovieAsset ZelMovieAsset_open(const char *url, std::string *error)
{
	return openAsset(zel::media::Source{url ? url : "", nullptr}, error, false);
}

ZelMovieAsset ZelMovieAsset_openToRead(const char *url, std::string *error)
{
	return openAsset(zel::media::Source{url ? url : "", nullptr}, error, true);
}

ZelMovieAsset ZelMovieAsset_openBytes(std::shared_ptr<const std::vector<uint8_t>> bytes, const char *name, std::string *error)
{
	// Null bytes become an empty movie: a source without bytes counts as a URL, and the name would
	// be opened instead.
	if (!bytes)
		bytes = std::make_shared<const std::vector<uint8_t>>();
	return openAsset(zel::media::Source{name ? name : "", std::move(bytes)}, error, false);
}

const ZelMovieAssetInfo &ZelMovieAsset_getInfo(ZelMovieAsset asset)
{
	return asset->info;
}

void ZelMovieAsset_load(ZelMovieAsset asset, std::function<void(bool loaded, const std::string &error)> completion)
{
	if (!asset)
		return;
	// Keeps the asset alive until the queued block has run, even if the caller releases it
	// meanwhile; the block's last step gives this reference back.
	asset->retain();
	ZelDispatch_async(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default), [asset, completion = std::move(completion)] {
		if (!asset->loadCancelled)
		{
			std::string error;
			bool loaded = asset->check(&error);
			// Asked again because the check may take a while: a load cancelled during it never
			// calls its completion.
			if (!asset->loadCancelled && completion)
				completion(loaded, error);
		}
		asset->release();
	});
}

void ZelMovieAsset_cancelLoading(ZelMovieAsset asset)
{
	if (asset)
		asset->loadCancelled = true;
}

void ZelMovieAsset_release(ZelMovieAsset asset)
{
	if (asset)
		asset->release();
}

ZelMovieReader ZelMovieReader_make(ZelMovieAsset asset, double start, double duration, int audioTrack, std::string *error, double rate)
{
	std::string ignored;
	if (!error)
		error = &ignored;
	if (!asset)
	{
		*error = "no asset";
		return nullptr;
	}
	if (asset->info.videoTracks.empty())
	{
		*error = "the movie has no video track";
		return nullptr;
	}
	// A negative index passes this test and goes on to makeReader() as it is.
	if (audioTrack >= int(asset->info.audioTracks.size()))
	{
		*error = "no such audio track";
		return nullptr;
	}
	const ZelMovieVideoTrackInfo &video = asset->info.videoTracks[0];
	// Widened to 64 bits before multiplying, so no two int sizes can overflow; negative sizes
	// count as 0.
	if (uint64_t largest = zel::media::largestPicture(); uint64_t(std::max(video.width, 0)) * uint64_t(std::max(video.height, 0)) > largest)
	{
		*error = "the pictures (" + std::to_string(video.width) + "x" + std::to_string(video.height) + ") are larger than the " + std::to_string(largest)
			+ " pixels a picture may have";
		return nullptr;
	}
	// Written as a negation so that NaN becomes 0 too, as negative starts do.
	if (!(start >= 0))
		start = 0;
	return asset->makeReader(start, duration, audioTrack, rate, error);
}

uint64_t zel::media::setLargestPicture(uint64_t pixels)
{
	return largestPixels.exchange(pixels);
}

uint64_t zel::media::largestPicture()
{
	return largestPixels.load();
}

int zel::media::decodingThreads(const ZelMovieVideoTrackInfo &track, double rate)
{
	// One thread decodes 1080p H.264 at about six times 30 frames a second on
	// a current processor: it is given pictures at two and a half times that,
	// with room for a busier machine and costlier codecs.
	constexpr double pixelsPerThread = 1920. * 1088 * 30 * 2.5;
	double fps = track.nominalFrameRate > 0 && std::isfinite(track.nominalFrameRate) ? track.nominalFrameRate : 30;
	double speed = std::isfinite(rate) && rate != 0 ? std::fabs(rate) : 1;
	// Slow rates count as 1, and backward ones by their size. 1920x1080 at 60 frames and rate 2 is
	// 248,832,000 pixels a second; over 156,672,000 a thread that is 1.59, so 2 threads, if the
	// maximum allows.
	double pixels = double(std::max(track.width, 1)) * double(std::max(track.height, 1)) * fps * std::max(speed, 1.);
	return int(std::clamp(std::ceil(pixels / pixelsPerThread), 1., double(maximumDecodingThreads)));
}

bool ZelMovieReader_keepsUpAt(ZelMovieReader reader, double rate)
{
	if (!reader)
		return false;
	const ZelMovieAssetInfo &info = reader->asset->info;
	// For 1920x1080 at 30 frames, rate 2 still needs 1 thread but rate 3 needs 2, so a reader with
	// 1 keeps up at the former only.
	return info.videoTracks.empty() || zel::media::decodingThreads(info.videoTracks[0], rate) <= reader->decodingThreads;
}

ZelMovieReaderStatus ZelMovieReader_getStatus(ZelMovieReader reader)
{
	return reader ? statusOf(reader) : ZelMovieReaderStatus_Unknown;
}

std::string ZelMovieReader_getError(ZelMovieReader reader)
{
	if (!reader)
		return "";
	std::lock_guard<std::mutex> lock(reader->mutex);
	return reader->error;
}

std::vector<uint8_t> ZelMovieVideoSample_copyPixels(const ZelMovieVideoSample &sample)
{
	uint32_t bandRows = sample.picture ? sample.picture->bandRows() : 0;
	if (!bandRows || sample.width <= 0 || sample.height <= 0)
		return {};
	size_t bytesPerRow = size_t(sample.width) * 4;
	std::vector<uint8_t> pixels(bytesPerRow * size_t(sample.height));
	// The last band may be short: 1080 rows in bands of 64 end with 56 rows from row 1024. One
	// failed band gives up the whole picture.
	for (uint32_t row = 0; row < uint32_t(sample.height); row += bandRows)
		if (!sample.picture->fill(row, std::min(bandRows, uint32_t(sample.height) - row), pixels.data() + bytesPerRow * row, bytesPerRow))
			return {};
	return pixels;
}

bool ZelMovieReader_copyNextVideoSample(ZelMovieReader reader, ZelMovieVideoSample *sample)
{
	if (!reader || !sample || statusOf(reader) != ZelMovieReaderStatus_Reading || reader->videoEnded)
		return false;
	return reader->nextVideo(sample);
}

bool ZelMovieReader_peekVideoTime(ZelMovieReader reader, size_t ahead, double *time)
{
	if (!reader || !time || statusOf(reader) != ZelMovieReaderStatus_Reading || reader->videoEnded)
		return false;
	return reader->peekVideo(ahead, time);
}

bool ZelMovieReader_skipNextVideoSample(ZelMovieReader reader)
{
	if (!reader || statusOf(reader) != ZelMovieReaderStatus_Reading || reader->videoEnded)
		return false;
	double time;
	// Makes sure there is a next picture to drop; at the end or on failure nothing is dropped.
	if (!reader->peekVideo(0, &time))
		return false;
	reader->dropPeekedVideo();
	return true;
}

bool zel::media::decodeAhead(ZelMovieReader reader, double seconds)
{
	if (!reader || !(seconds > 0) || statusOf(reader) != ZelMovieReaderStatus_Reading || reader->videoEnded)
		return false;
	return reader->decodeAhead(seconds);
}

bool ZelMovieReader_copyNextAudioSample(ZelMovieReader reader, ZelMovieAudioSample *sample)
{
	if (!reader || !sample || statusOf(reader) != ZelMovieReaderStatus_Reading || reader->audioEnded)
		return false;
	return reader->nextAudio(sample);
}

void ZelMovieReader_cancel(ZelMovieReader reader)
{
	if (!reader)
		return;
	std::lock_guard<std::mutex> lock(reader->mutex);
	// A reader that has already finished or failed keeps that status.
	if (reader->status == ZelMovieReaderStatus_Reading)
		reader->status = ZelMovieReaderStatus_Cancelled;
}

void ZelMovieReader_release(ZelMovieReader reader)
{
	if (!reader)
		return;
	delete reader;
	// Its decoders' frames and buffers are free now, amid what lives on.
	zel::heap::giveBackFreeMemorySoon();
}

std::string zel::media::whyNotOpened(const std::string &path)
{
	struct stat info;
	// A path that can't be examined gives no reason either, so an empty answer doesn't mean the
	// file exists.
	if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
		return "";
	return S_ISFIFO(info.st_mode) ? "it is a FIFO, not a file" : S_ISDIR(info.st_mode) ? "it is a folder, not a file" : "it is a device, not a file";
}
