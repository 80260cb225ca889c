/*
 * Computes Perlin and simplex gradient noise over one to four coordinates and exports it as C
 * functions for each pairing of input and output size. An exported function calls a noise2, noise3
 * or noise4 template, or the kind's noise overload directly, which leads to one scalar function
 * per dimension. That function finds the lattice cell, hashes its corners through perm, and sums
 * or blends the corner gradients. Outputs with several components sample the same scalar noise at
 * shifted or negated inputs. The tables are built at compile time and nothing is written at run
 * time, so calls are independent of each other.
 */
#include "ZelGradientNoise.h"

#include <cmath>
#include <cstdint>

ZEL_MODULE_DETAILS(ZelGradientNoiseCommon,
				   "{ \"title\" : \"ZelGradientNoiseCommon\", \"dependencies\" : [ \"ZelReal\", \"ZelPoint2d\", "
				   "\"ZelPoint3d\", \"ZelPoint4d\" ] }")

namespace
{
/// The permutation of improved Perlin noise, twice in a row so that an index
/// up to 511 needs no wrapping.
constexpr uint8_t permutation[256] = {
	151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
	8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
	117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
	71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
	55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
	18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
	124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
	28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
	129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
	242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
	181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
	67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The doubled perm bounds the nested lookups: a masked coordinate (at most 255), a corner step of
// 1 and an earlier perm value (at most 255) add up to at most 511.
struct Tables
{
	uint8_t perm[512];
	uint8_t simplex[64][4];
};

/// perm, and the traversal table of 4D simplex noise: for each 6-bit pattern
/// of pairwise comparisons that describes an order, the rank of x, y, z and w.
constexpr Tables makeTables()
{
	Tables tables{};
	for (int i = 0; i < 512; ++i)
		tables.perm[i] = permutation[i & 255];
	for (int c = 0; c < 64; ++c)
	{
		// Each bit says that the first named coordinate is greater than the second, in the bit
		// order simplex4 uses to build its index. A rank counts how many other coordinates this
		// one exceeds. For c = 7 only the three comparisons with w hold, so x, y, z, w get ranks
		// 1, 2, 3, 0.
		int xy = (c >> 5) & 1, xz = (c >> 4) & 1, yz = (c >> 3) & 1, xw = (c >> 2) & 1, yw = (c >> 1) & 1, zw = c & 1;
		int rank[4] = {xy + xz + xw, (1 - xy) + yz + yw, (1 - xz) + (1 - yz) + zw, (1 - xw) + (1 - yw) + (1 - zw)};
		bool seen[4] = {};
		bool consistent = true;
		for (int r : rank)
		{
			// A repeated rank means that the comparisons form a cycle. For c = 40 (x > y and y >
			// z, but not x > z) x, y and z all get rank 1, so the row is left at zero.
			if (seen[r])
				consistent = false;
			seen[r] = true;
		}
		for (int i = 0; i < 4; ++i)
			tables.simplex[c][i] = consistent ? static_cast<uint8_t>(rank[i]) : 0;
	}
	return tables;
}

constexpr Tables tables = makeTables();
constexpr const uint8_t *perm = tables.perm;

// These pin the bit layout shared with simplex4: with no comparison true x ranks lowest and w
// highest, with all true the reverse.
static_assert(tables.simplex[0][0] == 0 && tables.simplex[0][3] == 3, "simplex table entry 0");
static_assert(tables.simplex[63][0] == 3 && tables.simplex[63][3] == 0, "simplex table entry 63");
static_assert(tables.simplex[7][0] == 1 && tables.simplex[7][1] == 2 && tables.simplex[7][2] == 3 && tables.simplex[7][3] == 0,
			  "simplex table entry 7");

/// The cell of a coordinate: its floor as a signed 32-bit integer (saturated; NaN gives 0).
int32_t cell(double coordinate)
{
	return zel::type::saturateToInt32(std::floor(coordinate));
}

// The single-precision counterpart for simplex4: the floor is taken in float, and widening it to
// double is exact.
int32_t cellf(float coordinate)
{
	return zel::type::saturateToInt32(static_cast<double>(std::floor(coordinate)));
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with first and second derivatives of zero at both ends, so
// that the blend has no visible crease where two cells meet.
double fade(double t)
{
	return t * t * t * (t * (t * 6 - 15) + 10);
}

double lerp(double t, double a, double b)
{
	return a + t * (b - a);
}

// The low three bits give a slope from 1 to 8 and bit 3 its sign; higher bits are ignored. h = 11
// gives 3 + 1 = 4, negated, so -4x.
double grad1d(int h, double x)
{
	float g = 1.0f + static_cast<float>(h & 7);
	if (h & 8)
		g = -g;
	return g * x;
}

// Adds two of the three coordinates with signs from bits 0 and 1. That makes 12 distinct
// directions; hashes 12 to 15 repeat those of 0, 9, 1 and 11 to fill the 16 values.
double grad3d(int h, double x, double y, double z)
{
	h &= 15;
	double u = h < 8 ? x : y;
	double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
	return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

double grad2dPerlin(int h, double x, double y)
{
	return grad3d(h, x, y, 0);
}

// Sums three of the four coordinates; h >> 3 decides which is left out: z for 1, y for 2, x for 0
// and 3. A set bit keeps the plus sign here, the opposite of grad3d and grad4dSimplex.
double grad4dPerlin(int h, double x, double y, double z, double w)
{
	h &= 31;
	double a, b, c;
	switch (h >> 3)
	{
	case 1: a = w, b = x, c = y; break;
	case 2: a = z, b = w, c = x; break;
	default: a = y, b = z, c = w; break;
	}
	return ((h & 4) ? a : -a) + ((h & 2) ? b : -b) + ((h & 1) ? c : -c);
}

// Eight directions in which one coordinate weighs 1 and the other 2. h = 5 swaps the coordinates
// and negates the first term: -y + 2x.
double grad2dSimplex(int h, double x, double y)
{
	h &= 7;
	double u = h < 4 ? x : y;
	double v = h < 4 ? y : x;
	return ((h & 1) ? -u : u) + ((h & 2) ? -2.0 * v : 2.0 * v);
}

// Each group of eight hashes leaves out one coordinate: w, then z, then y, then x. The low three
// bits give the signs.
float grad4dSimplex(int h, float x, float y, float z, float w)
{
	h &= 31;
	float u = h < 24 ? x : y;
	float v = h < 16 ? y : z;
	float t = h < 8 ? z : w;
	return ((h & 1) ? -u : u) + ((h & 2) ? -v : v) + ((h & 4) ? -t : t);
}

// Perlin ----------------------------------------------------------------------

double perlin1(double x)
{
	// Masking works for negative cells too: x = -0.5 is in cell -1, which becomes 255, and its
	// right corner perm[256] equals perm[0], the left corner of cell 0. Neighbouring cells
	// therefore agree, and the pattern repeats every 256 units.
	int X = cell(x) & 255;
	double f = x - std::floor(x);
	double s = fade(f);
	double a0 = grad1d(perm[perm[X]], f);
	double a1 = grad1d(perm[perm[X + 1]], f - 1);
	// At a whole x both f and s are 0, so the result is 0. Slopes of 8 and -8 give 4 from either
	// side at the middle of a cell, which 0.25 scales to 1, the largest magnitude possible.
	return 0.25 * lerp(s, a0, a1);
}

// The second perm lookup is the hash perlin3 reaches with Z = 0, so the result equals perlin3(x,
// y, 0). A change to one hash must be made in the other to keep this.
double perlin2(double x, double y)
{
	int X = cell(x) & 255, Y = cell(y) & 255;
	double fx = x - std::floor(x), fy = y - std::floor(y);
	double u = fade(fx), v = fade(fy);
	int A = perm[X] + Y, B = perm[X + 1] + Y;
	return lerp(v, lerp(u, grad2dPerlin(perm[perm[A]], fx, fy), grad2dPerlin(perm[perm[B]], fx - 1, fy)),
				lerp(u, grad2dPerlin(perm[perm[A + 1]], fx, fy - 1), grad2dPerlin(perm[perm[B + 1]], fx - 1, fy - 1)));
}

double perlin3(double x, double y, double z)
{
	int X = cell(x) & 255, Y = cell(y) & 255, Z = cell(z) & 255;
	double fx = x - std::floor(x), fy = y - std::floor(y), fz = z - std::floor(z);
	double u = fade(fx), v = fade(fy), w = fade(fz);
	int A = perm[X] + Y, B = perm[X + 1] + Y;
	// Z is added last, so the far face of the cell needs only index + 1. In the names, the first
	// letter is the x side and the second the y side, B being the greater one.
	int AA = perm[A] + Z, AB = perm[A + 1] + Z, BA = perm[B] + Z, BB = perm[B + 1] + Z;
	double near = lerp(v, lerp(u, grad3d(perm[AA], fx, fy, fz), grad3d(perm[BA], fx - 1, fy, fz)),
					   lerp(u, grad3d(perm[AB], fx, fy - 1, fz), grad3d(perm[BB], fx - 1, fy - 1, fz)));
	double far = lerp(v, lerp(u, grad3d(perm[AA + 1], fx, fy, fz - 1), grad3d(perm[BA + 1], fx - 1, fy, fz - 1)),
					  lerp(u, grad3d(perm[AB + 1], fx, fy - 1, fz - 1), grad3d(perm[BB + 1], fx - 1, fy - 1, fz - 1)));
	return lerp(w, near, far);
}

double perlin4(double x, double y, double z, double w)
{
	int X = cell(x) & 255, Y = cell(y) & 255, Z = cell(z) & 255, W = cell(w) & 255;
	double fx = x - std::floor(x), fy = y - std::floor(y), fz = z - std::floor(z), fw = w - std::floor(w);
	double s[4] = {fade(fx), fade(fy), fade(fz), fade(fw)};
	int A = perm[X] + Y, B = perm[X + 1] + Y;
	int AA = perm[A] + Z, AB = perm[A + 1] + Z, BA = perm[B] + Z, BB = perm[B + 1] + Z;
	// H[i][j][k]: the hash base of corner (i, j, k) before w.
	int H[2][2][2] = {{{perm[AA] + W, perm[AA + 1] + W}, {perm[AB] + W, perm[AB + 1] + W}},
					  {{perm[BA] + W, perm[BA + 1] + W}, {perm[BB] + W, perm[BB + 1] + W}}};
	// Index 0 is the lower and 1 the upper corner on each axis. Subtracting the index from the
	// fraction gives the offset from that corner, and l, like Z in perlin3, is just a step in the
	// hash index.
	double corner[2][2][2][2];
	for (int i = 0; i < 2; ++i)
		for (int j = 0; j < 2; ++j)
			for (int k = 0; k < 2; ++k)
				for (int l = 0; l < 2; ++l)
					corner[i][j][k][l] = grad4dPerlin(perm[H[i][j][k] + l], fx - i, fy - j, fz - k, fw - l);
	// Along x, then y, then z, then w.
	double alongX[2][2][2];
	// Each pass removes one axis, taking 16 corner values to 8, 4, 2 and finally 1; the remaining
	// indices keep their order.
	for (int j = 0; j < 2; ++j)
		for (int k = 0; k < 2; ++k)
			for (int l = 0; l < 2; ++l)
				alongX[j][k][l] = lerp(s[0], corner[0][j][k][l], corner[1][j][k][l]);
	double alongY[2][2];
	for (int k = 0; k < 2; ++k)
		for (int l = 0; l < 2; ++l)
			alongY[k][l] = lerp(s[1], alongX[0][k][l], alongX[1][k][l]);
	// Indexed by l: both y-blended values of an element share the same w side.
	double alongZ[2] = {lerp(s[2], alongY[0][0], alongY[1][0]), lerp(s[2], alongY[0][1], alongY[1][1])};
	return lerp(s[3], alongZ[0], alongZ[1]);
}

// Simplex ---------------------------------------------------------------------

double simplex1(double x)
{
	// A corner's weight is the fourth power of 1 - d², which falls to 0 at distance 1, so only the
	// two corners around x contribute. At x = 0.5, slopes 8 and -8 sum to 2.53125, which the
	// factor 0.395 brings just under 1.
	int32_t i0 = cell(x);
	double x0 = x - static_cast<double>(i0);
	double x1 = x0 - 1;
	auto contribution = [](int64_t i, double d) {
		float t = static_cast<float>(1 - d * d);
		t *= t;
		t *= t;
		return t * grad1d(perm[i & 255], d);
	};
	// cell saturates at the int32_t limits, so the step to the next corner is made in 64 bits to
	// avoid overflow.
	return static_cast<double>(0.395f) * (contribution(i0, x0) + contribution(static_cast<int64_t>(i0) + 1, x1));
}

double simplex2(double x, double y)
{
	const double F = 0.366025403, G = 0.211324865;
	// F skews the plane so that the triangle grid lines up with whole-number cells, and G takes
	// cell corners back to unskewed space. The cells are summed as doubles, since saturated
	// int32_t values could overflow.
	double s = (x + y) * F;
	int32_t i = cell(x + s), j = cell(y + s);
	double t = (static_cast<double>(i) + static_cast<double>(j)) * G;
	double x0 = x - (i - t), y0 = y - (j - t);
	// The larger offset decides which triangle of the cell holds the point, and so the middle
	// corner: (0.3, 0.1) goes through (1, 0), while a tie goes through (0, 1).
	int i1 = x0 > y0 ? 1 : 0, j1 = x0 > y0 ? 0 : 1;
	// One cell step moves the unskewed corner by 1 - G on its own axis and by -G on the other, so
	// each step adds G to both offsets. The last corner is two steps away, hence 2 * G.
	double x1 = x0 - i1 + G, y1 = y0 - j1 + G;
	double x2 = x0 - 1 + 2 * G, y2 = y0 - 1 + 2 * G;
	int ii = i & 255, jj = j & 255;
	int h0 = perm[ii + perm[jj]], h1 = perm[ii + i1 + perm[jj + j1]], h2 = perm[ii + 1 + perm[jj + 1]];
	auto contribution = [](int h, double cx, double cy) {
		// Past a squared distance of 0.5 a corner contributes nothing; the fourth power makes it
		// fade out smoothly before that.
		double t = 0.5 - cx * cx - cy * cy;
		return t < 0 ? 0.0 : t * t * t * t * grad2dSimplex(h, cx, cy);
	};
	return 46 * (contribution(h0, x0, y0) + contribution(h1, x1, y1) + contribution(h2, x2, y2));
}

double simplex3(double x, double y, double z)
{
	const double F = 0.333333333, G = 0.166666667;
	double s = (x + y + z) * F;
	int32_t i = cell(x + s), j = cell(y + s), k = cell(z + s);
	double t = (static_cast<double>(i) + static_cast<double>(j) + static_cast<double>(k)) * G;
	double x0 = x - (i - t), y0 = y - (j - t), z0 = z - (k - t);
	// The path from the first to the last corner steps along the largest offset first, then the
	// second largest. Offsets (0.5, 0.2, 0.3) give the corners (1, 0, 0) and then (1, 0, 1).
	int i1, j1, k1, i2, j2, k2;
	if (x0 >= y0)
	{
		if (y0 >= z0)
			i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
		else if (x0 >= z0)
			i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
		else
			i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
	}
	else
	{
		if (y0 < z0)
			i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
		else if (x0 < z0)
			i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
		else
			i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
	}
	// Row n is n steps from the first corner and so adds n * G; its hash in `hashes` must use the
	// same steps.
	double offsets[4][3] = {{x0, y0, z0},
							{x0 - i1 + G, y0 - j1 + G, z0 - k1 + G},
							{x0 - i2 + 2 * G, y0 - j2 + 2 * G, z0 - k2 + 2 * G},
							{x0 - 1 + 3 * G, y0 - 1 + 3 * G, z0 - 1 + 3 * G}};
	int ii = i & 255, jj = j & 255, kk = k & 255;
	int hashes[4] = {perm[ii + perm[jj + perm[kk]]], perm[ii + i1 + perm[jj + j1 + perm[kk + k1]]],
					 perm[ii + i2 + perm[jj + j2 + perm[kk + k2]]], perm[ii + 1 + perm[jj + 1 + perm[kk + 1]]]};
	double sum = 0;
	for (int n = 0; n < 4; ++n)
	{
		const double *o = offsets[n];
		double c = static_cast<double>(0.6f) - o[0] * o[0] - o[1] * o[1] - o[2] * o[2];
		// A NaN fails this test, so a NaN coordinate gives 0 rather than NaN.
		if (c >= 0)
			sum += c * c * c * c * grad3d(hashes[n], o[0], o[1], o[2]);
	}
	return 32 * sum;
}

// Works in float throughout, unlike the other dimensions, and Simplex widens the result. Changing
// the precision can move points across cell borders and so change the output.
float simplex4(float x, float y, float z, float w)
{
	const float F = 0.309016994f, G = 0.138196601f;
	float s = (x + y + z + w) * F;
	int32_t i = cellf(x + s), j = cellf(y + s), k = cellf(z + s), l = cellf(w + s);
	// The first cast makes the whole sum 64-bit, so four saturated cells cannot overflow it.
	float t = static_cast<float>(static_cast<int64_t>(i) + j + k + l) * G;
	float x0 = x - (static_cast<float>(i) - t), y0 = y - (static_cast<float>(j) - t);
	float z0 = z - (static_cast<float>(k) - t), w0 = w - (static_cast<float>(l) - t);
	// The bit order has to match makeTables. Equal offsets leave the bit at 0, which ranks the
	// later coordinate higher, so ties still give a consistent order.
	int c = (x0 > y0 ? 32 : 0) | (x0 > z0 ? 16 : 0) | (y0 > z0 ? 8 : 0) | (x0 > w0 ? 4 : 0) | (y0 > w0 ? 2 : 0) |
			(z0 > w0 ? 1 : 0);
	// The ranks replace the branches of simplex3. Ranks 1, 2, 3, 0 give the corners (0, 0, 1, 0),
	// (0, 1, 1, 0) and (1, 1, 1, 0) between the first and the last.
	const uint8_t *e = tables.simplex[c];
	int ii = i & 255, jj = j & 255, kk = k & 255, ll = l & 255;
	float sum = 0;
	for (int n = 0; n <= 4; ++n)
	{
		// Corner n takes 1 in each coordinate of rank ≥ 4 − n (corner 4 everywhere).
		int ci = n == 0 ? 0 : (n == 4 || e[0] >= 4 - n) ? 1 : 0;
		int cj = n == 0 ? 0 : (n == 4 || e[1] >= 4 - n) ? 1 : 0;
		int ck = n == 0 ? 0 : (n == 4 || e[2] >= 4 - n) ? 1 : 0;
		int cl = n == 0 ? 0 : (n == 4 || e[3] >= 4 - n) ? 1 : 0;
		float nG = static_cast<float>(n) * G;
		float ox = x0 - static_cast<float>(ci) + nG, oy = y0 - static_cast<float>(cj) + nG;
		float oz = z0 - static_cast<float>(ck) + nG, ow = w0 - static_cast<float>(cl) + nG;
		int hash = perm[ii + ci + perm[jj + cj + perm[kk + ck + perm[ll + cl]]]];
		float tc = 0.6f - ox * ox - oy * oy - oz * oz - ow * ow;
		if (tc >= 0)
			sum += tc * tc * tc * tc * grad4dSimplex(hash, ox, oy, oz, ow);
	}
	return 27 * sum;
}

// Variants --------------------------------------------------------------------

struct Perlin
{
	// The overloads let the templates below pick the dimension from the input type alone.
	static double noise(double x) { return perlin1(x); }
	static double noise(ZelPoint2d p) { return perlin2(p.x, p.y); }
	static double noise(ZelPoint3d p) { return perlin3(p.x, p.y, p.z); }
	static double noise(ZelPoint4d p) { return perlin4(p.x, p.y, p.z, p.w); }
};

// Has to offer the same overloads as Perlin, because the templates and the defining macro use
// either kind interchangeably.
struct Simplex
{
	static double noise(double x) { return simplex1(x); }
	static double noise(ZelPoint2d p) { return simplex2(p.x, p.y); }
	static double noise(ZelPoint3d p) { return simplex3(p.x, p.y, p.z); }
	static double noise(ZelPoint4d p) { return static_cast<double>(simplex4(p.x, p.y, p.z, p.w)); }
};

// Moves every coordinate by the same amount, along the diagonal. All overloads have to stand
// before the noise templates, since argument-dependent lookup would not find them in this unnamed
// namespace later.
double shifted(double x, float c)
{
	return x + static_cast<double>(c);
}

ZelPoint2d shifted(ZelPoint2d p, float c)
{
	return ZelPoint2d_make(p.x + c, p.y + c);
}

ZelPoint3d shifted(ZelPoint3d p, float c)
{
	return ZelPoint3d_make(p.x + c, p.y + c, p.z + c);
}

ZelPoint4d shifted(ZelPoint4d p, float c)
{
	return ZelPoint4d_make(p.x + c, p.y + c, p.z + c, p.w + c);
}

// There is no overload for a plain real, so noise2Point takes points only and real input goes
// through noise2.
ZelPoint2d negated(ZelPoint2d p)
{
	return ZelPoint2d_make(-p.x, -p.y);
}

ZelPoint3d negated(ZelPoint3d p)
{
	return ZelPoint3d_make(-p.x, -p.y, -p.z);
}

ZelPoint4d negated(ZelPoint4d p)
{
	return ZelPoint4d_make(-p.x, -p.y, -p.z, -p.w);
}

// The second component is the first one read one unit further on: y at input 3 equals x at input
// 4.
template <typename Kind, typename Input>
ZelPoint2d noise2(Input input)
{
	return ZelPoint2d_make(static_cast<float>(Kind::noise(input)), static_cast<float>(Kind::noise(shifted(input, 1))));
}

// The second component samples the point mirrored through the origin, so both components agree at
// the origin itself.
template <typename Kind, typename Input>
ZelPoint2d noise2Point(Input p)
{
	return ZelPoint2d_make(static_cast<float>(Kind::noise(p)), static_cast<float>(Kind::noise(negated(p))));
}

// The plain scalar noise is the middle component here, not the first as in noise2.
template <typename Kind, typename Input>
ZelPoint3d noise3(Input input)
{
	return ZelPoint3d_make(static_cast<float>(Kind::noise(shifted(input, -1))), static_cast<float>(Kind::noise(input)),
						   static_cast<float>(Kind::noise(shifted(input, 1))));
}

// Extends noise3 by a sample at shift 2, so for the same input its first three components equal
// those of noise3.
template <typename Kind, typename Input>
ZelPoint4d noise4(Input input)
{
	return ZelPoint4d_make(static_cast<float>(Kind::noise(shifted(input, -1))), static_cast<float>(Kind::noise(input)),
						   static_cast<float>(Kind::noise(shifted(input, 1))), static_cast<float>(Kind::noise(shifted(input, 2))));
}
}

// `kind` goes into the exported name and `Kind` is the struct that supplies the noise; the name
// then lists input type and output type. Two-component output uses noise2 for a real and
// noise2Point for points.
#define ZEL_GRADIENT_NOISE_DEFINE_KIND(kind, Kind)                                                                        \
	extern "C" ZelReal ZelGradientNoise_##kind##_ZelReal_ZelReal(ZelReal x) { return Kind::noise(x); }                    \
	extern "C" ZelPoint2d ZelGradientNoise_##kind##_ZelReal_ZelPoint2d(ZelReal x) { return noise2<Kind, double>(x); }     \
	extern "C" ZelPoint3d ZelGradientNoise_##kind##_ZelReal_ZelPoint3d(ZelReal x) { return noise3<Kind>(x); }             \
	extern "C" ZelPoint4d ZelGradientNoise_##kind##_ZelReal_ZelPoint4d(ZelReal x) { return noise4<Kind>(x); }             \
	extern "C" ZelReal ZelGradientNoise_##kind##_ZelPoint2d_ZelReal(ZelPoint2d p) { return Kind::noise(p); }              \
	extern "C" ZelPoint2d ZelGradientNoise_##kind##_ZelPoint2d_ZelPoint2d(ZelPoint2d p) { return noise2Point<Kind>(p); }  \
	extern "C" ZelPoint3d ZelGradientNoise_##kind##_ZelPoint2d_ZelPoint3d(ZelPoint2d p) { return noise3<Kind>(p); }       \
	extern "C" ZelPoint4d ZelGradientNoise_##kind##_ZelPoint2d_ZelPoint4d(ZelPoint2d p) { return noise4<Kind>(p); }       \
	extern "C" ZelReal ZelGradientNoise_##kind##_ZelPoint3d_ZelReal(ZelPoint3d p) { return Kind::noise(p); }              \
	extern "C" ZelPoint2d ZelGradientNoise_##kind##_ZelPoint3d_ZelPoint2d(ZelPoint3d p) { return noise2Point<Kind>(p); }  \
	extern "C" ZelPoint3d ZelGradientNoise_##kind##_ZelPoint3d_ZelPoint3d(ZelPoint3d p) { return noise3<Kind>(p); }       \
	extern "C" ZelPoint4d ZelGradientNoise_##kind##_ZelPoint3d_ZelPoint4d(ZelPoint3d p) { return noise4<Kind>(p); }       \
	extern "C" ZelReal ZelGradientNoise_##kind##_ZelPoint4d_ZelReal(ZelPoint4d p) { return Kind::noise(p); }              \
	extern "C" ZelPoint2d ZelGradientNoise_##kind##_ZelPoint4d_ZelPoint2d(ZelPoint4d p) { return noise2Point<Kind>(p); }  \
	extern "C" ZelPoint3d ZelGradientNoise_##kind##_ZelPoint4d_ZelPoint3d(ZelPoint4d p) { return noise3<Kind>(p); }       \
	extern "C" ZelPoint4d ZelGradientNoise_##kind##_ZelPoint4d_ZelPoint4d(ZelPoint4d p) { return noise4<Kind>(p); }

// Another kind needs a struct with the four overloads and one more such line, which defines its
// sixteen functions.
ZEL_GRADIENT_NOISE_DEFINE_KIND(perlin, Perlin)
ZEL_GRADIENT_NOISE_DEFINE_KIND(simplex, Simplex)
