/*
 * Runs a text field that holds a number and sends out its layer and its value. Typed characters
 * arrive from the keyboard listener and port values through the node event, and both work on the
 * field under the block's lock. The field calls back to filter characters, to rewrite the text
 * when editing ends and to report the end of a session, which fires the number. Positive infinity
 * stands for no number on all these paths. Trigger start must come before typing, because typing
 * uses the trigger stored there.
 */
#include "ZelKeyboard.h"
#include "ZelNodeClass.h"
#include "ZelNodeWindow.h"
#include "ZelNumberFormat.h"
#include "ZelTextField.h"
#include "ZelUiEntries.h"
#include "ZelWidgetPointer.h"

#include <cmath>
#include <cstring>
#include <mutex>

ZEL_CLASS_DETAILS(zel_ui_make_number, "Make Number Field", "1.0.0",
	",\"dependencies\":[\"ZelNumberFormat\",\"ZelTextField\"],\"node\":{\"exampleCompositions\":[]}")

namespace
{
struct NumberField
{
	// True until the first node event, which applies setValue even when that port did not fire.
	bool firstEvent;
	ZelRenderedLayers rendered;   ///< retained
	ZelTextField textField;       ///< retained
	ZelKeyboard keyboard;         ///< retained
	ZelLayerTrigger updatedLayer; ///< from trigger start
	ZelRealTrigger updatedValue;  ///< from trigger start
	double lastValue;             ///< the last number read from the field; +∞: none
	ZelText placeholderText;      ///< retained
	// Below 1 the field takes whole numbers only.
	int64_t maximumDecimalPlaces;
	ZelAnchor anchor;
	ZelPoint2d position;
	double width;
	ZelUiTheme theme;             ///< retained
	/// Typing (main thread) and events (chain threads) both drive the text
	/// field and the last value; this lock keeps them apart. Recursive: the
	/// field's end-of-editing callbacks come back here while it is held.
	std::recursive_mutex lock;
};
static_assert(std::is_trivially_destructible_v<std::recursive_mutex>, "the block is freed without its destructor");

/// A text this scope holds one reference to.
class HeldText
{
public:
	// For a new text with count 0 this is the first reference, so the release at the end of the
	// scope frees the text unless something else has retained it by then.
	explicit HeldText(ZelText text) : text(text)
	{
		ZelText_retain(text);
	}
	~HeldText()
	{
		ZelText_release(text);
	}
	// A copied holder would release a reference it never took.
	HeldText(const HeldText &) = delete;
	HeldText &operator=(const HeldText &) = delete;
	operator ZelText() const
	{
		return text;
	}

private:
	ZelText text;
};

// The text comes back unretained: the caller wraps it in a HeldText or passes it to the field as
// the replacement.
ZelText formatNumber(int64_t maximumDecimalPlaces, double value)
{
	return ZelNumberFormat_format(ZelNumberFormat_Decimal, 1, 0, maximumDecimalPlaces, false, value);
}

// The callback gets no block, so the decimal setting is carried by which of these two functions is
// installed.
bool validateCharInputInteger(ZelText text, uint32_t character, uint16_t position)
{
	return zel::node::number::validateCharInput(text, character, position, false);
}

bool validateCharInputDecimal(ZelText text, uint32_t character, uint16_t position)
{
	return zel::node::number::validateCharInput(text, character, position, true);
}

// Has to run after each change of maximumDecimalPlaces, since the installed function decides
// whether a separator can be typed: 0 installs the integer one, 2 the decimal one.
void setCharacterValidator(NumberField *block)
{
	ZelTextField_setValidateCharInputCallback(block->textField,
		block->maximumDecimalPlaces < 1 ? validateCharInputInteger : validateCharInputDecimal);
}

/// At the end of editing: the text becomes the number in canonical form, or nothing.
bool validateTextInput(void *userData, ZelText text, ZelText *replacement)
{
	NumberField *block = static_cast<NumberField *>(userData);
	std::lock_guard guard(block->lock);
	double value = zel_ui_make_number_parseNumber(text);
	*replacement = std::isinf(value) ? nullptr : formatNumber(block->maximumDecimalPlaces, value);
	return true;
}

// Fires only a finite number that differs from the last one, but stores the result either way. If
// the field held 5 and is emptied, infinity is stored and nothing fires; entering 5 again then
// counts as a change and fires. The trigger runs with the lock held.
void zel_ui_make_number_sessionEnded(void *userData, ZelText text)
{
	NumberField *block = static_cast<NumberField *>(userData);
	std::lock_guard guard(block->lock);
	double value = zel_ui_make_number_parseNumber(text);
	if (block->updatedValue && std::isfinite(value) && !ZelReal_areEqual(value, block->lastValue))
		block->updatedValue(value);
	block->lastValue = value;
}

// The trigger is a parameter because an event brings its own, while typing has only the one stored
// at trigger start.
void fireLayer(NumberField *block, ZelLayerTrigger updatedLayer)
{
	zel::node::widget::fire(ZelTextField_createTextLayer(block->textField), updatedLayer);
}
}

bool zel::node::number::validateCharInput(ZelText text, uint32_t character, uint16_t position, bool allowDecimal)
{
	// Both guards protect the strchr call. It would find the terminating zero for character 0, and
	// it narrows its argument to a char, so U+012D would be cut to 0x2D and pass as a minus sign.
	if (character == 0 || character > 0x7f || !strchr("-.,0123456789", (int)character))
		return false;
	if (character == '-')
		return position == 0;
	// One separator of either kind is allowed. After "1,234" a point is refused, so digit grouping
	// cannot be typed together with decimals.
	if (character == '.' || character == ',')
		return allowDecimal && !(text && (strchr(text, '.') || strchr(text, ',')));
	return true;
}

namespace
{
/// One typed character from the keyboard listener (main thread).
void typeCharacter(NumberField *block, ZelText character, uint32_t modifierKeys)
{
	std::lock_guard guard(block->lock);
	// The field handles the character first, so the layer fired next already shows its effect.
	ZelTextField_onTypedCharacter(block->textField, character, modifierKeys);
	fireLayer(block, block->updatedLayer);
}
}

ZelText zel::node::number::text(void **slot)
{
	NumberField *block = zel::node::blockIn<NumberField>(slot);
	if (!block)
		return nullptr;
	// Keeps the text from being read while a typed character or an event is changing the field.
	std::lock_guard guard(block->lock);
	return ZelTextField_getText(block->textField);
}

// Null, empty and unreadable text all give positive infinity. Without the NaN conversion,
// unreadable text would pass the isinf test in validateTextInput and be formatted as if it were a
// number.
extern "C" double zel_ui_make_number_parseNumber(ZelText text)
{
	if (!text || ZelText_isEmpty(text))
		return INFINITY;
	double value = ZelReal_makeFromLocalizedText(text);
	return std::isnan(value) ? INFINITY : value;
}

extern "C" void *zel_ui_make_number__nodeInstanceInit(void)
{
	NumberField *block = zel::node::newInstanceBlock<NumberField>("zel.ui.make.number", 144, "instance");
	block->firstEvent = true;
	block->rendered = ZelRenderedLayers_makeEmpty();
	ZelRenderedLayers_retain(block->rendered);
	// The block goes along as the user data that the field's callbacks cast back, so it has to
	// outlive the field's use of them.
	block->textField = ZelTextField_make(1, block);
	ZelRetain(block->textField);
	ZelTextField_setSessionEndedCallback(block->textField, zel_ui_make_number_sessionEnded);
	block->keyboard = ZelKeyboard_make();
	ZelRetain(block->keyboard);
	// No number has been read yet, so the first finite one counts as a change.
	block->lastValue = INFINITY;
	return block;
}

extern "C" void zel_ui_make_number__nodeInstanceTriggerStart(void **slot, ZelRenderedLayers renderedLayers, ZelInteger maximumDecimalPlaces,
	ZelLayerTrigger updatedLayer, ZelRealTrigger updatedValue)
{
	NumberField *block = zel::node::blockIn<NumberField>(slot);
	if (!block)
		return;
	{
		// The triggers and validators are in place before listening starts below, because a typed
		// character needs them at once. The lock is let go at the end of this scope, before the
		// keyboard is called.
		std::lock_guard guard(block->lock);
		zel::node::widget::refresh(block->rendered, renderedLayers);
		block->updatedLayer = updatedLayer;
		block->updatedValue = updatedValue;
		block->maximumDecimalPlaces = maximumDecimalPlaces;
		setCharacterValidator(block);
		ZelTextField_setValidateTextInputCallback(block->textField, validateTextInput);
	}
	// The window is chosen once, here; none yet means typing in any window.
	ZelKeyboard_startListeningForTypingWithCallback(block->keyboard, nullptr, nullptr,
		[block](ZelText character, uint32_t modifiers) { typeCharacter(block, character, modifiers); },
		zel::node::viewOf(zel::node::windowIn(block->rendered)));
}

// Passes changed inputs to the field, then applies the set value, then the window's interactions,
// and fires at most one layer itself, at the end. That order lets the layer show everything the
// event brought.
extern "C" void zel_ui_make_number__nodeInstanceEvent(void **slot, ZelRenderedLayers renderedLayers, bool renderedLayersEvent,
	ZelReal setValue, bool setValueEvent, ZelText placeholderText, ZelInteger maximumDecimalPlaces, ZelAnchor anchor, ZelPoint2d position,
	ZelReal width, ZelUiTheme theme, ZelLayerTrigger updatedLayer, ZelRealTrigger updatedValue)
{
	NumberField *block = zel::node::blockIn<NumberField>(slot);
	if (!block)
		return;
	std::lock_guard guard(block->lock);
	zel::node::widget::refresh(block->rendered, renderedLayers);
	bool changed = false;

	// The stored and compared text is the port's own. The field gets a version with line breaks
	// shown as a return sign, which would not compare equal to the input.
	if (zel::node::widget::storeCounted(block->placeholderText, placeholderText, ZelText_areEqual, ZelText_retain, ZelText_release))
	{
		changed = true;
		HeldText lineBreak(ZelText_make("\n"));
		HeldText returnSign(ZelText_make("⏎"));
		HeldText shown(ZelText_replace(placeholderText, lineBreak, returnSign));
		ZelTextField_setPlaceholderText(block->textField, shown);
	}
	// Done before setValue is formatted below, so a new number of decimal places already applies
	// to a value set in the same event.
	if (zel::node::widget::store(block->maximumDecimalPlaces, maximumDecimalPlaces, ZelInteger_areEqual))
	{
		changed = true;
		setCharacterValidator(block);
	}
	if (zel::node::widget::store(block->anchor, anchor, ZelAnchor_areEqual))
	{
		changed = true;
		ZelTextField_setLayerAnchor(block->textField, anchor);
	}
	if (zel::node::widget::store(block->position, position, ZelPoint2d_areEqual))
	{
		changed = true;
		ZelTextField_setLayerPosition(block->textField, position);
	}
	if (zel::node::widget::store(block->width, width, ZelReal_areEqual))
	{
		changed = true;
		ZelTextField_setLayerWidth(block->textField, width);
	}
	if (zel::node::widget::storeCounted(block->theme, theme, ZelUiTheme_areEqual, ZelUiTheme_retain, ZelUiTheme_release))
	{
		changed = true;
		ZelTextField_setTheme(block->textField, theme);
	}

	if (setValueEvent || block->firstEvent)
	{
		block->firstEvent = false;
		// An infinite input of either sign empties the field.
		if (std::isinf(setValue))
			ZelTextField_setText(block->textField, nullptr);
		else
		{
			HeldText formatted(formatNumber(block->maximumDecimalPlaces, setValue));
			ZelTextField_setText(block->textField, formatted);
		}
		// The number is read back from the field instead of taken from setValue, so that the fired
		// value agrees with the text. If 2.4 is formatted without decimals as 2, then 2 is fired
		// and stored.
		HeldText shown(ZelTextField_getText(block->textField));
		double value = zel_ui_make_number_parseNumber(shown);
		if (!ZelReal_areEqual(value, block->lastValue))
		{
			changed = true;
			if (std::isfinite(value) && updatedValue)
				updatedValue(value);
			block->lastValue = value;
		}
	}
	// The window goes to the field only when its own port fired. Otherwise a change of another
	// input would hand over the same interactions again.
	if (renderedLayersEvent && ZelTextField_onRenderedLayers(block->textField, &block->rendered))
		changed = true;
	if (changed)
		fireLayer(block, updatedLayer);
}

// The generated code hands over the updatedLayer trigger too; it is not used.
extern "C" void zel_ui_make_number__nodeInstanceTriggerStop(void **slot, ZelLayerTrigger)
{
	// Ends only the listening. The field and its text stay, so a later trigger start can go on
	// with them.
	if (NumberField *block = zel::node::blockIn<NumberField>(slot))
		ZelKeyboard_stopListening(block->keyboard);
}

extern "C" void zel_ui_make_number__nodeInstanceFini(void **slot)
{
	NumberField *block = zel::node::blockIn<NumberField>(slot);
	if (!block)
		return;
	// The guard unlocks the block's mutex on return, so the block's memory has to last beyond this
	// function's body.
	std::lock_guard guard(block->lock);
	zel::node::widget::releaseHeld(block->rendered, block->placeholderText, block->theme);
	ZelRelease(block->textField);
	ZelRelease(block->keyboard);
	block->textField = nullptr;
	block->keyboard = nullptr;
}
