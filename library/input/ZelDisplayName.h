#pragma once
/**
 * Display names: "Manufacturer: Product (details)" for a display, from its
 * EDID and the PNP registry of manufacturer codes.
 *
 * The name is built from, in priority: the EDID (manufacturer code, serial,
 * week and year of manufacture, and the monitor-name descriptor as the
 * product), fixed names for a few virtual and built-in displays known by
 * vendor and model, and finally a text with the raw vendor and model numbers.
 * An EDID is used only when it is a whole base block (128 bytes or more),
 * starts with the EDID header and has a correct checksum; any other EDID
 * counts as absent, and nothing past its end is ever read.
 *
 * Everything here may run on any thread. Nothing fails: unknown data gives
 * the generic name.
 */

#include "ZelScreenPlatform.h"
#include "ZelText.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

/// The company name of a 16-bit EDID manufacturer id (three 5-bit letters,
/// 1 = "A"), else the three letters themselves. malloc'ed; the caller frees it.
char *ZelPnpId_getString(uint16_t manufacturerId);

/// The name of the online display `displayId`; for a display that is not
/// online, the generic name of vendor 0 and model 0. A new text (count 0).
ZelText ZelScreen_getName(uint32_t displayId);

}

namespace zel::input
{

/// The fields of an EDID base block that names use.
struct EdidInfo
{
	uint16_t manufacturerId = 0; ///< bytes 8-9, big-endian
	uint16_t productCode = 0;    ///< bytes 10-11, little-endian
	uint32_t serial = 0;         ///< bytes 12-15, little-endian
	uint8_t week = 0;            ///< byte 16
	uint16_t year = 0;           ///< byte 17 + 1990
	std::string productName;     ///< the monitor-name descriptor (tag 0xFC), trimmed; empty when none
};

/// Reads an EDID base block; false (info untouched) for a block that is too
/// short, lacks the header or has a bad checksum.
bool parseEdid(const uint8_t *bytes, size_t length, EdidInfo &info);

/// The name of `display` (its EDID, or its vendor, model and serial without one).
std::string makeDisplayName(const zel::screen::Display &display);

}
