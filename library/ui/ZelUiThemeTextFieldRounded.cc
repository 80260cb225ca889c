/*
 * Draws a text field: a rounded box with its text or placeholder and, when focused, a caret and
 * selection highlights. One text layout feeds the field's size, the caret's place and the
 * highlight rectangles, so it is made first and given to the caller or dropped once these are
 * taken from it. The box then grows around the text by padding and border. All layers get the
 * anchor offset, after which the text moves by its anchored point and the caret and highlights by
 * the text's centre.
 */
#include "ZelUiThemeTextFieldRounded.h"

#include "internal/ZelUiThemeDrawing.h"

#include "ZelHeap.h"
#include "ZelSceneText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

ZEL_MODULE_DETAILS(ZelUiThemeTextFieldRounded,
				   "{\"title\":\"UI Theme: Text Field (Rounded)\",\"dependencies\":[\"ZelColor\",\"ZelFont\",\"ZelLayer\",\"ZelPoint2d\","
				   "\"ZelReal\",\"ZelSceneText\",\"ZelAnchor\"]}")

const std::string ZelUiThemeTextFieldRounded::type = "ZelUiThemeTextFieldRounded";
static bool ZelUiThemeTextFieldRoundedRegistered =
	ZelSerializable::registerSubclass(ZelUiThemeTextFieldRounded::type, ZelUiThemeTextFieldRounded::makeFromJson);

bool zel::ui::textFieldRoundedRegistered()
{
	// Still false if called before this file's statics are initialised.
	return ZelUiThemeTextFieldRoundedRegistered;
}

ZelUiTheme ZelUiTheme_makeTextFieldRounded(ZelFont font, ZelAnchor textAnchor, ZelPoint2d textPadding, ZelColor textColor,
										   ZelColor textColorHovered, ZelColor textColorActive, ZelColor backgroundColor,
										   ZelColor backgroundColorHovered, ZelColor backgroundColorActive, ZelColor borderColor,
										   ZelColor borderColorHovered, ZelColor borderColorActive, ZelReal borderThickness, ZelColor cursorColor,
										   ZelColor selectionColor, ZelReal cornerRoundness)
{
	// Positional, in the record's field order; neighbouring colours can be swapped without a
	// compile error.
	return new ZelUiThemeTextFieldRounded({font, textAnchor, textPadding, textColor, textColorHovered, textColorActive, backgroundColor,
										   backgroundColorHovered, backgroundColorActive, borderColor, borderColorHovered, borderColorActive,
										   borderThickness, cursorColor, selectionColor, cornerRoundness});
}

ZelLayer ZelUiThemeTextFieldRounded::render(ZelPoint2d renderSize, double backingScaleFactor, ZelText text, ZelText placeholderText,
											int32_t lineCount, int32_t cursor, int32_t selectionStart, int32_t selectionEnd, ZelPoint2d position,
											double width, ZelAnchor anchor, bool isHovered, bool isFocused, ZelImageTextData *outTextData)
{
	using namespace zel::ui;
	const TextFieldRoundedFields &f = fields;
	const float infinity = std::numeric_limits<float>::infinity();
	auto byState = [&](ZelColor active, ZelColor hovered, ZelColor idle) { return isFocused ? active : isHovered ? hovered : idle; };

	bool hasText = ZelText_length(text) != 0;
	bool hasPlaceholder = ZelText_length(placeholderText) != 0;
	// A focused field without text shows an empty text, so the placeholder vanishes on focus. The
	// text may be new, so it is retained for the whole call; a return added before the release at
	// the end would have to release it too.
	ZelText shown = hasText ? text : (isFocused || !hasPlaceholder) ? ZelText_make("") : placeholderText;
	ZelText_retain(shown);

	// A NaN width means fit to the text. It needs its own test because std::max(width, 0.001)
	// would return the NaN. For a text 0.45 wide, a width of 0.3 grows to 0.45, 0.6 stays, and NaN
	// becomes 0.45.
	double fieldWidth = std::isnan(width) ? 0.001 : std::max(width, 0.001);
	double fieldHeight = 0;
	ZelPoint2d textSize = {0, 0};
	ZelFont font = tintedFont(f.font, byState(f.textColorActive, f.textColorHovered, f.textColor));
	if (!hasText)
		font.color.a *= 0.25f;

	ZelLayer textLayer = nullptr;
	ZelImageTextData layout = ZelImage_getTextImageData(shown, true, (float)backingScaleFactor, 1, 0, font);
	double lineHeight;
	if (layout)
	{
		layout->anchor = f.textAnchor;
		// Width, height and line height are read only after this conversion, because they are
		// combined with padding and border in Zel coordinates.
		ZelImageTextData_convertToZelCoordinates(layout, renderSize.x, backingScaleFactor);
		textSize = ZelPoint2d{(float)layout->width, (float)layout->height};
		fieldWidth = std::isnan(width) ? layout->width : std::max(fieldWidth, layout->width);
		lineHeight = layout->lineHeight;
		textLayer = ZelSceneText_make(shown, font, true, infinity, f.textAnchor);
		ZelSceneObject_setName(textLayer, layerName("Text"));
	}
	else
	{
		// Without a layout, one line's height still gives the box its height and the caret its
		// vertical place.
		lineHeight = ZelImageText_getLineHeight(renderSize.x, backingScaleFactor, font);
		textSize = ZelPoint2d{0, (float)lineHeight};
	}
	fieldHeight = lineHeight * lineCount;

	ZelLayer cursorLayer = nullptr;
	std::vector<ZelLayer> highlights;
	if (isFocused)
	{
		ZelText bar = ZelText_make("|");
		ZelText_retain(bar);
		ZelPoint2d barSize = ZelImageText_getTextSize(bar, false, renderSize, backingScaleFactor, font);
		ZelText_release(bar);
		ZelPoint2d centre = {0, 0};
		if (layout)
		{
			// A negative cursor counts as 0; cast directly it would become a huge index. The point
			// returned lies half a line below the caret's centre, hence the shift.
			centre = ZelImageTextData_getPositionForCharIndex(layout, (uint32_t)std::max(cursor, 0), nullptr);
			centre.y = (float)(centre.y + lineHeight / 2);
		}
		cursorLayer = ZelLayer_makeColor(layerName("Text Cursor"), f.cursorColor, centre, 0, barSize.x / 2, barSize.y);

		int32_t length = (int32_t)ZelText_length(text);
		// The ends may come in either order and are cut to the text's length: for 5 characters,
		// start 7 and end 2 become start 2 and count 3. A negative end is not cut, and the start
		// >= 0 test then leaves out the highlight.
		int32_t s = std::min(selectionStart, length), e = std::min(selectionEnd, length);
		int32_t start = std::min(s, e), count = std::max(s, e) - std::min(s, e);
		if (hasText && count > 0 && layout && start >= 0)
		{
			uint32_t rectCount = 0;
			ZelRectangle *rects = ZelImageTextData_getRectsForHighlight(layout, (uint32_t)start, (uint32_t)count, &rectCount);
			for (uint32_t i = 0; i < rectCount; ++i)
			{
				char *name = ZelText_format("Text Highlight %i", (int)i);
				highlights.push_back(ZelLayer_makeColor(ZelText_makeWithoutCopying(name), f.selectionColor, rects[i].center, 0, rects[i].size.x,
														rects[i].size.y));
			}
			free(rects);
		}
	}
	// The caller receives the layout without a retain, or null if there was none. Otherwise the
	// retain and release pair drops it, so `layout` must not be used below; textSize and
	// lineHeight were copied out before.
	if (outTextData)
		*outTextData = layout;
	else if (layout)
	{
		ZelRetain(layout);
		ZelRelease(layout);
	}

	double border = f.borderThickness;
	double outerWidth = fieldWidth + 2 * f.textPadding.x + 2 * border;
	double outerHeight = fieldHeight + 2 * f.textPadding.y + 2 * border;
	// Needs a lineCount above zero. A roundness of 0.6 over 3 lines becomes 0.2, offsetting the
	// height that the lines add.
	double roundness = f.cornerRoundness / lineCount;
	ZelLayer backgroundLayer = ZelLayer_makeRoundedRectangle(
		layerName("Text Field Background"), byState(f.backgroundColorActive, f.backgroundColorHovered, f.backgroundColor), ZelPoint2d{0, 0}, 0,
		outerWidth - 2 * border, outerHeight - 2 * border, 1, innerRoundness(outerHeight, border, roundness));
	ZelLayer borderLayer = ZelLayer_makeRoundedRectangle(layerName("Text Field Border"),
														 byState(f.borderColorActive, f.borderColorHovered, f.borderColor), ZelPoint2d{0, 0}, 0,
														 outerWidth, outerHeight, 1, roundness);

	ZelPoint3d offset = anchorOffset(anchor, (float)outerWidth, (float)outerHeight);
	for (ZelLayer layer : {backgroundLayer, borderLayer, textLayer, cursorLayer})
		ZelSceneObject_translate(layer, offset);
	for (ZelLayer layer : highlights)
		ZelSceneObject_translate(layer, offset);

	// The text's anchored point goes to the padded edge; highlights and the
	// caret are relative to the text's centre, half the text size further in.
	float innerHalfWidth = (float)((outerWidth - 2 * f.textPadding.x) / 2);
	float innerHalfHeight = (float)((outerHeight - 2 * f.textPadding.y) / 2);
	// For a left anchor, outer width 0.35, padding 0.02 and a text 0.1 wide, the text goes to
	// −0.155 and the caret and highlights to −0.155 + 0.05 = −0.105. Centred axes keep 0 for both.
	ZelPoint3d textOffset = ZelPoint3d_make(0, 0, 0), centreOffset = ZelPoint3d_make(0, 0, 0);
	switch (ZelAnchor_getHorizontal(f.textAnchor))
	{
	case ZelHorizontalAlignment_Left: textOffset.x = -innerHalfWidth, centreOffset.x = textOffset.x + textSize.x / 2; break;
	case ZelHorizontalAlignment_Right: textOffset.x = innerHalfWidth, centreOffset.x = textOffset.x - textSize.x / 2; break;
	default: break;
	}
	switch (ZelAnchor_getVertical(f.textAnchor))
	{
	case ZelVerticalAlignment_Top: textOffset.y = innerHalfHeight, centreOffset.y = textOffset.y - textSize.y / 2; break;
	case ZelVerticalAlignment_Bottom: textOffset.y = -innerHalfHeight, centreOffset.y = textOffset.y + textSize.y / 2; break;
	default: break;
	}
	ZelSceneObject_translate(textLayer, textOffset);
	ZelSceneObject_translate(cursorLayer, centreOffset);
	for (ZelLayer layer : highlights)
		ZelSceneObject_translate(layer, centreOffset);

	HeldLayerList layers;
	layers.append(borderLayer);
	layers.append(backgroundLayer);
	// Append order puts the highlights over the background but under the text, and the caret on
	// top. A text layer left out of the group has to be disposed of here.
	if (hasText || hasPlaceholder)
	{
		for (ZelLayer layer : highlights)
			layers.append(layer);
		layers.append(textLayer);
	}
	else
	{
		for (ZelLayer layer : highlights)
			dispose(layer);
		dispose(textLayer);
	}
	// Drawn whenever focused, also in an empty field without a placeholder.
	layers.append(cursorLayer);
	ZelLayer group = groupAt(layers, position);
	ZelText_release(shown);
	return group;
}
