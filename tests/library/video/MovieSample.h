#pragma once
// A movie's first stored video sample with the libraries' own decoding of it,
// and images read back top row first, for comparing decoded pictures.

#include "ZelHapFrame.h"
#include "ZelImage.h"
#include "ZelMedia.h"
#include "ZelMovieReader.h"
#include "ZelPictureRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace movie_sample {

/// The first stored sample of a movie's video track, its kind and size, and
/// the libraries' own decoding of it (RGBA, top row first).
struct Sample
{
	std::vector<uint8_t> bytes;
	uint32_t kind = 0;
	uint32_t width = 0, height = 0;
	std::vector<uint8_t> reference;

	explicit Sample(const std::string &path)
	{
		// As stored, from the movie reader (which leaves Hap samples undecoded).
		ZelMovieAsset asset = ZelMovieAsset_open(path.c_str(), nullptr);
		if (!asset)
			return;
		if (!ZelMovieAsset_getInfo(asset).videoTracks.empty())
		{
			const ZelMovieVideoTrackInfo &track = ZelMovieAsset_getInfo(asset).videoTracks[0];
			kind = track.codecSubType;
			width = uint32_t(track.width);
			height = uint32_t(track.height);
			ZelMovieReader reader = ZelMovieReader_make(asset, 0, -1, -1, nullptr);
			ZelMovieVideoSample first;
			if (reader && ZelMovieReader_copyNextVideoSample(reader, &first))
				bytes = first.stored;
			ZelMovieReader_release(reader);
		}
		ZelMovieAsset_release(asset);
		decode(path);
	}

	/// The first video frame as the libraries decode it.
	void decode(const std::string &path)
	{
		zel::media::Demuxer demuxer;
		if (demuxer.open(zel::media::Source{path, nullptr}) < 0)
			return;
		demuxer.findStreamInfo();
		unsigned stream = 0;
		while (stream < demuxer.streamCount() && demuxer.streamType(stream) != zel::media::MediaType::Video)
			++stream;
		zel::media::Decoder decoder;
		if (stream == demuxer.streamCount() || !decoder.make(demuxer, stream) || decoder.configure({}) < 0 || decoder.open() < 0)
			return;
		zel::media::Packet packet = zel::media::Packet::make();
		zel::media::Frame frame = zel::media::Frame::make();
		bool decoded = false;
		while (!decoded && demuxer.read(packet) >= 0)
		{
			if (packet.stream() == int(stream) && decoder.send(&packet) >= 0)
				decoded = decoder.receive(frame) >= 0;
			packet.unref();
		}
		auto rows = decoded ? zel::media::PictureRows::make(frame, zel::media::PictureRows::Order::Rgba) : nullptr;
		if (!rows)
			return;
		// Bottom first, band by band; then turned top first.
		size_t rowBytes = size_t(rows->width()) * 4;
		std::vector<uint8_t> bottomFirst(rowBytes * rows->height());
		for (uint32_t row = 0; row < rows->height(); row += rows->bandRows())
			if (!rows->fill(row, std::min(rows->bandRows(), rows->height() - row), bottomFirst.data() + rowBytes * row, rowBytes))
				return;
		reference.resize(bottomFirst.size());
		for (uint32_t row = 0; row < rows->height(); ++row)
			memcpy(&reference[rowBytes * row], &bottomFirst[rowBytes * (rows->height() - 1 - row)], rowBytes);
	}
};

/// An image's RGBA pixels, top row first.
inline std::vector<uint8_t> topFirst(ZelImage image)
{
	const uint8_t *bottomFirst = static_cast<const uint8_t *>(ZelImage_getBuffer(image, GL_RGBA));
	std::vector<uint8_t> pixels;
	if (!bottomFirst)
		return pixels;
	size_t w = image->pixelsWide, h = image->pixelsHigh;
	pixels.resize(w * h * 4);
	for (size_t y = 0; y < h; ++y)
		memcpy(&pixels[y * w * 4], bottomFirst + (h - 1 - y) * w * 4, w * 4);
	return pixels;
}

inline int largestDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int channels)
{
	int largest = 0;
	for (size_t i = 0; i < a.size() && i < b.size(); ++i)
		if (int(i % 4) < channels)
			largest = std::max(largest, std::abs(int(a[i]) - int(b[i])));
	return largest;
}

}  // namespace movie_sample
