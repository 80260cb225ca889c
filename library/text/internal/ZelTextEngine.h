#pragma once
/**
 * The text engine behind text images: typefaces found by fontconfig, shaped
 * by HarfBuzz, broken into lines with ICU and drawn with FreeType. Private to
 * library/text.
 *
 * Typefaces: a font name is a family name ("DejaVu Sans") or a PostScript name
 * ("AvenirNext-DemiBold": family "AvenirNext", weight demibold); fontconfig
 * picks the closest installed typeface, with the preferences of
 * resources/fonts/qoba-fonts.conf loaded on top of the system's. Characters
 * the typeface lacks come from the next typeface in fontconfig's order that
 * has them; emoji prefer a colour typeface. An empty or unknown name gives the
 * fallback typeface; nothing is logged for it.
 *
 * Units: pixels; layout space has x to the right and y downwards, the origin
 * being the pen origin of the first line on its baseline. Text positions are
 * UTF-16 code units. Text is laid out left to right.
 *
 * Threads: any thread; calls run one at a time (one lock around the engine).
 * The engine and the typefaces it opened live until the process ends and are
 * never torn down, so nothing here runs in static destructors.
 */

#include <cstdint>
#include <string>
#include <vector>

namespace zel::text
{

struct Typeface;

/// One glyph placed on a line: its pen position relative to the line's pen origin.
struct PlacedGlyph
{
	Typeface *typeface;
	uint32_t glyph;
	double x;
	double y; ///< downwards
};

/// One line as the engine broke it.
struct EngineLine
{
	uint32_t start = 0;  ///< first UTF-16 unit
	uint32_t length = 0; ///< units, a final line break included
	/// Pen offset of each unit start ... start + length, relative to the line's
	/// pen origin (the offset of a line break is that of the end of the line).
	std::vector<double> offsets;
	std::vector<PlacedGlyph> glyphs;
	double inkX = 0, inkWidth = 0;      ///< ink bounds across; zero without ink
	double trailingWhitespaceWidth = 0; ///< of the blanks before the line break or the end
	double advance = 0;                 ///< pen advance of the line without its line break
};

struct EngineLayout
{
	double pixelSize = 0;
	double ascent = 0, descent = 0, leading = 0;
	double underlinePosition = 0;  ///< layout y of the underline's centre (below the baseline: positive)
	double underlineThickness = 0;
	uint32_t charCount = 0;
	std::vector<EngineLine> lines; ///< the engine's lines (a text ending in a line break has no empty last line)
};

/// What to lay out and how.
struct EngineStyle
{
	const char *fontName; ///< NULL or "" for the fallback typeface
	double pixelSize;
	double kernPixels;    ///< extra pen advance after each glyph
};

/// Lays `utf8` out into lines no wider than `frameWidth` pixels (blanks at a
/// line's end hang past it; a word too long for the frame breaks between
/// characters, at least one character per line). False when the text is not
/// valid UTF-8 or no typeface can be opened (logged).
bool layOut(const char *utf8, const EngineStyle &style, double frameWidth, EngineLayout *layout);

/// Metrics of the typeface a name gives, at a pixel size: ascent, descent, leading.
bool getLineMetrics(const char *fontName, double pixelSize, double *ascent, double *descent, double *leading);

/// The transform of layout space into raster space: raster (x, y up) =
/// (xx x + xy y, yx x + yy y) + (dx, dy) for layout (x, y down).
struct RasterTransform
{
	double xx, xy, yx, yy, dx, dy;
};

/// Draws the glyphs of `lines` (pen origins in layout space in `penOrigins`,
/// one per line) in `rgba` (straight colour, drawn premultiplied) into
/// `pixels`: width x height premultiplied RGBA bytes, rows bottom first,
/// y up. Underlines each line from its pen origin over its advance when `underline`.
void drawLines(const EngineLayout &layout, const std::vector<std::pair<double, double>> &penOrigins, const RasterTransform &transform,
			   const float rgba[4], bool underline, uint8_t *pixels, uint32_t width, uint32_t height);

/// The file of the typeface a name gives, and its face index (for tests and diagnostics).
std::string getTypefaceFile(const char *fontName, int *faceIndex = nullptr);

/// The file of the typeface that draws the character `codePoint` (followed by
/// `nextCodePoint`, 0 for none) in that font; "" when no typeface has it.
std::string getTypefaceFileForCharacter(const char *fontName, uint32_t codePoint, uint32_t nextCodePoint);

}
