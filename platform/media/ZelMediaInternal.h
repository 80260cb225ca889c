#pragma once
// Private to platform/media (and to its own tests and the benchmarks that
// measure it): the libraries' records behind the classes of ZelMedia.h, for
// the code here that reads them directly, and the picture helpers that work
// on them.

#include "ZelMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>

namespace zel::media
{

/// The calling thread's `T`, made at its first use and destroyed when the
/// thread ends (a pool thread's scratch, reused frame after frame). Every
/// thread's is also listed process-wide while it lives, so that what it
/// holds stays reachable from a global for the leak checker, which does not
/// reliably see into threads' own storage.
template <typename T>
T &threadCached()
{
	struct Listed
	{
		std::mutex lock;
		std::list<T> all;
	};
	static Listed *listed = new Listed;  // outlives the last thread's end
	struct Mine
	{
		typename std::list<T>::iterator it;
		Mine()
		{
			std::lock_guard<std::mutex> guard(listed->lock);
			it = listed->all.emplace(listed->all.end());
		}
		~Mine()
		{
			std::lock_guard<std::mutex> guard(listed->lock);
			listed->all.erase(it);
		}
	};
	static thread_local Mine mine;
	return *mine.it;
}

struct Access
{
	static AVPacket *of(const Packet &packet) { return static_cast<AVPacket *>(packet.packet); }
	static AVFrame *of(const Frame &frame) { return static_cast<AVFrame *>(frame.frame); }
	static AVFormatContext *of(const Demuxer &demuxer);
	static AVCodecContext *of(const Decoder &decoder);
	/// A frame taking over `frame` (NULL: an empty one).
	static Frame adopt(AVFrame *frame);
};

inline AVPacket *avPacket(const Packet &packet) { return Access::of(packet); }
inline AVFrame *avFrame(const Frame &frame) { return Access::of(frame); }
inline AVFormatContext *avFormat(const Demuxer &demuxer) { return Access::of(demuxer); }
inline AVCodecContext *avCodec(const Decoder &decoder) { return Access::of(decoder); }

inline AVRational toAv(Rational r) { return AVRational{r.num, r.den}; }
inline Rational fromAv(AVRational r) { return Rational{r.num, r.den}; }
AVPixelFormat toAv(PixelFormat format);

/// Whether `frame` holds full-range YUV (a "J" format, or a frame that says so).
bool isFullRangePicture(const AVFrame *frame);
/// Whether `frame` says its YUV matrix is BT.709 (else BT.601 is taken). The
/// colour fields are read as the numbers a damaged stream may have put
/// there, outside their enumerations' values (which a load of the enumeration
/// may not hold).
bool isBt709Picture(const AVFrame *frame);

/// Runs `scaler` over the `sourceRows` rows at `source` into its `rowCount`
/// output rows of `rowBytes` each (4-byte pixels): the first at `pixels`,
/// each next one `stride` bytes on (negative: upwards). Gives what sws_scale
/// gives: the rows made, or 0 or less when it failed.
///
/// The scaler's vector code writes a row in whole groups of 64 bytes: up to
/// 60 bytes past the end of a row of another length, over the start of the
/// row before when rows go upwards, and past the last row into memory that
/// isn't the picture's. Rows that are not whole groups are therefore made
/// in a buffer of the scaler's own, with that room, and copied out.
int scaleRows(SwsContext *scaler, const uint8_t *const source[4], const int sourceStrides[4], int sourceRows, uint8_t *pixels, ptrdiff_t stride,
			  size_t rowBytes, int rowCount);

/// Gives `scaler` the YUV matrix and range of `frame` (a scaler assumes BT.601
/// and takes the range from the format alone), when they differ from its own.
/// Nothing for RGB formats and for a NULL scaler.
void matchPictureColors(SwsContext *scaler, const AVFrame *frame);

}
