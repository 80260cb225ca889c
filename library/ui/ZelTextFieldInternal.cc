/*
 * Runs one text field as a loop between drawing and input. CreateTextLayer renders through the
 * theme and keeps the laid-out text data, which the editing state points at; later rendered layers
 * bring clicks and drags that are mapped into that text and move the cursor or selection. Typed
 * characters edit only while the field has focus, and losing it by a key or by a press elsewhere
 * runs endSession, where the owner may replace the text. These paths share the text slot, the
 * editing state and the focus under one recursive lock; the C functions at the end forward to the
 * object.
 */
#include "ZelTextFieldInternal.h"

#include "ZelHeap.h"
#include "ZelInteraction.h"
#include "ZelList_ZelInteraction.h"

#include <algorithm>
#include <vector>

// ---------------------------------------------------------------- state

ZelTextFieldState::ZelTextFieldState(int lineLimit)
{
	placeholder = ZelText_make("Placeholder Text");
	// A new text starts at count 0, so the state takes its own reference here; the destructor or
	// SetPlaceholderText gives it back.
	ZelText_retain(placeholder);
	ZelTextEdit_initialize(&editing, lineLimit);
}

ZelTextFieldState::~ZelTextFieldState()
{
	zel::ui::setSlotText(&text, nullptr);
	ZelText_release(placeholder);
	// The editing state only borrows this pointer, so one release is enough for both.
	ZelRelease(textData);
}

// ---------------------------------------------------------------- field

ZelTextFieldInternal::ZelTextFieldInternal(int64_t lineCount, void *userData)
	: userData(userData), state((int)std::clamp<int64_t>(lineCount, 1, INT32_MAX)), layerId(ZelSceneObject_getNextId()), lineCount(lineCount)
{
}

ZelTextFieldInternal::~ZelTextFieldInternal()
{
	ZelUiTheme_release(theme);
}

// Cuts the text to the line limit before storing it. The caller must already hold the lock, as
// SetText and endSession do.
void ZelTextFieldInternal::setTextLocked(ZelText text)
{
	// A validator may hand back the very text it was given, which already sits in the slot. NULL
	// is let through, since it empties the field.
	if (text && text == state.text.text)
		return;
	ZelText truncated = ZelTextEdit_truncateLines(text, lineCount);
	zel::ui::setSlotText(&state.text, truncated);
}

void ZelTextFieldInternal::SetText(ZelText text)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	setTextLocked(text);
}

ZelText ZelTextFieldInternal::GetText()
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	return ZelText_make(state.text.text);
}

void ZelTextFieldInternal::SetPlaceholderText(ZelText text)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	// The copy is made before the old placeholder is released, so passing in the current
	// placeholder still reads a live text.
	ZelText copy = ZelText_make(text);
	ZelText_retain(copy);
	ZelText_release(state.placeholder);
	state.placeholder = copy;
}

void ZelTextFieldInternal::SetLineCount(int64_t count)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	// A count of 0 or -3 becomes 1. The limit is kept twice, here for truncation and in the
	// editing state for typing, and both must change together.
	lineCount = std::max<int64_t>(count, 1);
	state.editing.line_limit = (int)std::min<int64_t>(lineCount, INT32_MAX);
	ZelText current = state.text.text;
	// Held across the swap, because setSlotText may drop the slot's reference to the text that the
	// truncation was made from.
	ZelText_retain(current);
	ZelText truncated = ZelTextEdit_truncateLines(current, lineCount);
	zel::ui::setSlotText(&state.text, truncated);
	ZelText_release(current);
}

// Like width and anchor, the position is only stored here and reaches the screen with the next
// CreateTextLayer.
void ZelTextFieldInternal::SetPosition(ZelPoint2d p)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	position = p;
}

void ZelTextFieldInternal::SetWidth(double w)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	width = w;
}

void ZelTextFieldInternal::SetAnchor(ZelAnchor a)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	anchor = a;
}

void ZelTextFieldInternal::SetTheme(ZelUiTheme t)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	// Retain comes before release, so setting the theme the field already holds cannot destroy it
	// in between.
	ZelUiTheme_retain(t);
	ZelUiTheme_release(theme);
	theme = t;
}

void ZelTextFieldInternal::SetValidateCharInputCallback(ZelTextFieldValidateCharInputCallback callback)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	validateCharInput = callback;
}

void ZelTextFieldInternal::SetValidateTextInputCallback(ZelTextFieldValidateTextInputCallback callback)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	validateTextInput = callback;
}

void ZelTextFieldInternal::setSessionEndedCallback(ZelTextFieldSessionEndedCallback callback)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	sessionEnded = callback;
}

// Handles a key in a fixed order: keys that end the session, then the clipboard keys, then the
// owner's check of the character, and last the editing model.
void ZelTextFieldInternal::OnTypedCharacterEvent(ZelText character, uint32_t modifierKeys)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	if (!state.focused)
		return;
	size_t count = 0;
	uint32_t *points = character ? ZelText_getUtf32Values(character, &count) : nullptr;
	uint32_t c = points && count == 1 ? points[0] : 0;
	free(points);
	if (count != 1)
		return;

	// Escape (27) ends the session in any field; Return (13) and Tab (9) do so only in a
	// single-line one and otherwise go on to the editing model. Character 3 ends it without
	// modifiers but means copy with them, so this test must stay ahead of the copy branch.
	if (c == 27 || (c == 3 && modifierKeys == 0) || (lineCount <= 1 && (c == 13 || c == 9)))
	{
		// Focus is cleared before the callbacks run, so a callback that types into this field is
		// ignored and cannot start editing again.
		state.focused = false;
		endSession();
		return;
	}
	if (c == 24)
	{
		ZelTextEdit_cut(&state.text, &state.editing);
		return;
	}
	if (c == 3)
	{
		ZelTextEdit_copy(&state.text, &state.editing);
		return;
	}
	if (c == 22)
	{
		ZelTextEdit_paste(&state.text, &state.editing);
		return;
	}
	// Control characters below 32, such as Return in a field of several lines, are not shown to
	// the validator.
	if (validateCharInput && c >= 32)
	{
		const STB_TexteditState &e = state.editing;
		// With a selection the character will replace it, so the position is the selection's lower
		// end: a selection dragged backwards from 5 to 2 gives 2. Without one it is the cursor.
		int at = e.select_start != e.select_end ? std::min(e.select_start, e.select_end) : e.cursor;
		at = std::clamp(at, 0, (int)state.text.points.size());
		ZelText current = state.text.text ? state.text.text : ZelText_make("");
		// The callback runs under the recursive lock and may set this field's text, which could
		// release the current one; the extra reference keeps its argument alive until it returns.
		ZelText_retain(current);
		// The callback takes a 16-bit position, so anything beyond 65535 is reported as 65535
		// instead of wrapping round to a small number.
		bool accepted = validateCharInput(current, c, (uint16_t)std::min(at, 0xFFFF));
		ZelText_release(current);
		if (!accepted)
			return;
	}
	stb_textedit_key(&state.text, &state.editing, ZelTextEdit_combineKeyAndModifier(c, modifierKeys));
}

// Finds the field's layer by id, then its direct child named "Text". A theme must give its text
// layer that name, or clicks set the focus without moving the cursor.
bool ZelTextFieldInternal::FindTextLayer(ZelRenderedLayers renderedLayers, uint64_t id, ZelSceneObject *textObject, ZelList_ZelSceneObject ancestors)
{
	ZelSceneObject layer = nullptr;
	if (!ZelRenderedLayers_findLayerId(renderedLayers, id, ancestors, &layer) || !layer)
		return false;
	ZelList_ZelSceneObject children = ZelSceneObject_getChildObjects(layer);
	ZelText textName = ZelText_make("Text");
	ZelText_retain(textName);
	bool found = false;
	// These lists count from 1, so the last index is the count itself.
	for (uint64_t i = 1; i <= ZelListGetCount_ZelSceneObject(children) && !found; ++i)
	{
		ZelSceneObject child = ZelListGetValue_ZelSceneObject(children, i);
		if (ZelText_areEqual(ZelSceneObject_getName(child), textName))
		{
			*textObject = child;
			// The text is a child of this layer, so the layer has to end the ancestor chain for
			// the inverse transform to include it.
			ZelListAppendValue_ZelSceneObject(ancestors, layer);
			found = true;
		}
	}
	ZelText_release(textName);
	return found;
}

bool ZelTextFieldInternal::GetTextLocalPosition(ZelRenderedLayers renderedLayers, uint64_t id, ZelPoint2d windowPoint, ZelPoint2d *localPoint)
{
	ZelList_ZelSceneObject ancestors = ZelListCreate_ZelSceneObject();
	ZelList_ZelSceneObject_retain(ancestors);
	ZelSceneObject text = nullptr;
	bool found = FindTextLayer(renderedLayers, id, &text, ancestors) &&
				 ZelRenderedLayers_getInverseTransformedPoint(renderedLayers, ancestors, text, localPoint, windowPoint);
	ZelList_ZelSceneObject_release(ancestors);
	return found;
}

bool ZelTextFieldInternal::OnRenderedLayersEvent(ZelRenderedLayers *renderedLayersPointer)
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	ZelRenderedLayers renderedLayers = renderedLayersPointer ? *renderedLayersPointer : nullptr;
	if (!renderedLayers)
		return false;
	bool changed = false;
	unsigned long pixelsWide = 0, pixelsHigh = 0;
	float scale = 0;
	if (ZelRenderedLayers_getRenderingDimensions(renderedLayers, &pixelsWide, &pixelsHigh, &scale))
	{
		// A new size or scale asks for a redraw even without interactions, because CreateTextLayer
		// passes both to the theme.
		if ((float)pixelsWide != renderSize.x || (float)pixelsHigh != renderSize.y || scale != backingScaleFactor)
			changed = true;
		renderSize = ZelPoint2d{(float)pixelsWide, (float)pixelsHigh};
		backingScaleFactor = scale;
	}
	ZelList_ZelInteraction interactions = ZelRenderedLayers_getInteractions(renderedLayers);
	uint64_t count = ZelListGetCount_ZelInteraction(interactions);
	if (count == 0)
		return changed;

	bool wasHovered = state.hovered, wasFocused = state.focused;
	for (uint64_t i = 1; i <= count; ++i)
	{
		ZelInteraction interaction = ZelListGetValue_ZelInteraction(interactions, i);
		state.hovered = ZelRenderedLayers_isPointInLayerId(renderedLayers, layerId, interaction.position);
		ZelPoint2d local;
		if (interaction.type == ZelInteractionType_Press || interaction.type == ZelInteractionType_Click)
		{
			// A press inside the field gives it focus and one outside takes it away; the session
			// itself ends only after the loop.
			state.focused = state.hovered;
			if (state.focused && GetTextLocalPosition(renderedLayers, layerId, interaction.position, &local))
			{
				// A double click extends from the cursor to separators and a triple click to line
				// ends. Higher click counts leave the selection as it is.
				if (interaction.clickCount == 1)
					stb_textedit_click(&state.text, &state.editing, local.x, local.y);
				else if (interaction.clickCount == 2)
					ZelTextEdit_selectFromCursorToSeparator(&state.text, &state.editing, ZelTextEdit_isSeparator);
				else if (interaction.clickCount == 3)
					ZelTextEdit_selectFromCursorToSeparator(&state.text, &state.editing, ZelTextEdit_isNewLine);
				changed = true;
			}
		}
		else if (interaction.type == ZelInteractionType_Drag && state.focused)
		{
			// Once focused, a drag is followed even when the pointer has left the field, since
			// hover is not tested here.
			if (GetTextLocalPosition(renderedLayers, layerId, interaction.position, &local) &&
				stb_textedit_drag(&state.text, &state.editing, local.x, local.y))
				changed = true;
		}
	}
	// Compared with the state before the first interaction, so a batch ends the session at most
	// once, however many presses it holds.
	if (state.hovered != wasHovered || state.focused != wasFocused)
	{
		changed = true;
		if (wasFocused && !state.focused)
			endSession();
	}
	return changed;
}

void ZelTextFieldInternal::OnLostFocus()
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	endSession();
}

void ZelTextFieldInternal::endSession()
{
	if (validateTextInput)
	{
		// An empty slot holds NULL, but callbacks are given "" instead.
		ZelText current = state.text.text ? state.text.text : ZelText_make("");
		ZelText_retain(current);
		ZelText replacement = nullptr;
		if (validateTextInput(userData, current, &replacement))
		{
			setTextLocked(replacement);
			// Disposes of a replacement that nobody else holds.
			ZelText_retain(replacement);
			ZelText_release(replacement);
		}
		ZelText_release(current);
	}
	if (sessionEnded)
	{
		// Read again from the slot, because the validation above may have replaced the text.
		ZelText current = state.text.text ? state.text.text : ZelText_make("");
		ZelText_retain(current);
		sessionEnded(userData, current);
		ZelText_release(current);
	}
}

ZelLayer ZelTextFieldInternal::CreateTextLayer()
{
	std::lock_guard<std::recursive_mutex> hold(lock);
	// The old text data goes before rendering, and the borrowed pointer is cleared with it, so the
	// editing state does not point at freed data if the theme delivers none.
	ZelRelease(state.textData);
	state.textData = nullptr;
	state.editing.textData = nullptr;

	ZelUiTheme specific = ZelUiTheme_getSpecificTheme(theme, "ZelUiThemeTextField");
	// The lookup may return a new default theme at count 0; this reference keeps it alive through
	// render, and the release below disposes of it.
	ZelUiTheme_retain(specific);
	auto *textFieldTheme = dynamic_cast<ZelUiThemeTextField *>(specific);
	ZelLayer layer = nullptr;
	if (textFieldTheme)
	{
		const STB_TexteditState &e = state.editing;
		ZelImageTextData textData = nullptr;
		// The editing state counts code points while the theme gets UTF-16 offsets: behind a
		// single emoji, cursor 1 becomes 2.
		layer = textFieldTheme->render(renderSize, backingScaleFactor, state.text.text, state.placeholder, (int32_t)std::min<int64_t>(lineCount, INT32_MAX),
									   (int32_t)zel::ui::utf16Position(&state.text, e.cursor),
									   (int32_t)zel::ui::utf16Position(&state.text, e.select_start),
									   (int32_t)zel::ui::utf16Position(&state.text, e.select_end), position, width, anchor, state.hovered,
									   state.focused, &textData);
		if (textData)
		{
			ZelRetain(textData);
			state.textData = textData;
			state.editing.textData = textData;
		}
	}
	// Each rendering carries the same id, which is how the next rendered layers are searched for
	// this field.
	ZelLayer_setId(layer, layerId);
	ZelUiTheme_release(specific);
	return layer;
}

// ---------------------------------------------------------------- the handle

ZelTextField ZelTextField_make(int64_t lineCount, void *userData)
{
	ZelTextField field = new ZelTextFieldInternal(lineCount, userData);
	// The field stays at count 0 until the owner retains it; the last release then calls
	// ZelTextField_free.
	ZelRegisterF(field, ZelTextField_free, "ZelTextField", 29, "ZelTextField_make", "textField");
	return field;
}

void ZelTextField_free(void *textField)
{
	delete static_cast<ZelTextFieldInternal *>(textField);
}

void ZelTextField_onTypedCharacter(ZelTextField field, ZelText character, uint32_t modifierKeys)
{
	if (field)
		field->OnTypedCharacterEvent(character, modifierKeys);
}

bool ZelTextField_onRenderedLayers(ZelTextField field, ZelRenderedLayers *renderedLayers)
{
	return field && field->OnRenderedLayersEvent(renderedLayers);
}

ZelLayer ZelTextField_createTextLayer(ZelTextField field)
{
	return field ? field->CreateTextLayer() : nullptr;
}

void ZelTextField_setLineCount(ZelTextField field, int64_t lineCount)
{
	if (field)
		field->SetLineCount(lineCount);
}

void ZelTextField_setLayerPosition(ZelTextField field, ZelPoint2d position)
{
	if (field)
		field->SetPosition(position);
}

void ZelTextField_setLayerWidth(ZelTextField field, double width)
{
	if (field)
		field->SetWidth(width);
}

void ZelTextField_setLayerAnchor(ZelTextField field, ZelAnchor anchor)
{
	if (field)
		field->SetAnchor(anchor);
}

void ZelTextField_setTheme(ZelTextField field, ZelUiTheme theme)
{
	if (field)
		field->SetTheme(theme);
}

void ZelTextField_setText(ZelTextField field, ZelText text)
{
	if (field)
		field->SetText(text);
}

void ZelTextField_setPlaceholderText(ZelTextField field, ZelText text)
{
	if (field)
		field->SetPlaceholderText(text);
}

void ZelTextField_setValidateCharInputCallback(ZelTextField field, ZelTextFieldValidateCharInputCallback callback)
{
	if (field)
		field->SetValidateCharInputCallback(callback);
}

void ZelTextField_setValidateTextInputCallback(ZelTextField field, ZelTextFieldValidateTextInputCallback callback)
{
	if (field)
		field->SetValidateTextInputCallback(callback);
}

void ZelTextField_setSessionEndedCallback(ZelTextField field, ZelTextFieldSessionEndedCallback callback)
{
	if (field)
		field->setSessionEndedCallback(callback);
}

ZelText ZelTextField_getText(ZelTextField field)
{
	// Without a field the caller still gets a text, not NULL.
	return field ? field->GetText() : ZelText_make("");
}
