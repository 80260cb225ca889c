/*
 * Builds a readable name for a display from its EDID, from fixed vendor and model pairs, or from
 * the raw numbers. ZelScreen_getName finds the display in the current source's list and hands it
 * to makeDisplayName, which runs parseEdid first. An accepted EDID replaces the vendor, model and
 * serial reported with the display, and its manufacturer id goes through a binary search of the
 * PNP table. Serial and date of manufacture are appended last, whichever source gave the name.
 */
#include "ZelDisplayName.h"

#include "ZelModuleLog.h"
#include "ZelPnpIdTable.h"
#include "ZelTypeConvention.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace zel::input
{

namespace
{

constexpr size_t edidBlockLength = 128;
constexpr uint8_t edidHeader[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
/// The four 18-byte descriptors of the base block.
constexpr size_t descriptorOffsets[] = {54, 72, 90, 108};
constexpr uint8_t monitorNameTag = 0xFC;

/// The text of a display descriptor: up to 13 bytes, ended by a line feed,
/// padded with spaces; bytes outside printable ASCII become "?".
std::string descriptorText(const uint8_t *descriptor)
{
	std::string text;
	// The text starts after the five leading bytes of the descriptor, so bytes 5 to 17 are the 13
	// it can hold.
	for (size_t i = 5; i < 18 && descriptor[i] != 0x0A; ++i)
		text += descriptor[i] >= 0x20 && descriptor[i] < 0x7F ? static_cast<char>(descriptor[i]) : '?';
	// Only trailing spaces go. A name made of spaces alone becomes empty, which makeDisplayName
	// treats as no product.
	while (!text.empty() && text.back() == ' ')
		text.pop_back();
	return text;
}

/// The fixed names of displays known by vendor and model: manufacturer and product.
struct FixedName
{
	// Without a value the product stands alone in the name, with no "Manufacturer: " before it.
	std::optional<std::string> manufacturer;
	std::string product;
};

std::optional<FixedName> fixedName(uint32_t vendor, uint32_t model)
{
	if (vendor == 0x610 || vendor == 0x6161706C)
	{
		if (model == 0xA050)
			return FixedName{"Apple", "Built-in Liquid Retina XDR Display"};
		if (model == 0x61697270)
			return FixedName{"Apple", "AirPlay"};
		// Reached only after the exact models above, so it must stay last in this block.
		return FixedName{"Apple", "Display"};
	}
	if (vendor == 0x756E6B6E && model == 0x76697274)
		return FixedName{std::nullopt, "Virtual Display"};
	if (vendor == 0x46D && model == 0x100)
		return FixedName{std::nullopt, "Yam Display"};
	if (vendor == 0xF0F0)
	{
		// The model's high and low bytes each hold a number less one: 0x0F08 gives 15 + 1 and 8 +
		// 1, so the name ends in "16:9".
		std::string product = "BetterDummy " + std::to_string(static_cast<int>((model >> 8) + 1)) + ":" +
							  std::to_string(static_cast<int>((model & 0xFF) + 1));
		return FixedName{std::nullopt, product};
	}
	return std::nullopt;
}

void logDiagnostics(const std::string &name, const zel::screen::Display &display, uint32_t vendor, uint32_t model,
					uint32_t serial)
{
	// Variadic arguments are not converted to match the format, so the casts supply the types that
	// %zu, %f, %g and %p expect. Columns with no matching display field get constants.
	ZEL_LOG("[%-55s]  %5zux%-5zu (%4.0fx%-4.0f mm) @ %5gx%-5g  id=%02x  port=%x  vendor=0x%08x (%10u)  model=0x%08x (%10u)  "
			"serial=0x%08x (%10u)  unit=0x%04x (%5u)  active=%d  asleep=%d  online=%d  main=%d  builtin=%d  mirror=%s%s  "
			"gl=%d  stereo=%d  captured=%d  shield=%x  rotation=%g  cgcontext=%p  transfer=r(%g %g %g %7.5f) "
			"g(%g %g %g %7.5f) b(%g %g %g %7.5f)",
			name.c_str(), static_cast<size_t>(display.pixelWidth), static_cast<size_t>(display.pixelHeight),
			static_cast<double>(display.millimetreWidth), static_cast<double>(display.millimetreHeight),
			static_cast<double>(display.x), static_cast<double>(display.y), display.id, 0u, vendor, vendor, model, model,
			serial, serial, 0u, 0u, 1, 0, 1, display.isPrimary ? 1 : 0, 0, display.isMirrored ? "yes" : "no", "", 1, 0, 0,
			0u, display.rotation, static_cast<void *>(nullptr), 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0);
}

}

bool parseEdid(const uint8_t *bytes, size_t length, EdidInfo &info)
{
	// The length test comes before memcmp so that a short block is not read past its end. The null
	// test covers an empty vector, whose data() may be null.
	if (!bytes || length < edidBlockLength || memcmp(bytes, edidHeader, sizeof edidHeader) != 0)
		return false;
	// The 128 bytes must add up to 0 modulo 256. If the first 127 leave 0xF5, the last has to be
	// 0x0B. Bytes after the base block are not counted.
	uint8_t sum = 0;
	for (size_t i = 0; i < edidBlockLength; ++i)
		sum = static_cast<uint8_t>(sum + bytes[i]);
	if (sum != 0)
		return false;
	EdidInfo parsed;
	// Byte order differs between the two ids: 0x06, 0x10 gives manufacturer 0x0610, while 0x50,
	// 0xA0 gives product 0xA050.
	parsed.manufacturerId = static_cast<uint16_t>(bytes[8] << 8 | bytes[9]);
	parsed.productCode = static_cast<uint16_t>(bytes[10] | bytes[11] << 8);
	// Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 as an
	// int would reach the sign bit.
	parsed.serial = static_cast<uint32_t>(bytes[12]) | static_cast<uint32_t>(bytes[13]) << 8 |
					static_cast<uint32_t>(bytes[14]) << 16 | static_cast<uint32_t>(bytes[15]) << 24;
	parsed.week = bytes[16];
	// The result lies between 1990 and 2245, so makeDisplayName can use year 0 to mean that no
	// EDID was read.
	parsed.year = static_cast<uint16_t>(bytes[17] + 1990);
	for (size_t offset : descriptorOffsets)
	{
		const uint8_t *descriptor = bytes + offset;
		// A descriptor that starts with non-zero bytes holds a display timing, not text, so its
		// tag byte means nothing here.
		bool isDisplayDescriptor = descriptor[0] == 0 && descriptor[1] == 0 && descriptor[2] == 0;
		if (isDisplayDescriptor && descriptor[3] == monitorNameTag)
		{
			parsed.productName = descriptorText(descriptor);
			// The first name descriptor wins.
			break;
		}
	}
	info = parsed;
	return true;
}

std::string makeDisplayName(const zel::screen::Display &display)
{
	uint32_t vendor = display.vendor, model = display.model, serial = display.serial;
	std::optional<std::string> manufacturer, product;
	uint8_t week = 0;
	uint16_t year = 0;

	EdidInfo edid;
	if (parseEdid(display.edid.data(), display.edid.size(), edid))
	{
		vendor = edid.manufacturerId;
		model = edid.productCode;
		serial = edid.serial;
		// The returned text is malloc'ed, so it is copied into the string and then freed.
		char *company = ZelPnpId_getString(edid.manufacturerId);
		manufacturer = company;
		free(company);
		week = edid.week;
		year = edid.year;
		if (!edid.productName.empty())
			product = edid.productName;
	}
	else if (!display.edid.empty())
		ZEL_LOG_DEBUG("Display %u: ignored an EDID of %zu bytes (too short, no header or bad checksum).", display.id,
					  display.edid.size());

	// An accepted EDID has set the manufacturer by now, so the fixed names apply only to displays
	// without a usable EDID.
	if (!manufacturer && !product)
		if (std::optional<FixedName> fixed = fixedName(vendor, model))
		{
			manufacturer = fixed->manufacturer;
			product = fixed->product;
		}

	std::optional<std::string> name;
	if (product && !product->empty())
		name = manufacturer && !manufacturer->empty() ? *manufacturer + ": " + *product : *product;
	if (!name || name->empty())
	{
		// With a manufacturer but no product, the manufacturer alone is the name.
		if (manufacturer)
			name = manufacturer;
		else
		{
			// %04x is a minimum width. Two eight-digit numbers make a text of 53 characters, which
			// still fits.
			char generic[64];
			snprintf(generic, sizeof generic, "Unknown display (vendor 0x%04x, model 0x%04x)", vendor, model);
			name = generic;
		}
	}

	std::string details;
	auto addDetail = [&](const std::string &detail) {
		if (!details.empty())
			details += ", ";
		details += detail;
	};
	if (serial != 0)
		addDetail(std::to_string(serial));
	if (year != 0)
	{
		// Serial 1234, year 2021 and week 7 end the name with " (1234, 2021-W07)".
		char yearWeek[16];
		snprintf(yearWeek, sizeof yearWeek, "%d-W%02d", year, week);
		addDetail(yearWeek);
	}
	if (!details.empty())
		*name += " (" + details + ")";

	if (ZelIsDebugEnabled())
		logDiagnostics(*name, display, vendor, model, serial);
	return *name;
}

}

ZEL_MODULE_DETAILS(ZelPnpId, "{\"title\":\"Plug and Play IDs\",\"keywords\":[],\"version\":\"1.0.0\",\"dependencies\":[\"ZelText\"]}")

extern "C" char *ZelPnpId_getString(uint16_t manufacturerId)
{
	// Five bits per letter, with 1 becoming "A"; the top bit is ignored. 0x0610 splits into 1, 16
	// and 16, which gives "APP".
	char letters[4] = {
		static_cast<char>(((manufacturerId >> 10) & 0x1F) + 0x40),
		static_cast<char>(((manufacturerId >> 5) & 0x1F) + 0x40),
		static_cast<char>((manufacturerId & 0x1F) + 0x40),
		'\0',
	};
	// Searches the half-open range from low to high. The table must stay sorted by code in strcmp
	// order, or existing entries are missed.
	size_t low = 0, high = zel::input::pnpIdTableCount;
	while (low < high)
	{
		size_t middle = low + (high - low) / 2;
		int order = strcmp(zel::input::pnpIdTable[middle].code, letters);
		if (order == 0)
			return zel::type::copyText(zel::input::pnpIdTable[middle].name);
		if (order < 0)
			low = middle + 1;
		else
			high = middle;
	}
	// A code without an entry is returned as its own letters, copied so that the caller can free
	// either result alike.
	return zel::type::copyText(letters);
}

extern "C" ZelText ZelScreen_getName(uint32_t displayId)
{
	std::vector<zel::screen::Display> displays;
	zel::screen::currentSource()->getDisplays(displays);
	// Stands in when no listed display has the id. The pointer below refers either to it or into
	// the list, so both must outlive the call to makeDisplayName.
	zel::screen::Display unknown;
	unknown.id = displayId;
	const zel::screen::Display *display = &unknown;
	for (const zel::screen::Display &candidate : displays)
		if (candidate.id == displayId)
			display = &candidate;
	return ZelText_make(zel::input::makeDisplayName(*display).c_str());
}
