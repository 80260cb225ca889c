#pragma once
// A movie's first stored video sample with the libraries' own decoding of it,
// and images read back top row first, for comparing decoded pictures.

#include "ZelHapFrame.h"
#include "ZelImage.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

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
		AVFormatContext *format = nullptr;
		if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
			return;
		avformat_find_stream_info(format, nullptr);
		int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
		if (index >= 0)
		{
			AVCodecParameters *parameters = format->streams[index]->codecpar;
			uint32_t tag = parameters->codec_tag;  // stored little-endian: 'H' in the low byte
			kind = ZelHapFourCc(char(tag & 0xFF), char((tag >> 8) & 0xFF), char((tag >> 16) & 0xFF), char(tag >> 24));
			width = uint32_t(parameters->width);
			height = uint32_t(parameters->height);
			AVPacket *packet = av_packet_alloc();
			while (av_read_frame(format, packet) >= 0)
			{
				if (packet->stream_index == index)
				{
					bytes.assign(packet->data, packet->data + packet->size);
					decode(parameters, packet);
					break;
				}
				av_packet_unref(packet);
			}
			av_packet_free(&packet);
		}
		avformat_close_input(&format);
	}

	void decode(AVCodecParameters *parameters, AVPacket *packet)
	{
		const AVCodec *codec = avcodec_find_decoder(parameters->codec_id);
		AVCodecContext *context = avcodec_alloc_context3(codec);
		avcodec_parameters_to_context(context, parameters);
		AVFrame *frame = av_frame_alloc();
		if (avcodec_open2(context, codec, nullptr) >= 0 && avcodec_send_packet(context, packet) >= 0 && avcodec_receive_frame(context, frame) >= 0)
		{
			SwsContext *scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
				AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
			reference.resize(size_t(frame->width) * frame->height * 4);
			uint8_t *planes[1] = {reference.data()};
			int strides[1] = {frame->width * 4};
			sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
			sws_freeContext(scaler);
		}
		av_frame_free(&frame);
		avcodec_free_context(&context);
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
