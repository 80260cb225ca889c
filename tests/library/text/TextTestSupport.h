#pragma once
// Fonts for the text tests: one pinned typeface file, so sizes are reproducible.

#include "ZelFont.h"
#include "ZelHeap.h"
#include "ZelImageText.h"

#include <gtest/gtest.h>

#include <string>

/// The pinned typeface's family (fonts-dejavu-core's DejaVuSans.ttf).
inline const char *pinnedFamily = "DejaVu Sans";

/// A font of the pinned typeface; its name is a text the test keeps for the process.
inline ZelFont pinnedFont(double pointSize, ZelHorizontalAlignment alignment = ZelHorizontalAlignment_Left, double characterSpacing = 1,
						  double lineSpacing = 1)
{
	static ZelText name = [] {
		ZelText n = ZelText_make(pinnedFamily);
		ZelRetain(n);
		return n;
	}();
	return ZelFont_make(name, pointSize, false, ZelColor_makeWithRGBA(1, 1, 1, 1), alignment, characterSpacing, lineSpacing);
}

/// A text held for the life of the holder (a temporary one lives to the end of its expression).
struct HeldText
{
	explicit HeldText(const char *bytes) : text(ZelText_make(bytes)) { ZelRetain(text); }
	~HeldText() { ZelRelease(text); }
	HeldText(const HeldText &) = delete;
	HeldText &operator=(const HeldText &) = delete;
	operator ZelText() const { return text; }
	ZelText text;
};

/// A laid-out text, retained; released by the holder's destructor.
class Layout
{
public:
	Layout(const char *text, ZelFont font, bool trailing = false, float backingScale = 1, float verticalScale = 1, float rotation = 0)
		: text(ZelText_make(text))
	{
		ZelRetain(this->text);
		data = ZelImage_getTextImageData(this->text, trailing, backingScale, verticalScale, rotation, font);
		ZelRetain(data);
	}
	~Layout()
	{
		ZelRelease(data);
		ZelRelease(text);
	}
	Layout(const Layout &) = delete;
	Layout &operator=(const Layout &) = delete;
	ZelImageTextData operator->() const { return data; }
	ZelImageTextData get() const { return data; }

private:
	ZelText text;
	ZelImageTextData data;
};
