#pragma once
// Helpers for the text tests: the sample texts, taking results, a fixture that
// pins the user locale and checks that every text made is freed.

#include "ZelLocale.h"
#include "ZelText.h"

#include "ZelHeap.h"

#include <gtest/gtest.h>

#include <string>

namespace sample
{
inline const char *const eAcuteComposed = "\xC3\xA9";     // é, U+00E9
inline const char *const eAcuteDecomposed = "e\xCC\x81";  // e + U+0301
inline const char *const fullWidthA = "\xEF\xBC\xA1";     // Ａ, U+FF21
inline const char *const emoji = "\xF0\x9F\x98\x80";      // 😀, U+1F600
inline const char *const invalid = "a\xFF\xFE";           // not UTF-8
inline const char *const replacement = "\xEF\xBF\xBD";    // U+FFFD
inline const char *const ellipsis = "\xE2\x80\xA6";       // …
}

/// The bytes of a new text (or "<NULL>"); frees the text, which must have a count of 0.
inline std::string take(ZelText text)
{
	if (!text)
		return "<NULL>";
	EXPECT_EQ(ZelHeap_getReferenceCount(text), 0) << "results are new texts at count 0";
	std::string bytes = text;
	ZelText_retain(text);
	ZelText_release(text);
	return bytes;
}

/// A new text for a test, retained; give it back with ZelText_release.
inline ZelText hold(const char *bytes)
{
	ZelText text = ZelText_make(bytes);
	ZelText_retain(text);
	return text;
}

/// Pins the user locale to en_US and checks that each test frees what it makes.
class TextTest : public testing::Test
{
protected:
	void SetUp() override { registeredAtStart = ZelHeap_getRegisteredCount(); }
	void TearDown() override { EXPECT_EQ(ZelHeap_getRegisteredCount(), registeredAtStart) << "a text was leaked or freed twice"; }

	zel::locale::ScopedUserLocale locale{"en_US"};
	size_t registeredAtStart = 0;
};
