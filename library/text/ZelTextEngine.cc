/*
 * Turns UTF-8 text into lines of positioned glyphs and draws such lines into a premultiplied RGBA
 * buffer. Layout splits the text into paragraphs, picks a typeface per character from Fontconfig's
 * sorted list, shapes runs with HarfBuzz and wraps them with ICU; drawing renders the stored
 * glyphs with FreeType. One shared engine caches the font choices and the opened typefaces. The
 * entry points hold its mutex while they use it, because shaping and drawing change the size and
 * glyph slot of shared typefaces. Laid-out glyphs point to typefaces of that engine, which stay
 * alive with it.
 */
#include "internal/ZelTextEngine.h"

#include "ZelApp.h"
#include "ZelModuleLog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ot.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace zel::text
{

/// An opened typeface: FreeType for drawing, HarfBuzz for shaping.
struct Typeface
{
	std::string file;
	int index = 0;
	// These handles are raw and have no destructor here: an opened typeface stays in the engine's
	// map, and laid-out glyphs keep pointing to it.
	FT_Face ftFace = nullptr;
	// Shared by texts of different sizes, so setScale must run before each use.
	hb_font_t *hbFont = nullptr;
	hb_font_t *unitFont = nullptr; ///< at the scale of font units, for exact ink bounds
	unsigned int unitsPerEm = 1000;
	bool color = false;     ///< has colour bitmaps
	bool scalable = true;
	double strikePixels = 0; ///< for bitmap-only typefaces: the size of their strike
};

namespace
{

/// A candidate of a font name's fallback order, opened when first needed.
struct Candidate
{
	std::string file;
	int index = 0;
	// A reference of its own, or null when the font reported no character set; such a candidate
	// can't match a character and serves only as a last resort.
	FcCharSet *charset = nullptr;
	bool color = false;
	// Borrowed from the engine's typefaces; null until open succeeds.
	Typeface *typeface = nullptr;
};

/// The typefaces a font name gives, best first.
struct FontFamilyChoice
{
	// candidateFor returns pointers into this vector, so it must not change once fillChoice is
	// done.
	std::vector<Candidate> candidates;
};

// A style word and its Fontconfig weight. The words must be lower case, since they are looked up
// in a lower-cased style, and the first one found wins.
struct NamedWeight
{
	const char *word;
	int weight;
};

// Longer words first, so that "DemiBold" is not read as "Bold".
const NamedWeight namedWeights[] = {
	{"extralight", FC_WEIGHT_EXTRALIGHT}, {"ultralight", FC_WEIGHT_ULTRALIGHT}, {"semibold", FC_WEIGHT_SEMIBOLD},
	{"demibold", FC_WEIGHT_DEMIBOLD}, {"extrabold", FC_WEIGHT_EXTRABOLD}, {"ultrabold", FC_WEIGHT_ULTRABOLD},
	{"thin", FC_WEIGHT_THIN}, {"light", FC_WEIGHT_LIGHT}, {"book", FC_WEIGHT_BOOK}, {"regular", FC_WEIGHT_REGULAR},
	{"roman", FC_WEIGHT_REGULAR}, {"medium", FC_WEIGHT_MEDIUM}, {"demi", FC_WEIGHT_DEMIBOLD}, {"heavy", FC_WEIGHT_HEAVY},
	{"black", FC_WEIGHT_BLACK}, {"bold", FC_WEIGHT_BOLD},
};

std::string lowerCase(std::string text)
{
	// tolower is undefined for negative values, which a plain char may hold for bytes above 127;
	// hence the cast.
	for (char &c : text)
		c = (char)tolower((unsigned char)c);
	return text;
}

bool fileExists(const std::string &path)
{
	struct stat s;
	return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// Holds the font configuration and two caches. choiceFor lists the candidates of a font name
// without opening them, and candidateFor and open load a file when it is first needed. The methods
// take no lock themselves: the caller must hold the mutex.
class Engine
{
public:
	Engine()
	{
		if (FT_Init_FreeType(&library) != 0)
		{
			ZEL_LOG_ERROR("The font rasteriser couldn't start.");
			library = nullptr;
		}
		// This loads the configuration but no fonts, so the preferences can still be added before
		// FcConfigBuildFonts scans for them.
		config = FcInitLoadConfig();
		const char *resources = ZelApp_getResourcesPath();
		std::string preferences = resources ? std::string(resources) + "/fonts/qoba-fonts.conf" : std::string();
		if (config && !preferences.empty() && fileExists(preferences))
		{
			if (!FcConfigParseAndLoad(config, (const FcChar8 *)preferences.c_str(), FcTrue))
				ZEL_LOG_WARNING("The font preferences in %s couldn't be read; using the system's.", preferences.c_str());
		}
		else
			ZEL_LOG_WARNING("No font preferences found (resources/fonts/qoba-fonts.conf); using the system's.");
		if (config && !FcConfigBuildFonts(config))
		{
			ZEL_LOG_ERROR("The list of installed fonts couldn't be built.");
			FcConfigDestroy(config);
			// A null config leaves the candidate lists empty, so layouts fail with false instead
			// of using a half-built list.
			config = nullptr;
		}
	}

	// Not recursive: code that runs under it must not call the functions that lock it, such as
	// layOut or drawLines.
	std::mutex mutex;
	FT_Library library = nullptr;
	FcConfig *config = nullptr;

	// A null name counts as the empty one. The result is cached even when it has no candidates, so
	// a failed search isn't repeated. The pointer stays valid as the map grows, because the map
	// owns the choice through a unique_ptr.
	FontFamilyChoice *choiceFor(const char *fontName)
	{
		std::string name = fontName ? fontName : "";
		auto found = choices.find(name);
		if (found != choices.end())
			return found->second.get();
		auto choice = std::make_unique<FontFamilyChoice>();
		fillChoice(name, choice.get());
		FontFamilyChoice *result = choice.get();
		choices[name] = std::move(choice);
		return result;
	}

	// Typefaces are keyed by file and index, so candidates of different font names share one.
	// Returns null when the file can't be opened.
	Typeface *open(Candidate &candidate)
	{
		if (candidate.typeface)
			return candidate.typeface;
		auto key = std::make_pair(candidate.file, candidate.index);
		auto found = typefaces.find(key);
		if (found != typefaces.end())
			return candidate.typeface = found->second.get();
		auto typeface = std::make_unique<Typeface>();
		typeface->file = candidate.file;
		typeface->index = candidate.index;
		if (!library || FT_New_Face(library, candidate.file.c_str(), candidate.index, &typeface->ftFace) != 0)
		{
			ZEL_LOG_ERROR("The font file %s couldn't be opened.", candidate.file.c_str());
			// Remember the failure: the next lookup finds the null entry and returns it without
			// trying the file or logging again.
			typefaces[key] = nullptr;
			return nullptr;
		}
		hb_blob_t *blob = hb_blob_create_from_file(candidate.file.c_str());
		hb_face_t *face = hb_face_create(blob, (unsigned int)candidate.index);
		// The face holds its own reference to the blob, as the fonts below do to the face, so ours
		// can go.
		hb_blob_destroy(blob);
		// Sizes are divided by this value, so it must not be 0.
		typeface->unitsPerEm = std::max(1u, hb_face_get_upem(face));
		typeface->hbFont = hb_font_create(face);
		typeface->unitFont = hb_font_create(face);
		hb_face_destroy(face);
		typeface->color = FT_HAS_COLOR(typeface->ftFace);
		typeface->scalable = FT_IS_SCALABLE(typeface->ftFace);
		if (!typeface->scalable && typeface->ftFace->num_fixed_sizes > 0)
		{
			// The strike is chosen once, here; drawGlyph sets no size for bitmap-only typefaces.
			// y_ppem is in 64ths of a pixel: 8192 means 128 pixels.
			FT_Select_Size(typeface->ftFace, 0);
			typeface->strikePixels = typeface->ftFace->available_sizes[0].y_ppem / 64.0;
		}
		Typeface *result = typeface.get();
		typefaces[key] = std::move(typeface);
		return candidate.typeface = result;
	}

	/// The candidate that draws `codePoint`: a colour typeface first for emoji
	/// presentation, no colour typeface for text presentation.
	Candidate *candidateFor(FontFamilyChoice *choice, uint32_t codePoint, int presentation)
	{
		auto has = [&](Candidate &c) { return c.charset && FcCharSetHasChar(c.charset, codePoint); };
		// The first pass respects the wanted presentation, the second accepts any typeface with
		// the character, so an emoji without a colour font is still drawn in a plain one. With
		// presentation 0 the first pass already considers the whole list.
		for (int pass = 0; pass < 2; ++pass)
			for (Candidate &c : choice->candidates)
			{
				if (pass == 0 && presentation != 0 && c.color != (presentation > 0))
					continue;
				// The character set is asked first, so a file isn't opened for a character it
				// lacks.
				if (has(c) && open(c))
					return &c;
			}
		// No typeface has the character: the first one that opens stands in and shows its
		// missing-glyph shape. Callers that need real coverage must check the character set again.
		for (Candidate &c : choice->candidates)
			if (open(c))
				return &c;
		return nullptr;
	}

private:
	// Fills the choice with up to 32 readable fonts, in Fontconfig's order of closeness to the
	// name. Without a configuration the list stays empty.
	void fillChoice(const std::string &name, FontFamilyChoice *choice)
	{
		if (!config)
			return;
		FcPattern *pattern = patternFor(name);
		// Both substitutions must come before the sort, which expects a pattern completed by the
		// configuration's rules and the defaults.
		FcConfigSubstitute(config, pattern, FcMatchPattern);
		FcDefaultSubstitute(pattern);
		FcResult result;
		// FcFalse turns trimming off: fonts that add no new characters stay in the list, so a
		// colour and a plain font with the same characters can both be candidates.
		FcFontSet *sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
		const int maximumCandidates = 32;
		for (int i = 0; sorted && i < sorted->nfont && (int)choice->candidates.size() < maximumCandidates; ++i)
		{
			FcPattern *font = FcFontRenderPrepare(config, pattern, sorted->fonts[i]);
			FcChar8 *file = nullptr;
			int index = 0;
			FcCharSet *charset = nullptr;
			FcBool color = FcFalse;
			FcChar8 *format = nullptr;
			// The shaper reads only OpenType and TrueType (and their collections): no Type 1.
			bool readable = font && (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
									 strcmp((const char *)format, "Type 1") != 0);
			if (readable && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
			{
				FcPatternGetInteger(font, FC_INDEX, 0, &index);
				FcPatternGetCharSet(font, FC_CHARSET, 0, &charset);
				FcPatternGetBool(font, FC_COLOR, 0, &color);
				Candidate candidate;
				candidate.file = (const char *)file;
				candidate.index = index;
				// The character set and the file name belong to the prepared pattern, which is
				// destroyed below. So the set gets a reference of its own and the name is copied
				// into a string.
				candidate.charset = charset ? FcCharSetCopy(charset) : nullptr;
				candidate.color = color;
				choice->candidates.push_back(candidate);
			}
			if (font)
				FcPatternDestroy(font);
		}
		if (sorted)
			FcFontSetDestroy(sorted);
		FcPatternDestroy(pattern);
		if (choice->candidates.empty())
			ZEL_LOG_ERROR("No font is installed (asked for \"%s\").", name.c_str());
	}

	/// A pattern for a family or PostScript name: a PostScript name that an
	/// installed typeface carries gives that typeface's family and style;
	/// otherwise "Family-Style" gives the family and a weight read from the style.
	FcPattern *patternFor(const std::string &name)
	{
		FcPattern *pattern = FcPatternCreate();
		// An empty pattern leaves the choice to the configuration's defaults.
		if (name.empty())
			return pattern;

		FcPattern *byPostScriptName = FcPatternCreate();
		FcPatternAddString(byPostScriptName, FC_POSTSCRIPT_NAME, (const FcChar8 *)name.c_str());
		FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, FC_WIDTH, (char *)nullptr);
		// Lists installed fonts whose PostScript name matches; the first one supplies family,
		// weight, slant and width. A property it lacks is left out of the pattern.
		FcFontSet *listed = FcFontList(config, byPostScriptName, objects);
		FcObjectSetDestroy(objects);
		FcPatternDestroy(byPostScriptName);
		if (listed && listed->nfont > 0)
		{
			FcPattern *font = listed->fonts[0];
			FcChar8 *family;
			int value;
			if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
				FcPatternAddString(pattern, FC_FAMILY, family);
			if (FcPatternGetInteger(font, FC_WEIGHT, 0, &value) == FcResultMatch)
				FcPatternAddInteger(pattern, FC_WEIGHT, value);
			if (FcPatternGetInteger(font, FC_SLANT, 0, &value) == FcResultMatch)
				FcPatternAddInteger(pattern, FC_SLANT, value);
			if (FcPatternGetInteger(font, FC_WIDTH, 0, &value) == FcResultMatch)
				FcPatternAddInteger(pattern, FC_WIDTH, value);
			FcFontSetDestroy(listed);
			return pattern;
		}
		if (listed)
			FcFontSetDestroy(listed);

		// The last hyphen splits the name, so "Some-Sans-BoldItalic" gives the family "Some-Sans"
		// and the style "bolditalic", from which a bold weight and an italic slant are read.
		size_t hyphen = name.rfind('-');
		std::string family = hyphen == std::string::npos ? name : name.substr(0, hyphen);
		std::string style = hyphen == std::string::npos ? std::string() : lowerCase(name.substr(hyphen + 1));
		FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family.c_str());
		// The whole name follows as a second family, for families that have a hyphen in their own
		// name.
		if (hyphen != std::string::npos)
			FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)name.c_str());
		for (const NamedWeight &w : namedWeights)
			if (style.find(w.word) != std::string::npos)
			{
				FcPatternAddInteger(pattern, FC_WEIGHT, w.weight);
				break;
			}
		if (style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos)
			FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
		// The whole name is searched here, as the word may stand in the family part, as in
		// "SansCondensed-Bold".
		if (lowerCase(name).find("condensed") != std::string::npos)
			FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_CONDENSED);
		return pattern;
	}

	std::map<std::string, std::unique_ptr<FontFamilyChoice>> choices;
	// A null value marks a file that couldn't be opened.
	std::map<std::pair<std::string, int>, std::unique_ptr<Typeface>> typefaces;
};

/// The engine, made on first use and never destroyed.
Engine &engine()
{
	// A local static is initialised once even when several threads arrive together, so the engine
	// needs no lock before its own mutex exists.
	static Engine *instance = new Engine();
	return *instance;
}

// ------------------------------------------------------------------ shaping

bool isLineBreak(UChar unit)
{
	return unit == '\n' || unit == '\r' || unit == 0x2028 || unit == 0x2029 || unit == 0x0B || unit == 0x0C || unit == 0x85;
}

/// Characters that belong to the character before them (and its typeface).
bool joinsPrevious(uint32_t c)
{
	// Joiner, keycap, variation selectors, skin tones and tag characters. The joiner, the skin
	// tones and the tags aren't marks by category, so the test below would miss them.
	if (c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
		return true;
	int8_t category = u_charType(c);
	return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK;
}

/// +1 emoji presentation, -1 text presentation, 0 either.
int presentationOf(uint32_t c, uint32_t next)
{
	// A variation selector after the character overrides its default: a digit gives 0 by itself,
	// but 1 when 0xFE0F follows.
	if (next == 0xFE0F)
		return 1;
	if (next == 0xFE0E)
		return -1;
	return u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) ? 1 : 0;
}

// HarfBuzz then works in 64ths of a pixel: 16 pixels give a scale of 1024, and its results are
// divided by 64 to get pixels back.
void setScale(Typeface *typeface, double pixelSize)
{
	int scale = (int)std::lround(pixelSize * 64.0);
	hb_font_set_scale(typeface->hbFont, scale, scale);
}

/// Lays out one paragraph (without its line break) of `text` from `start`
/// (`length` units) into lines appended to `layout`.
void layOutParagraph(Engine &e, FontFamilyChoice *choice, const std::u16string &text, uint32_t start, uint32_t length, uint32_t breakLength,
					 const EngineStyle &style, double frameWidth, EngineLayout *layout)
{
	// Indexes from here on count UTF-16 units from the paragraph's start; only the start stored in
	// a line is relative to the whole text.
	const UChar *units = (const UChar *)text.data() + start;
	// Typeface per unit.
	std::vector<Typeface *> faces(length, nullptr);
	Typeface *previous = nullptr;
	for (uint32_t i = 0; i < length;)
	{
		UChar32 c;
		uint32_t next = i;
		U16_NEXT(units, next, length, c);
		UChar32 following = 0;
		if (next < length)
		{
			uint32_t after = next;
			U16_NEXT(units, after, length, following);
		}
		Typeface *face = previous;
		// The character after a joiner keeps the typeface too. Otherwise a joined emoji sequence
		// could fall into two runs and not be shaped into one glyph.
		bool afterJoiner = i > 0 && units[i - 1] == 0x200D;
		if (!previous || !(joinsPrevious((uint32_t)c) || afterJoiner))
		{
			Candidate *candidate = e.candidateFor(choice, (uint32_t)c, presentationOf((uint32_t)c, (uint32_t)following));
			face = candidate ? candidate->typeface : previous;
		}
		// Both halves of a surrogate pair get the same typeface, so a run can't begin in the
		// middle of a character.
		for (uint32_t k = i; k < next; ++k)
			faces[k] = face;
		previous = face;
		i = next;
	}

	// Shape runs of one typeface; pen positions per unit.
	std::vector<double> position(length + 1, NAN);
	std::vector<PlacedGlyph> glyphs;
	std::vector<uint32_t> clusters;
	double pen = 0;
	for (uint32_t runStart = 0; runStart < length;)
	{
		uint32_t runEnd = runStart + 1;
		while (runEnd < length && faces[runEnd] == faces[runStart])
			++runEnd;
		Typeface *face = faces[runStart];
		if (face)
		{
			setScale(face, style.pixelSize);
			hb_buffer_t *buffer = hb_buffer_create();
			// HarfBuzz gets the whole paragraph with the run's range, so it sees the context at
			// the run's edges, and the clusters it reports are indexes into the paragraph.
			hb_buffer_add_utf16(buffer, (const uint16_t *)units, (int)length, runStart, (int)(runEnd - runStart));
			// Set before the guess below, which fills in only what is still unset. Runs are thus
			// placed from left to right whatever their script.
			hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
			// Marks keep clusters of their own instead of being merged into that of their base
			// character.
			hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
			hb_buffer_guess_segment_properties(buffer);
			hb_shape(face->hbFont, buffer, nullptr, 0);
			unsigned int count = 0;
			hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &count);
			hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &count);
			for (unsigned int g = 0; g < count; ++g)
			{
				uint32_t cluster = info[g].cluster;
				// The first glyph of a cluster sets the position; further glyphs of the same
				// cluster don't move it.
				if (cluster < length && std::isnan(position[cluster]))
					position[cluster] = pen;
				// HarfBuzz has y up and the layout y down, hence the minus sign.
				glyphs.push_back({face, info[g].codepoint, pen + pos[g].x_offset / 64.0, -pos[g].y_offset / 64.0});
				clusters.push_back(cluster);
				pen += pos[g].x_advance / 64.0;
				// Kerning follows glyphs that move the pen, so a mark without an advance isn't
				// pushed away from its letter.
				if (pos[g].x_advance != 0)
					pen += style.kernPixels;
			}
			hb_buffer_destroy(buffer);
		}
		runStart = runEnd;
	}
	position[length] = pen;
	// Units without a glyph of their own take the position before them. If "fi" becomes one glyph
	// 12 wide, {0, NAN, 12} turns into {0, 0, 12}: the first unit has the full width, the second
	// none.
	double last = 0;
	for (uint32_t i = 0; i <= length; ++i)
	{
		if (std::isnan(position[i]))
			position[i] = last;
		last = position[i];
	}

	auto isBlank = [&](uint32_t i) { return u_isUWhiteSpace(units[i]) != 0; };
	auto trimmedEnd = [&](uint32_t from, uint32_t to) {
		while (to > from && isBlank(to - 1))
			--to;
		return to;
	};
	// Blanks at the end don't count, so a line's trailing spaces may reach past the frame without
	// forcing a wrap.
	auto widthOf = [&](uint32_t from, uint32_t to) { return position[trimmedEnd(from, to)] - position[from]; };

	// Break iterators are dear to make: only for a paragraph that must wrap.
	UBreakIterator *lineBreaks = nullptr, *characters = nullptr;
	auto openBreakIterator = [&](UBreakIteratorType type) -> UBreakIterator * {
		UErrorCode status = U_ZERO_ERROR;
		UBreakIterator *iterator = ubrk_open(type, "en_US", units, (int32_t)length, &status);
		if (U_FAILURE(status))
		{
			if (iterator)
				ubrk_close(iterator);
			return nullptr;
		}
		return iterator;
	};
	// Keeps rounding errors from wrapping a text whose frame is exactly as wide as the text.
	const double tolerance = 1e-6;
	if (length > 0 && widthOf(0, length) > frameWidth + tolerance)
	{
		lineBreaks = openBreakIterator(UBRK_LINE);
		characters = openBreakIterator(UBRK_CHARACTER);
	}

	uint32_t lineStart = 0;
	// The body runs once even for an empty paragraph, so a blank line in the text still makes a
	// line.
	do
	{
		uint32_t lineEnd = length;
		if (length > 0 && widthOf(lineStart, length) > frameWidth + tolerance)
		{
			uint32_t best = 0;
			// ubrk_following gives a break strictly after lineStart, so any break taken moves the
			// line forward. With units 1 wide and a frame of 7, "aaa bbb ccc" has breaks at 4, 8
			// and 11 with widths 3, 7 and 11, so 8 is kept.
			for (int32_t b = lineBreaks ? ubrk_following(lineBreaks, (int32_t)lineStart) : UBRK_DONE; b != UBRK_DONE; b = ubrk_next(lineBreaks))
			{
				if (widthOf(lineStart, (uint32_t)b) > frameWidth + tolerance)
					break;
				best = (uint32_t)b;
			}
			if (best == 0)
			{
				// The first word doesn't fit: break between characters, at least one.
				for (int32_t b = characters ? ubrk_following(characters, (int32_t)lineStart) : (int32_t)lineStart + 1; b != UBRK_DONE;
					 b = characters ? ubrk_next(characters) : UBRK_DONE)
				{
					// The first character is taken whatever its width. Without this a frame
					// narrower than one character would leave the line empty and the outer loop
					// would not end.
					if (best != 0 && widthOf(lineStart, (uint32_t)b) > frameWidth + tolerance)
						break;
					best = (uint32_t)b;
				}
				if (best == 0)
					best = length;
			}
			lineEnd = best;
		}
		bool lastOfParagraph = lineEnd >= length;
		EngineLine line;
		line.start = start + lineStart;
		// The units of the line break count towards the paragraph's last line, so that the lengths
		// of the lines add up to the length of the text.
		line.length = lineEnd - lineStart + (lastOfParagraph ? breakLength : 0);
		double origin = position[lineStart];
		// A line gets length + 1 offsets, relative to its own start. Break units have no width:
		// "ab" with a newline, 5 per letter, gives 0, 5, 10, 10.
		for (uint32_t i = lineStart; i <= lineEnd; ++i)
			line.offsets.push_back(position[i] - origin);
		for (uint32_t k = 0; k < (lastOfParagraph ? breakLength : 0); ++k)
			line.offsets.push_back(position[lineEnd] - origin);
		double inkMin = INFINITY, inkMax = -INFINITY;
		for (size_t g = 0; g < glyphs.size(); ++g)
		{
			// A glyph goes to the line that holds its cluster, wherever its ink lies.
			if (clusters[g] < lineStart || clusters[g] >= lineEnd)
				continue;
			PlacedGlyph glyph = glyphs[g];
			glyph.x -= origin;
			hb_glyph_extents_t extents;
			// unitFont measures in font units, so this factor turns them into pixels: at size 16
			// with 1000 units per em, 500 units are 8 pixels.
			double unit = style.pixelSize / glyph.typeface->unitsPerEm;
			if (hb_font_get_glyph_extents(glyph.typeface->unitFont, glyph.glyph, &extents) && extents.width != 0)
			{
				double left = glyph.x + std::min(extents.x_bearing, extents.x_bearing + extents.width) * unit;
				double right = glyph.x + std::max(extents.x_bearing, extents.x_bearing + extents.width) * unit;
				inkMin = std::min(inkMin, left);
				inkMax = std::max(inkMax, right);
			}
			line.glyphs.push_back(glyph);
		}
		// Still false when no glyph had ink, as in a line of spaces; the ink fields then keep
		// their defaults.
		if (inkMin <= inkMax)
		{
			line.inkX = inkMin;
			line.inkWidth = inkMax - inkMin;
		}
		// The advance includes trailing blanks; their width is stored apart so that it can be
		// subtracted.
		line.advance = position[lineEnd] - origin;
		line.trailingWhitespaceWidth = position[lineEnd] - position[trimmedEnd(lineStart, lineEnd)];
		layout->lines.push_back(std::move(line));
		lineStart = lineEnd;
	} while (lineStart < length);

	if (lineBreaks)
		ubrk_close(lineBreaks);
	if (characters)
		ubrk_close(characters);
}

// Takes the metrics from one typeface for the whole layout, even if others draw some of the
// characters. Descent and underline position are negated, so that both count downwards: -100 of
// 1000 units at size 20 become 2 pixels below the baseline.
void fillLineMetrics(Typeface *face, double pixelSize, EngineLayout *layout)
{
	setScale(face, pixelSize);
	hb_font_extents_t extents;
	hb_font_get_h_extents(face->hbFont, &extents);
	layout->ascent = extents.ascender / 64.0;
	layout->descent = -extents.descender / 64.0;
	layout->leading = extents.line_gap / 64.0;
	double unit = pixelSize / face->unitsPerEm;
	if (face->ftFace && face->scalable)
	{
		layout->underlinePosition = -face->ftFace->underline_position * unit;
		layout->underlineThickness = std::max(1.0, face->ftFace->underline_thickness * unit);
	}
	else
	{
		// FreeType's underline values are meaningful only for scalable typefaces, so the others
		// get fractions of the size.
		layout->underlinePosition = pixelSize * 0.1;
		layout->underlineThickness = std::max(1.0, pixelSize / 14);
	}
}

// ------------------------------------------------------------------ drawing

struct Canvas
{
	// The caller's buffer: 4 bytes per pixel, rows without padding, row 0 first.
	uint8_t *pixels;
	uint32_t width, height;
	float premultiplied[4]; ///< the text colour, premultiplied, 0 ... 255
	uint32_t colour[4];     ///< the same, rounded
};

/// x / 255, rounded, for x up to 255 x 255.
inline uint32_t divideBy255(uint32_t x)
{
	// Avoids a division. For 65025: 65153 >> 8 is 254, and (65153 + 254) >> 8 is 255.
	return (x + 128 + ((x + 128) >> 8)) >> 8;
}

/// Puts `coverage` (0 ... 255) of the text colour over the pixel (premultiplied "over").
inline void blendCoverage(Canvas &canvas, uint32_t x, uint32_t y, uint32_t coverage)
{
	uint8_t *p = canvas.pixels + ((size_t)y * canvas.width + x) * 4;
	// A half transparent red (128, 0, 0, 128) at coverage 128 gives alpha 64 and keeps 191 parts
	// of the pixel; over white, red stays 64 + 191 = 255 and green drops to 191.
	uint32_t srcAlpha = divideBy255(canvas.colour[3] * coverage);
	uint32_t keep = 255 - srcAlpha;
	for (int k = 0; k < 4; ++k)
		p[k] = (uint8_t)std::min<uint32_t>(255, divideBy255(canvas.colour[k] * coverage) + divideBy255(p[k] * keep));
}

// FreeType calls this with the covered spans of one row. The outline is already in raster space,
// so y is the row index. Spans are cut to the canvas here, which keeps the writes inside the
// buffer.
void drawSpans(int y, int count, const FT_Span *spans, void *user)
{
	Canvas &canvas = *static_cast<Canvas *>(user);
	if (y < 0 || (uint32_t)y >= canvas.height)
		return;
	for (int i = 0; i < count; ++i)
		for (int x = std::max(0, (int)spans[i].x); x < (int)spans[i].x + spans[i].len && (uint32_t)x < canvas.width; ++x)
			blendCoverage(canvas, (uint32_t)x, (uint32_t)y, spans[i].coverage);
}

void renderOutline(FT_Library library, FT_Outline *outline, Canvas &canvas)
{
	FT_Raster_Params params;
	memset(&params, 0, sizeof params);
	// The direct mode hands spans to drawSpans instead of filling a bitmap, so glyphs blend
	// straight into the canvas; the clip box limits them to its size.
	params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
	params.gray_spans = drawSpans;
	params.user = &canvas;
	params.clip_box.xMin = 0;
	params.clip_box.yMin = 0;
	params.clip_box.xMax = canvas.width;
	params.clip_box.yMax = canvas.height;
	FT_Outline_Render(library, outline, &params);
}

FT_Matrix ftMatrix(const RasterTransform &t)
{
	// Glyph space has y up; layout space y down: glyph (x, y) is layout (x, -y).
	FT_Matrix m;
	// FreeType's matrix entries are 16.16 fixed point: the identity gives xx = 65536 and, through
	// the flip of y, yy = -65536.
	m.xx = (FT_Fixed)std::lround(t.xx * 65536.0);
	m.xy = (FT_Fixed)std::lround(-t.xy * 65536.0);
	m.yx = (FT_Fixed)std::lround(t.yx * 65536.0);
	m.yy = (FT_Fixed)std::lround(-t.yy * 65536.0);
	return m;
}

/// Samples a colour glyph's BGRA bitmap (premultiplied) through the inverse
/// of the transform and puts it over the canvas.
void drawColorBitmap(const FT_Bitmap &bitmap, double left, double top, double scale, const RasterTransform &t, double ox, double oy,
					 float alpha, Canvas &canvas)
{
	// Glyph space (y up, pixels of the target size) to raster: (a b; c d) with
	// a = xx, b = -xy, c = yx, d = -yy.
	double a = t.xx, b = -t.xy, c = t.yx, d = -t.yy;
	double determinant = a * d - b * c;
	// A transform that flattens the glyph to a line has no inverse to sample through.
	if (std::fabs(determinant) < 1e-12 || bitmap.width == 0 || bitmap.rows == 0)
		return;
	double gx0 = left * scale, gx1 = (left + bitmap.width) * scale;
	double gy0 = (top - bitmap.rows) * scale, gy1 = top * scale;
	// Transforms the four corners and takes their bounding box, so that rotated and mirrored
	// glyphs are covered as well; the box is then cut to the canvas.
	double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
	for (double gx : {gx0, gx1})
		for (double gy : {gy0, gy1})
		{
			double x = ox + a * gx + b * gy, y = oy + c * gx + d * gy;
			minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
		}
	int x0 = std::max(0, (int)std::floor(minX)), x1 = std::min((int)canvas.width, (int)std::ceil(maxX));
	int y0 = std::max(0, (int)std::floor(minY)), y1 = std::min((int)canvas.height, (int)std::ceil(maxY));
	auto texel = [&](int u, int v, int k) -> float {
		// Outside the bitmap counts as transparent, so the interpolation fades out at the glyph's
		// edges.
		if (u < 0 || v < 0 || u >= (int)bitmap.width || v >= (int)bitmap.rows)
			return 0.f;
		const uint8_t *p = bitmap.buffer + (size_t)v * bitmap.pitch + (size_t)u * 4;
		static const int bgraToRgba[4] = {2, 1, 0, 3};
		return p[bgraToRgba[k]];
	};
	for (int y = y0; y < y1; ++y)
		for (int x = x0; x < x1; ++x)
		{
			// Samples at the pixel's centre. The 0.5 taken off again in u and v puts whole numbers
			// at texel centres: untransformed at scale 1, with left and ox at 0, pixel 3 gives 3.5
			// - 0.5 = 3, exactly texel 3.
			double rx = x + 0.5 - ox, ry = y + 0.5 - oy;
			double gx = (d * rx - b * ry) / determinant, gy = (-c * rx + a * ry) / determinant;
			double u = gx / scale - left - 0.5, v = top - gy / scale - 0.5;
			int u0 = (int)std::floor(u), v0 = (int)std::floor(v);
			double fu = u - u0, fv = v - v0;
			float src[4];
			// Bilinear mix of four texels. Only the alpha of the text colour applies, and it
			// scales all four channels because the bitmap is premultiplied.
			for (int k = 0; k < 4; ++k)
				src[k] = (float)((texel(u0, v0, k) * (1 - fu) + texel(u0 + 1, v0, k) * fu) * (1 - fv) +
								 (texel(u0, v0 + 1, k) * (1 - fu) + texel(u0 + 1, v0 + 1, k) * fu) * fv) * alpha;
			if (src[3] <= 0.f)
				continue;
			uint8_t *p = canvas.pixels + ((size_t)y * canvas.width + x) * 4;
			float keep = 1.f - src[3] / 255.f;
			for (int k = 0; k < 4; ++k)
				p[k] = (uint8_t)std::min(255.f, std::round(src[k] + p[k] * keep));
		}
}

void drawGlyph(Engine &e, const PlacedGlyph &glyph, double pixelSize, double penX, double penY, const RasterTransform &t, Canvas &canvas, float alpha)
{
	Typeface *face = glyph.typeface;
	if (!face || !face->ftFace)
		return;
	double lx = penX + glyph.x, ly = penY + glyph.y;
	// The glyph's origin goes through the full transform; its shape gets just the linear part,
	// through ftMatrix or the bitmap's sampling.
	double ox = t.xx * lx + t.xy * ly + t.dx, oy = t.yx * lx + t.yy * ly + t.dy;
	if (face->scalable)
	{
		// At 72 dpi a point is a pixel. The size is set for each glyph, since the typeface may
		// last have been used at another size.
		FT_Set_Char_Size(face->ftFace, 0, (FT_F26Dot6)std::lround(pixelSize * 64.0), 72, 72);
		if (FT_Load_Glyph(face->ftFace, glyph.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
			face->ftFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
			return;
		FT_Outline *outline = &face->ftFace->glyph->outline;
		FT_Matrix m = ftMatrix(t);
		// Turn and scale first, then move: the other way round the offset would be transformed a
		// second time. This changes the outline in the glyph slot, which the next load replaces.
		FT_Outline_Transform(outline, &m);
		FT_Outline_Translate(outline, (FT_Pos)std::lround(ox * 64.0), (FT_Pos)std::lround(oy * 64.0));
		renderOutline(e.library, outline, canvas);
		return;
	}
	if (face->strikePixels <= 0 || FT_Load_Glyph(face->ftFace, glyph.glyph, FT_LOAD_COLOR) != 0)
		return;
	FT_GlyphSlot slot = face->ftFace->glyph;
	if (slot->format != FT_GLYPH_FORMAT_BITMAP || slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
		return;
	// The strike is resized to the wanted size: 32 pixels from a strike of 128 give a scale of
	// 0.25.
	drawColorBitmap(slot->bitmap, slot->bitmap_left, slot->bitmap_top, pixelSize / face->strikePixels, t, ox, oy, alpha, canvas);
}

void drawUnderline(Engine &e, double penX, double penY, double advance, const EngineLayout &layout, const RasterTransform &t, Canvas &canvas)
{
	if (advance <= 0)
		return;
	// underlinePosition is the middle of the stroke, so half the thickness lies on each side.
	double top = layout.underlinePosition - layout.underlineThickness / 2, bottom = top + layout.underlineThickness;
	double corners[4][2] = {{penX, penY + top}, {penX + advance, penY + top}, {penX + advance, penY + bottom}, {penX, penY + bottom}};
	FT_Outline outline;
	if (FT_Outline_New(e.library, 4, 1, &outline) != 0)
		return;
	// The corners are transformed here and drawn as an outline, so the underline turns and scales
	// with the text.
	for (int i = 0; i < 4; ++i)
	{
		double x = t.xx * corners[i][0] + t.xy * corners[i][1] + t.dx;
		double y = t.yx * corners[i][0] + t.yy * corners[i][1] + t.dy;
		outline.points[i].x = (FT_Pos)std::lround(x * 64.0);
		outline.points[i].y = (FT_Pos)std::lround(y * 64.0);
		outline.tags[i] = FT_CURVE_TAG_ON;
	}
	outline.contours[0] = 3;
	outline.flags = FT_OUTLINE_NONE;
	// Fill whichever way round the transform turned the rectangle.
	if (FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_FILL_LEFT)
		outline.flags |= FT_OUTLINE_REVERSE_FILL;
	renderOutline(e.library, &outline, canvas);
	FT_Outline_Done(e.library, &outline);
}

// The first candidate that opens, without regard to any character. Null means that no font is
// usable, and callers report that as a failure.
Typeface *primaryTypeface(Engine &e, FontFamilyChoice *choice)
{
	for (Candidate &c : choice->candidates)
		if (Typeface *face = e.open(c))
			return face;
	return nullptr;
}

}

bool layOut(const char *utf8, const EngineStyle &style, double frameWidth, EngineLayout *layout)
{
	*layout = EngineLayout();
	if (!utf8)
		return false;
	UErrorCode status = U_ZERO_ERROR;
	int32_t length = 0;
	// A first pass without a buffer just measures, so the overflow error is the expected outcome
	// here; other errors, such as malformed UTF-8, end the layout.
	u_strFromUTF8(nullptr, 0, &length, utf8, -1, &status);
	if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
		return false;
	std::u16string text((size_t)length, u'\0');
	status = U_ZERO_ERROR;
	u_strFromUTF8((UChar *)text.data(), length + 1, nullptr, utf8, -1, &status);
	if (U_FAILURE(status))
		return false;

	Engine &e = engine();
	std::lock_guard<std::mutex> lock(e.mutex);
	FontFamilyChoice *choice = e.choiceFor(style.fontName);
	Typeface *primary = primaryTypeface(e, choice);
	if (!primary)
		return false;
	fillLineMetrics(primary, style.pixelSize, layout);
	layout->pixelSize = style.pixelSize;
	// Counts UTF-16 units, as the lines do: a character outside the basic plane counts as 2.
	layout->charCount = (uint32_t)length;

	uint32_t paragraphStart = 0;
	// Runs up to and including the length, so that the end of the text closes the last paragraph
	// like a break.
	for (uint32_t i = 0; i <= (uint32_t)length; ++i)
	{
		if (i < (uint32_t)length && !isLineBreak(text[i]))
			continue;
		uint32_t breakLength = 0;
		if (i < (uint32_t)length)
			breakLength = (text[i] == '\r' && i + 1 < (uint32_t)length && text[i + 1] == '\n') ? 2 : 1;
		// The text after the last line break makes a line only when it isn't empty.
		if (breakLength > 0 || i > paragraphStart)
			layOutParagraph(e, choice, text, paragraphStart, i - paragraphStart, breakLength, style, frameWidth, layout);
		// Steps over the second half of a CR LF pair. In "a", CR, LF, "b" the break is found at 1,
		// i moves to 2 and the next paragraph starts at 3.
		i += breakLength ? breakLength - 1 : 0;
		paragraphStart = i + 1;
	}
	return true;
}

// Gives the same values a layout of this font and size would have, without any text. The three
// outputs must not be null, and they are left untouched on failure.
bool getLineMetrics(const char *fontName, double pixelSize, double *ascent, double *descent, double *leading)
{
	Engine &e = engine();
	std::lock_guard<std::mutex> lock(e.mutex);
	Typeface *primary = primaryTypeface(e, e.choiceFor(fontName));
	if (!primary)
		return false;
	EngineLayout layout;
	fillLineMetrics(primary, pixelSize, &layout);
	*ascent = layout.ascent;
	*descent = layout.descent;
	*leading = layout.leading;
	return true;
}

void drawLines(const EngineLayout &layout, const std::vector<std::pair<double, double>> &penOrigins, const RasterTransform &transform,
			   const float rgba[4], bool underline, uint8_t *pixels, uint32_t width, uint32_t height)
{
	Engine &e = engine();
	std::lock_guard<std::mutex> lock(e.mutex);
	if (!e.library)
		return;
	Canvas canvas{pixels, width, height, {}, {}};
	float alpha = std::clamp(rgba[3], 0.f, 1.f);
	// Colour channels are clamped and multiplied by alpha first, because the blending expects
	// premultiplied values.
	for (int k = 0; k < 3; ++k)
		canvas.premultiplied[k] = std::clamp(rgba[k], 0.f, 1.f) * alpha * 255.f;
	canvas.premultiplied[3] = alpha * 255.f;
	for (int k = 0; k < 4; ++k)
		canvas.colour[k] = (uint32_t)std::lround(canvas.premultiplied[k]);
	// Each line needs its own pen origin; lines beyond the end of the list aren't drawn.
	for (size_t i = 0; i < layout.lines.size() && i < penOrigins.size(); ++i)
	{
		const EngineLine &line = layout.lines[i];
		for (const PlacedGlyph &glyph : line.glyphs)
			drawGlyph(e, glyph, layout.pixelSize, penOrigins[i].first, penOrigins[i].second, transform, canvas, alpha);
		if (underline)
			drawUnderline(e, penOrigins[i].first, penOrigins[i].second, line.advance, layout, transform, canvas);
	}
}

std::string getTypefaceFile(const char *fontName, int *faceIndex)
{
	Engine &e = engine();
	std::lock_guard<std::mutex> lock(e.mutex);
	Typeface *primary = primaryTypeface(e, e.choiceFor(fontName));
	// The index tells apart the typefaces of a collection file; it is 0 when no font is usable.
	if (faceIndex)
		*faceIndex = primary ? primary->index : 0;
	return primary ? primary->file : std::string();
}

std::string getTypefaceFileForCharacter(const char *fontName, uint32_t codePoint, uint32_t nextCodePoint)
{
	Engine &e = engine();
	std::lock_guard<std::mutex> lock(e.mutex);
	Candidate *candidate = e.candidateFor(e.choiceFor(fontName), codePoint, presentationOf(codePoint, nextCodePoint));
	bool drawsIt = candidate && candidate->typeface && candidate->charset && FcCharSetHasChar(candidate->charset, codePoint);
	return drawsIt ? candidate->typeface->file : std::string();
}

}
