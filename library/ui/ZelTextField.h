#pragma once
/**
 * ZelTextField: an editable text field widget behind a reference-counted
 * handle. It takes typed characters and the pointer interactions of a
 * window's rendered layers, keeps focus and hover, edits its text through the
 * editing model (ZelTextEdit.h), validates input through its owner's
 * callbacks, and renders itself through the text-field theme of its theme.
 *
 * Ownership: ZelTextField_make returns a field at count 0 (registered with
 * ZelTextField_free as its deallocator); the owner retains and releases it.
 * Texts given to setters stay the caller's (the field keeps its own copy or
 * truncation); the theme is retained; the layer and the text that come back
 * are new, at count 0; rendered layers are only read during the call.
 *
 * Threads: every function may be called from any thread. Each takes the
 * field's own lock for its whole run, so typing on the main thread and
 * rendering or setting from event workers never interleave on one field.
 * The owner's callbacks run under that lock, which is recursive: they may
 * call the same field on their own thread. Cut, copy and paste reach the
 * clipboard on the main thread.
 *
 * Failure: a typed text of zero or several code points is ignored; a refused
 * character is dropped; nothing logs.
 */

#include "ZelModifierKey.h"
#include "ZelRenderedLayers.h"
#include "ZelUiTheme.h"

#include <cstdint>

typedef struct ZelTextFieldInternal *ZelTextField;

/// Answers whether `character` may be inserted at `position` (code points) of `text`.
typedef bool (*ZelTextFieldValidateCharInputCallback)(ZelText text, uint32_t character, uint16_t position);
/// At the end of an editing session: true makes the field take `*replacement`
/// (a new text, or NULL to empty the field); the field disposes of it.
typedef bool (*ZelTextFieldValidateTextInputCallback)(void *userData, ZelText text, ZelText *replacement);
/// After the session's validation, with the field's final text.
typedef void (*ZelTextFieldSessionEndedCallback)(void *userData, ZelText text);

extern "C" {
/// A field of at most `lineCount` lines (at least 1) whose callbacks get `userData`.
ZelTextField ZelTextField_make(int64_t lineCount, void *userData);
/// The deallocator; NULL is ignored.
void ZelTextField_free(void *textField);
/// One typed character with its modifier keys (ZelModifierKey bits).
void ZelTextField_onTypedCharacter(ZelTextField textField, ZelText character, uint32_t modifierKeys);
/// Hover, focus, clicks and drags from the rendered layers; true when the field must be drawn again.
bool ZelTextField_onRenderedLayers(ZelTextField textField, ZelRenderedLayers *renderedLayers);
/// The field drawn by its theme, carrying the field's layer id.
ZelLayer ZelTextField_createTextLayer(ZelTextField textField);
void ZelTextField_setLineCount(ZelTextField textField, int64_t lineCount);
void ZelTextField_setLayerPosition(ZelTextField textField, ZelPoint2d position);
void ZelTextField_setLayerWidth(ZelTextField textField, double width);
void ZelTextField_setLayerAnchor(ZelTextField textField, ZelAnchor anchor);
void ZelTextField_setTheme(ZelTextField textField, ZelUiTheme theme);
void ZelTextField_setText(ZelTextField textField, ZelText text);
void ZelTextField_setPlaceholderText(ZelTextField textField, ZelText text);
void ZelTextField_setValidateCharInputCallback(ZelTextField textField, ZelTextFieldValidateCharInputCallback callback);
void ZelTextField_setValidateTextInputCallback(ZelTextField textField, ZelTextFieldValidateTextInputCallback callback);
void ZelTextField_setSessionEndedCallback(ZelTextField textField, ZelTextFieldSessionEndedCallback callback);
/// A new copy of the current text ("" when empty).
ZelText ZelTextField_getText(ZelTextField textField);
}
