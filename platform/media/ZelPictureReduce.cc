#include "ZelPictureReduce.h"

#include "ZelMediaInternal.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/// The largest factor taken: sums of its square of 8-bit samples fit 16 bits.
constexpr uint32_t largestFactor = 16;

/// YUV to RGB in 16-bit fixed point, for sums of `luma` luma and `chroma` chroma samples.
struct Matrix
{
	int32_t y = 0, rv = 0, gu = 0, gv = 0, bu = 0;
	int32_t yOffset = 0, cOffset = 0;
};

Matrix matrixFor(const AVFrame *frame, uint32_t luma, uint32_t chroma)
{
	bool bt709 = frame->colorspace == AVCOL_SPC_BT709;
	double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
	bool full = zel::media::isFullRangePicture(frame);
	double yScale = full ? 1 : 255.0 / 219, cScale = full ? 1 : 255.0 / 224;
	auto fixed = [](double c) { return int32_t(std::lround(c * 65536)); };
	Matrix m;
	m.y = fixed(yScale / luma);
	m.rv = fixed(2 * (1 - kr) * cScale / chroma);
	m.gu = fixed(2 * kb * (1 - kb) / kg * cScale / chroma);
	m.gv = fixed(2 * kr * (1 - kr) / kg * cScale / chroma);
	m.bu = fixed(2 * (1 - kb) * cScale / chroma);
	m.yOffset = int32_t((full ? 0 : 16) * luma);
	m.cOffset = int32_t(128 * chroma);
	return m;
}

/// One output row's sums, and the column sums they are made of, reused from call to call.
struct RowSums
{
	std::vector<uint16_t> luma, cb, cr, columns;
};

thread_local RowSums rowSums;

typedef uint32_t __attribute__((may_alias, aligned(1))) LoadedPair;
typedef uint64_t __attribute__((may_alias, aligned(1))) LoadedQuad;

/// columns[i] = the sum of sample i of the `count` rows `rows`.
inline __attribute__((always_inline)) void sumColumns(const uint8_t *const *rows, uint32_t count, uint32_t samples, uint16_t *__restrict columns)
{
	const uint8_t *__restrict first = rows[0];
	for (uint32_t i = 0; i < samples; ++i)
		columns[i] = first[i];
	for (uint32_t r = 1; r < count; ++r)
	{
		const uint8_t *__restrict row = rows[r];
		for (uint32_t i = 0; i < samples; ++i)
			columns[i] = uint16_t(columns[i] + row[i]);
	}
}

/// out[x] = the sum of the K column sums from column x*K (K of 0: `k` of them, not unrolled).
template <int K>
inline __attribute__((always_inline)) void sumAcross(const uint16_t *__restrict columns, uint32_t k, uint32_t width, uint16_t *__restrict out)
{
	if constexpr (K == 1)
	{
		for (uint32_t x = 0; x < width; ++x)
			out[x] = columns[x];
	}
	else if constexpr (K == 2)
	{
		// Two sums at a time, as one 32-bit word (little endian).
		for (uint32_t x = 0; x < width; ++x)
		{
			uint32_t pair = *reinterpret_cast<const LoadedPair *>(columns + 2 * size_t(x));
			out[x] = uint16_t((pair & 0xFFFF) + (pair >> 16));
		}
	}
	else if constexpr (K == 4)
	{
		for (uint32_t x = 0; x < width; ++x)
		{
			uint64_t quad = *reinterpret_cast<const LoadedQuad *>(columns + 4 * size_t(x));
			uint64_t pairs = (quad & 0x0000FFFF0000FFFFull) + ((quad >> 16) & 0x0000FFFF0000FFFFull);
			out[x] = uint16_t(pairs + (pairs >> 32));
		}
	}
	else
	{
		for (uint32_t x = 0; x < width; ++x)
		{
			uint32_t sum = 0;
			for (uint32_t j = 0; j < k; ++j)
				sum += columns[size_t(x) * k + j];
			out[x] = uint16_t(sum);
		}
	}
}

/// out[x] = the sum of the KX x ky block at column x*KX of the ky rows `rows`.
template <int KX>
inline __attribute__((always_inline)) void sumBlocks(const uint8_t *const *rows, uint32_t kx, uint32_t ky, uint32_t width, uint16_t *columns, uint16_t *out)
{
	const uint32_t bx = KX ? uint32_t(KX) : kx;
	sumColumns(rows, ky, width * bx, columns);
	sumAcross<KX>(columns, bx, width, out);
}

inline __attribute__((always_inline)) uint32_t channel(int32_t value)
{
	return uint32_t(std::clamp(value, 0, 255));
}

inline __attribute__((always_inline)) void convertRow(const Matrix &m, const uint16_t *__restrict luma, const uint16_t *__restrict cb, const uint16_t *__restrict cr,
	uint32_t width, uint32_t *__restrict out)
{
	constexpr int32_t half = 1 << 15;
	for (uint32_t x = 0; x < width; ++x)
	{
		int32_t y = (int32_t(luma[x]) - m.yOffset) * m.y + half;
		int32_t u = int32_t(cb[x]) - m.cOffset, v = int32_t(cr[x]) - m.cOffset;
		uint32_t r = channel((y + m.rv * v) >> 16);
		uint32_t g = channel((y - m.gu * u - m.gv * v) >> 16);
		uint32_t b = channel((y + m.bu * u) >> 16);
		out[x] = b | g << 8 | r << 16 | 0xFF000000u;
	}
}

struct Plan
{
	const AVFrame *frame = nullptr;
	uint32_t factor = 0, chromaX = 0, chromaY = 0;  ///< block sizes: luma factor x factor, chroma chromaX x chromaY
	uint32_t width = 0, height = 0;
	Matrix matrix;
};

template <int K, int CX>
inline __attribute__((always_inline)) void reduceRows(const Plan &plan, uint8_t *pixels, size_t bytesPerRow)
{
	const AVFrame *frame = plan.frame;
	RowSums &sums = rowSums;
	uint16_t *luma = sums.luma.data(), *cb = sums.cb.data(), *cr = sums.cr.data(), *columns = sums.columns.data();
	const uint8_t *lumaRows[largestFactor], *cbRows[largestFactor], *crRows[largestFactor];
	uint32_t chromaRowsPerRow = plan.chromaY;
	for (uint32_t row = 0; row < plan.height; ++row)
	{
		for (uint32_t r = 0; r < plan.factor; ++r)
			lumaRows[r] = frame->data[0] + ptrdiff_t(row * plan.factor + r) * frame->linesize[0];
		for (uint32_t r = 0; r < chromaRowsPerRow; ++r)
		{
			ptrdiff_t at = ptrdiff_t(row * chromaRowsPerRow + r);
			cbRows[r] = frame->data[1] + at * frame->linesize[1];
			crRows[r] = frame->data[2] + at * frame->linesize[2];
		}
		sumBlocks<K>(lumaRows, plan.factor, plan.factor, plan.width, columns, luma);
		sumBlocks<CX>(cbRows, plan.chromaX, plan.chromaY, plan.width, columns, cb);
		sumBlocks<CX>(crRows, plan.chromaX, plan.chromaY, plan.width, columns, cr);
		convertRow(plan.matrix, luma, cb, cr, plan.width, reinterpret_cast<uint32_t *>(pixels + bytesPerRow * row));
	}
}

/// The picture's reduction by the plan, unrolled for the common factors.
inline __attribute__((always_inline)) void reduce(const Plan &plan, uint8_t *pixels, size_t bytesPerRow)
{
	uint32_t k = plan.factor, cx = plan.chromaX, cy = plan.chromaY;
	if (k == 2 && cx == 1 && cy == 1)
		reduceRows<2, 1>(plan, pixels, bytesPerRow);  // 4:2:0 by 2
	else if (k == 4 && cx == 2 && cy == 2)
		reduceRows<4, 2>(plan, pixels, bytesPerRow);  // 4:2:0 by 4
	else if (k == 2 && cx == 1 && cy == 2)
		reduceRows<2, 1>(plan, pixels, bytesPerRow);  // 4:2:2 by 2
	else if (k == 2 && cx == 2 && cy == 2)
		reduceRows<2, 2>(plan, pixels, bytesPerRow);  // 4:4:4 by 2
	else
		reduceRows<0, 0>(plan, pixels, bytesPerRow);
}

void reducePlain(const Plan &plan, uint8_t *pixels, size_t bytesPerRow)
{
	reduce(plan, pixels, bytesPerRow);
}

__attribute__((target("avx2"))) void reduceAvx2(const Plan &plan, uint8_t *pixels, size_t bytesPerRow)
{
	reduce(plan, pixels, bytesPerRow);
}

bool hasAvx2(void)
{
	static const bool has = __builtin_cpu_supports("avx2");
	return has;
}

/// Planar 8-bit YUV with chroma halved at most in each direction: its chroma shifts, or false.
bool planarYuv(const AVFrame *frame, int *shiftX, int *shiftY)
{
	switch (frame->format)
	{
		case AV_PIX_FMT_YUV420P:
		case AV_PIX_FMT_YUVJ420P:
		case AV_PIX_FMT_YUV422P:
		case AV_PIX_FMT_YUVJ422P:
		case AV_PIX_FMT_YUV444P:
		case AV_PIX_FMT_YUVJ444P:
			break;
		default:
			return false;
	}
	const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
	*shiftX = descriptor->log2_chroma_w;
	*shiftY = descriptor->log2_chroma_h;
	return true;
}
}

namespace zel::media
{

uint32_t reductionFactor(const AVFrame *frame, uint32_t width, uint32_t height)
{
	int shiftX = 0, shiftY = 0;
	if (!frame || !width || !height || frame->width <= 0 || frame->height <= 0 || !planarYuv(frame, &shiftX, &shiftY))
		return 0;
	uint32_t k = uint32_t(frame->width) / width;
	if (k < 2 || k > largestFactor || k * width != uint32_t(frame->width) || k * height != uint32_t(frame->height))
		return 0;
	// Each block covers whole chroma samples.
	if (k % (1u << shiftX) || k % (1u << shiftY))
		return 0;
	return k;
}

bool reducePicture(const AVFrame *frame, uint32_t width, uint32_t height, uint8_t *pixels, size_t bytesPerRow)
{
	uint32_t k = reductionFactor(frame, width, height);
	if (!k || !pixels || bytesPerRow < size_t(width) * 4 || bytesPerRow % 4 || reinterpret_cast<uintptr_t>(pixels) % 4)
		return false;
	int shiftX = 0, shiftY = 0;
	planarYuv(frame, &shiftX, &shiftY);
	Plan plan;
	plan.frame = frame;
	plan.factor = k;
	plan.chromaX = k >> shiftX;
	plan.chromaY = k >> shiftY;
	plan.width = width;
	plan.height = height;
	plan.matrix = matrixFor(frame, k * k, plan.chromaX * plan.chromaY);
	RowSums &sums = rowSums;
	if (sums.luma.size() < width)
	{
		sums.luma.resize(width);
		sums.cb.resize(width);
		sums.cr.resize(width);
	}
	if (sums.columns.size() < size_t(width) * k)
		sums.columns.resize(size_t(width) * k);
	if (hasAvx2())
		reduceAvx2(plan, pixels, bytesPerRow);
	else
		reducePlain(plan, pixels, bytesPerRow);
	return true;
}

}
