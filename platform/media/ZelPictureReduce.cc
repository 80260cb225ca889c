#include "ZelPictureReduce.h"

#include "ZelMediaInternal.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <immintrin.h>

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

/// The picture's YUV matrix and range as factors of one luma and one chroma sample.
struct Coefficients
{
	double y, rv, gu, gv, bu;
	bool full;
};

Coefficients coefficientsOf(const AVFrame *frame)
{
	bool bt709 = zel::media::isBt709Picture(frame);
	double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114, kg = 1 - kr - kb;
	bool full = zel::media::isFullRangePicture(frame);
	double yScale = full ? 1 : 255.0 / 219, cScale = full ? 1 : 255.0 / 224;
	return {yScale, 2 * (1 - kr) * cScale, 2 * kb * (1 - kb) / kg * cScale, 2 * kr * (1 - kr) / kg * cScale, 2 * (1 - kb) * cScale, full};
}

Matrix matrixFor(const AVFrame *frame, uint32_t luma, uint32_t chroma)
{
	Coefficients c = coefficientsOf(frame);
	auto fixed = [](double v) { return int32_t(std::lround(v * 65536)); };
	Matrix m;
	m.y = fixed(c.y / luma);
	m.rv = fixed(c.rv / chroma);
	m.gu = fixed(c.gu / chroma);
	m.gv = fixed(c.gv / chroma);
	m.bu = fixed(c.bu / chroma);
	bool full = c.full;
	m.yOffset = int32_t((full ? 0 : 16) * luma);
	m.cOffset = int32_t(128 * chroma);
	return m;
}

/// One output row's sums, and the column sums they are made of, reused from call to call.
struct RowSums
{
	std::vector<uint16_t> luma, cb, cr, columns;
};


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
	RowSums &sums = zel::media::threadCached<RowSums>();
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

/// The half-size reduction of 4:2:0, the common case (1080p in a 960x540
/// window), in 16-bit lanes, 16 pixels at a time: each output pixel's luma
/// is the sum of a 2x2 block and its chroma the one sample under it. Terms in
/// 6 fractional bits; the packing to bytes clamps to 0 to 255.
struct HalfMatrix
{
	int16_t y, rv, gu, gv, bu, yOffset;
};

HalfMatrix halfMatrixFor(const AVFrame *frame)
{
	Coefficients c = coefficientsOf(frame);
	auto q15 = [](double v) { return int16_t(std::lround(v * 32768)); };
	// (sum - 4 x offset) << 5, times y / 2, is the luma term; (c - 128) << 8, times c / 4, a chroma one.
	HalfMatrix m;
	m.y = q15(c.y / 2);
	m.rv = q15(c.rv / 4);
	m.gu = q15(c.gu / 4);
	m.gv = q15(c.gv / 4);
	m.bu = q15(c.bu / 4);
	m.yOffset = int16_t(c.full ? 0 : 64);
	return m;
}

/// Writes `count` (a multiple of 16) pixels of one output row.
template <bool Stream>
__attribute__((target("avx2"))) inline void halfRow(const HalfMatrix &m, const uint8_t *row0, const uint8_t *row1, const uint8_t *cbRow, const uint8_t *crRow,
	uint32_t count, uint8_t *out)
{
	const __m256i ones = _mm256_set1_epi8(1), yOffset = _mm256_set1_epi16(m.yOffset), chromaOffset = _mm256_set1_epi16(128);
	const __m256i ky = _mm256_set1_epi16(m.y), krv = _mm256_set1_epi16(m.rv), kgu = _mm256_set1_epi16(m.gu), kgv = _mm256_set1_epi16(m.gv),
				  kbu = _mm256_set1_epi16(m.bu), half = _mm256_set1_epi16(32);
	const __m128i alpha = _mm_set1_epi8(char(0xFF));
	for (uint32_t x = 0; x < count; x += 16)
	{
		__m256i top = _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row0 + 2 * size_t(x))), ones);
		__m256i bottom = _mm256_maddubs_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(row1 + 2 * size_t(x))), ones);
		__m256i y = _mm256_mulhrs_epi16(_mm256_slli_epi16(_mm256_sub_epi16(_mm256_add_epi16(top, bottom), yOffset), 5), ky);
		__m256i u = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cbRow + x))), chromaOffset), 8);
		__m256i v = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(crRow + x))), chromaOffset), 8);
		__m256i r = _mm256_adds_epi16(y, _mm256_mulhrs_epi16(v, krv));
		__m256i g = _mm256_subs_epi16(_mm256_subs_epi16(y, _mm256_mulhrs_epi16(u, kgu)), _mm256_mulhrs_epi16(v, kgv));
		__m256i b = _mm256_adds_epi16(y, _mm256_mulhrs_epi16(u, kbu));
		r = _mm256_srai_epi16(_mm256_adds_epi16(r, half), 6);
		g = _mm256_srai_epi16(_mm256_adds_epi16(g, half), 6);
		b = _mm256_srai_epi16(_mm256_adds_epi16(b, half), 6);
		__m128i b8 = _mm_packus_epi16(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
		__m128i g8 = _mm_packus_epi16(_mm256_castsi256_si128(g), _mm256_extracti128_si256(g, 1));
		__m128i r8 = _mm_packus_epi16(_mm256_castsi256_si128(r), _mm256_extracti128_si256(r, 1));
		__m128i bgLow = _mm_unpacklo_epi8(b8, g8), bgHigh = _mm_unpackhi_epi8(b8, g8);
		__m128i raLow = _mm_unpacklo_epi8(r8, alpha), raHigh = _mm_unpackhi_epi8(r8, alpha);
		__m128i *to = reinterpret_cast<__m128i *>(out + 4 * size_t(x));
		if constexpr (Stream)
		{
			_mm_stream_si128(to, _mm_unpacklo_epi16(bgLow, raLow));
			_mm_stream_si128(to + 1, _mm_unpackhi_epi16(bgLow, raLow));
			_mm_stream_si128(to + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
			_mm_stream_si128(to + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
		}
		else
		{
			_mm_storeu_si128(to, _mm_unpacklo_epi16(bgLow, raLow));
			_mm_storeu_si128(to + 1, _mm_unpackhi_epi16(bgLow, raLow));
			_mm_storeu_si128(to + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
			_mm_storeu_si128(to + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
		}
	}
}

/// The half-size 4:2:0 reduction: the vector rows, and each row's last
/// pixels (fewer than 16) as the general code makes them.
__attribute__((target("avx2"))) void reduceHalf420Avx2(const Plan &plan, uint8_t *pixels, size_t bytesPerRow)
{
	const AVFrame *frame = plan.frame;
	HalfMatrix m = halfMatrixFor(frame);
	uint32_t vector = plan.width & ~15u;
	RowSums &sums = zel::media::threadCached<RowSums>();
	// The rows go to a window's frame, which the X server reads from shared
	// memory and this thread reads again only while the picture fades: written
	// past the cache when aligned, so their lines are neither read in first
	// nor kept.
	bool streamed = reinterpret_cast<uintptr_t>(pixels) % 16 == 0 && bytesPerRow % 16 == 0;
	for (uint32_t row = 0; row < plan.height; ++row)
	{
		const uint8_t *row0 = frame->data[0] + ptrdiff_t(2 * row) * frame->linesize[0];
		const uint8_t *row1 = row0 + frame->linesize[0];
		const uint8_t *cbRow = frame->data[1] + ptrdiff_t(row) * frame->linesize[1];
		const uint8_t *crRow = frame->data[2] + ptrdiff_t(row) * frame->linesize[2];
		uint8_t *out = pixels + bytesPerRow * row;
		if (streamed)
			halfRow<true>(m, row0, row1, cbRow, crRow, vector, out);
		else
			halfRow<false>(m, row0, row1, cbRow, crRow, vector, out);
		uint32_t rest = plan.width - vector;
		if (!rest)
			continue;
		const uint8_t *lumaRows[2] = {row0 + 2 * size_t(vector), row1 + 2 * size_t(vector)};
		const uint8_t *cbRows[1] = {cbRow + vector}, *crRows[1] = {crRow + vector};
		sumBlocks<2>(lumaRows, 2, 2, rest, sums.columns.data(), sums.luma.data());
		sumBlocks<1>(cbRows, 1, 1, rest, sums.columns.data(), sums.cb.data());
		sumBlocks<1>(crRows, 1, 1, rest, sums.columns.data(), sums.cr.data());
		convertRow(plan.matrix, sums.luma.data(), sums.cb.data(), sums.cr.data(), rest, reinterpret_cast<uint32_t *>(out + 4 * size_t(vector)));
	}
	if (streamed)
		_mm_sfence();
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
	if (plan.factor == 2 && plan.chromaX == 1 && plan.chromaY == 1)
		reduceHalf420Avx2(plan, pixels, bytesPerRow);
	else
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
	RowSums &sums = zel::media::threadCached<RowSums>();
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
