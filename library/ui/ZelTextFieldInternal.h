#pragma once
/**
 * The object behind a ZelTextField handle (ZelTextField.h): the text, its
 * placeholder, the editing state, the layer geometry, the theme and the
 * owner's callbacks. Every public method takes the field's lock; the
 * contract is ZelTextField.h's.
 */

#include "ZelTextEdit.h"
#include "ZelTextField.h"

#include <mutex>

/// The editing state of one field.
struct ZelTextFieldState
{
	ZelTextEditSlot text;                   ///< one reference held; NULL: empty
	ZelText placeholder = nullptr;          ///< one reference held
	ZelImageTextData textData = nullptr;    ///< of the last rendering; one reference held
	STB_TexteditState editing = {};         ///< cursor, selection, undo; points at textData
	bool hovered = false;
	bool focused = false;

	explicit ZelTextFieldState(int lineLimit);
	~ZelTextFieldState();
	ZelTextFieldState(const ZelTextFieldState &) = delete;
	ZelTextFieldState &operator=(const ZelTextFieldState &) = delete;
};

struct ZelTextFieldInternal
{
	ZelTextFieldInternal(int64_t lineCount, void *userData);
	~ZelTextFieldInternal();

	void SetText(ZelText text);
	ZelText GetText();
	void SetPlaceholderText(ZelText text);
	void SetLineCount(int64_t count);
	void SetPosition(ZelPoint2d position);
	void SetWidth(double width);
	void SetAnchor(ZelAnchor anchor);
	void SetTheme(ZelUiTheme theme);
	void SetValidateCharInputCallback(ZelTextFieldValidateCharInputCallback callback);
	void SetValidateTextInputCallback(ZelTextFieldValidateTextInputCallback callback);
	void setSessionEndedCallback(ZelTextFieldSessionEndedCallback callback);
	void OnTypedCharacterEvent(ZelText character, uint32_t modifierKeys);
	bool OnRenderedLayersEvent(ZelRenderedLayers *renderedLayers);
	void OnLostFocus();
	ZelLayer CreateTextLayer();
	bool FindTextLayer(ZelRenderedLayers renderedLayers, uint64_t layerId, ZelSceneObject *textObject, ZelList_ZelSceneObject ancestors);
	bool GetTextLocalPosition(ZelRenderedLayers renderedLayers, uint64_t layerId, ZelPoint2d windowPoint, ZelPoint2d *localPoint);

	void *const userData;
	ZelTextFieldState state;
	const uint64_t layerId;
	ZelPoint2d renderSize = {512, 512};
	double backingScaleFactor = 1;
	ZelPoint2d position = {0, 0};
	double width = 0;
	ZelAnchor anchor = 5;
	ZelUiTheme theme = nullptr;
	int64_t lineCount;
	ZelTextFieldValidateCharInputCallback validateCharInput = nullptr;
	ZelTextFieldValidateTextInputCallback validateTextInput = nullptr;
	ZelTextFieldSessionEndedCallback sessionEnded = nullptr;

private:
	/// Held by every public method; recursive, since the end of a session sets the text.
	std::recursive_mutex lock;
	void setTextLocked(ZelText text);
	void endSession();
};
