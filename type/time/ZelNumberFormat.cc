/*
 * Turns a number into text through ICU, in the user's locale. The formatting function picks an ICU
 * style, copies the locale's name and builds a key from both plus the digit counts and grouping. A
 * cache, one per thread, looks up that key and hands back a formatter already set up for it, or
 * makes one. Formatters are configured once, before they enter the cache, so equal keys can share
 * one. Failures are logged and end in an empty text.
 */
#include "ZelNumberFormat.h"

#include "ZelList_ZelNumberFormat.h"
#include "ZelLocale.h"
#include "ZelModuleLog.h"

#include <unicode/unum.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const zel::type::EnumerationValue numberFormats[] = {
	{ZelNumberFormat_Decimal, "decimal", "Decimal"},
	{ZelNumberFormat_Percentage, "percentage", "Percentage"},
	{ZelNumberFormat_Currency, "currency", "Currency"},
};

/// The low 32 bits of a count, as the formatter takes it; negative counts mean none.
int32_t formatterCount(int64_t count)
{
	// The unsigned steps make the cut a plain modulo: 4294967298 (2^32 + 2) gives 2, while
	// 2147483648 comes out negative in 32 bits and so gives 0.
	int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(count)));
	return low < 0 ? 0 : low;
}

/// What a formatter is made for.
struct FormatterKey
{
	// Each setting that get() applies must be here and in the comparison; one left out would let a
	// call receive a formatter made for another value of it.
	UNumberFormatStyle style;
	std::string localeName;
	int32_t minimumIntegerDigits, minimumFractionDigits, maximumFractionDigits;
	bool grouping;
	bool operator==(const FormatterKey &other) const
	{
		return style == other.style && localeName == other.localeName && minimumIntegerDigits == other.minimumIntegerDigits &&
			   minimumFractionDigits == other.minimumFractionDigits && maximumFractionDigits == other.maximumFractionDigits &&
			   grouping == other.grouping;
	}
};

/// The formatters this thread made, the most recently used last: making one,
/// or changing one of its attributes, costs ICU many times the formatting, and
/// the overlay and the control window format their times every frame with a
/// few fixed settings.
class FormatterCache
{
public:
	~FormatterCache()
	{
		for (Entry &entry : entries)
			unum_close(entry.formatter);
	}

	/// The formatter (owned by the cache) made for `key`; NULL, logged, when ICU makes none.
	UNumberFormat *get(const FormatterKey &key)
	{
		for (size_t i = 0; i < entries.size(); ++i)
			if (entries[i].key == key)
			{
				// Moves the hit to the back and keeps the order of the rest: with A, B, C a hit on
				// A leaves B, C, A. The front is thus the entry unused for longest.
				std::rotate(entries.begin() + i, entries.begin() + i + 1, entries.end());
				return entries.back().formatter;
			}
		UErrorCode status = U_ZERO_ERROR;
		UNumberFormat *formatter = unum_open(key.style, nullptr, 0, key.localeName.c_str(), nullptr, &status);
		if (U_FAILURE(status) || !formatter)
		{
			ZEL_LOG_ERROR("Couldn't make a number formatter for locale %s: %s.", key.localeName.c_str(), u_errorName(status));
			if (formatter)
				unum_close(formatter);
			return nullptr;
		}
		unum_setAttribute(formatter, UNUM_MIN_INTEGER_DIGITS, key.minimumIntegerDigits);
		// The minimum goes in before the maximum: ICU lowers it when a smaller maximum follows, so
		// a minimum of 3 with a maximum of 2 gives two places.
		unum_setAttribute(formatter, UNUM_MIN_FRACTION_DIGITS, key.minimumFractionDigits);
		unum_setAttribute(formatter, UNUM_MAX_FRACTION_DIGITS, key.maximumFractionDigits);
		unum_setAttribute(formatter, UNUM_GROUPING_USED, key.grouping ? 1 : 0);
		if (entries.size() >= maximumEntries)
		{
			// An entry doesn't close its own formatter, so that happens before the erase. A caller
			// must be done with its pointer before the next get() on its thread, which may close
			// it here.
			unum_close(entries.front().formatter);
			entries.erase(entries.begin());
		}
		entries.push_back({key, formatter});
		return formatter;
	}

private:
	static constexpr size_t maximumEntries = 16;
	struct Entry
	{
		FormatterKey key;
		UNumberFormat *formatter;
	};
	std::vector<Entry> entries;
};

// One per thread, so lookups need no lock, and the formatters are closed when the thread ends.
thread_local FormatterCache formatters;
}

ZEL_ENUMERATION_DEFINE(ZelNumberFormat, zel::type::Enumeration(numberFormats, ZelNumberFormat_Decimal))
ZEL_ENUMERATION_DEFINE_COMPARISONS(ZelNumberFormat)
ZEL_TYPE_MODULE_DETAILS(ZelNumberFormat, "Number Format", "How to convert a number into text.", "[]",
						"[\"ZelText\",\"ZelList_ZelNumberFormat\",\"CoreFoundation.framework\"]")

extern "C" ZelText ZelNumberFormat_format(ZelNumberFormat format, int64_t minimumIntegerDigits, int64_t minimumDecimalPlaces,
										  int64_t decimalPlaces, bool showThousandSeparator, double value)
{
	UNumberFormatStyle style = UNUM_DECIMAL;
	if (format == ZelNumberFormat_Percentage)
		style = UNUM_PERCENT;
	else if (format == ZelNumberFormat_Currency)
		style = UNUM_CURRENCY;

	std::string localeName;
	zel::locale::performWithUserLocale([&](const zel::locale::Locale &locale) { localeName = locale.icu.getName(); });

	UNumberFormat *formatter = formatters.get({style, localeName, formatterCount(minimumIntegerDigits), formatterCount(minimumDecimalPlaces),
		formatterCount(decimalPlaces), showThousandSeparator});
	if (!formatter)
		return ZelText_make("");
	UErrorCode status = U_ZERO_ERROR;
	UChar buffer[256];
	int32_t length = unum_formatDouble(formatter, value, buffer, 256, nullptr, &status);
	icu::UnicodeString formatted;
	// ICU then reports the full length without the terminator, hence the extra unit. The status
	// must be reset, since ICU functions do nothing when entered with a failure. 1e300 in decimal
	// style comes this way, with 301 digits.
	if (status == U_BUFFER_OVERFLOW_ERROR)
	{
		status = U_ZERO_ERROR;
		std::u16string large(static_cast<size_t>(length) + 1, u'\0');
		length = unum_formatDouble(formatter, value, large.data(), length + 1, nullptr, &status);
		formatted = icu::UnicodeString(large.data(), length);
	}
	else
		formatted = icu::UnicodeString(buffer, length);
	if (U_FAILURE(status))
	{
		ZEL_LOG_ERROR("Couldn't format the number %g: %s.", value, u_errorName(status));
		return ZelText_make("");
	}
	std::string utf8;
	formatted.toUTF8String(utf8);
	return ZelText_make(utf8.c_str());
}
