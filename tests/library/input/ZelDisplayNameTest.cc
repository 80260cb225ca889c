// Display names: EDID fixtures made in the test (good, short, damaged, unknown
// vendor), the PNP lookup and the fixed names of displays without an EDID.

#include "InputTestSupport.h"

#include "ZelDisplayName.h"

#include <gtest/gtest.h>

// Checks how a display gets its readable name, from the packed three-letter vendor code up to the
// lookup by display id. A vendor code becomes a registry name, or its bare letters when the
// registry has none. A display with a usable EDID block is named from that block, and otherwise
// from its own vendor, model and serial numbers. The last test installs a null screen source, so
// the lookup does not depend on the displays attached.
TEST(ZelPnpId, CodesAndLetters)
{
	EXPECT_EQ(takeText(ZelPnpId_getString(0x10AC)), "Dell Inc.");
	EXPECT_EQ(takeText(ZelPnpId_getString(0x0610)), "Apple Computer Inc");
	// Letter code 0 gives "@", 27 to 31 the characters after "Z".
	EXPECT_EQ(takeText(ZelPnpId_getString(1 << 10 | 1 << 5 | 0)), "AA@");
	EXPECT_EQ(takeText(ZelPnpId_getString(0x7FFF)), "___");
	EXPECT_EQ(takeText(ZelPnpId_getString(0xFFFF)), "___");
	// Registry names outside ASCII come through as UTF-8.
	uint16_t ebs = ('E' - 0x40) << 10 | ('B' - 0x40) << 5 | ('S' - 0x40);
	EXPECT_EQ(takeText(ZelPnpId_getString(ebs)), "EBS Euchner B\xC3\xBCro- und Schulsysteme GmbH");
}

TEST(ZelDisplayName, NamesFromEdidAndFallbacks)
{
	std::vector<uint8_t> dell = makeEdid("DEL", 0xA0C4, 321, 10, 30, "DELL U2720Q");

	// One byte less than the 128-byte base block is enough for the EDID to be rejected.
	std::vector<uint8_t> shortBlock(dell.begin(), dell.begin() + 127);
	std::vector<uint8_t> tiny(dell.begin(), dell.begin() + 17);
	std::vector<uint8_t> badChecksum = dell;
	badChecksum[127] ^= 1;
	std::vector<uint8_t> noHeader = dell;
	noHeader[0] = 1;
	// Byte 0 went up by 1, so the checksum goes down by 1 and the sum still fits. The header is
	// then the sole reason for rejection.
	noHeader[127] = static_cast<uint8_t>(noHeader[127] - 1);

	struct Row
	{
		const char *what;
		std::vector<uint8_t> edid;
		// These numbers matter when the EDID is missing or rejected; the rows with a good EDID
		// leave them at 0.
		uint32_t vendor, model, serial;
		const char *name;
	};
	// The year byte counts from 1990, so 30 gives 2020 and 33 gives 2023. A serial of 0 is left
	// out of the brackets. For the dummy, each byte of model 0x0102 is raised by one, giving 2:3.
	const Row rows[] = {
		{"good", dell, 0, 0, 0, "Dell Inc.: DELL U2720Q (321, 2020-W10)"},
		{"no monitor name", makeEdid("DEL", 1, 321, 10, 30, ""), 0, 0, 0, "Dell Inc. (321, 2020-W10)"},
		{"unknown vendor", makeEdid("XXQ", 1, 0, 1, 33, "Panel"), 0, 0, 0, "XXQ: Panel (2023-W01)"},
		{"letter code 0", makeEdid("AA@", 1, 5, 52, 0, ""), 0, 0, 0, "AA@ (5, 1990-W52)"},
		{"short", shortBlock, 0, 0, 0, "Unknown display (vendor 0x0000, model 0x0000)"},
		{"tiny", tiny, 0, 0, 0, "Unknown display (vendor 0x0000, model 0x0000)"},
		{"bad checksum", badChecksum, 0x10AC, 0x42, 0, "Unknown display (vendor 0x10ac, model 0x0042)"},
		{"no header", noHeader, 0, 0, 9, "Unknown display (vendor 0x0000, model 0x0000) (9)"},
		{"dummy", {}, 0xF0F0, 0x0102, 0, "BetterDummy 2:3"},
		{"dummy with serial", {}, 0xF0F0, 0x0102, 77, "BetterDummy 2:3 (77)"},
		{"built-in", {}, 0x610, 0xA050, 0, "Apple: Built-in Liquid Retina XDR Display"},
		{"airplay", {}, 0x6161706C, 0x61697270, 0, "Apple: AirPlay"},
		{"other apple", {}, 0x610, 1, 0, "Apple: Display"},
		{"virtual", {}, 0x756E6B6E, 0x76697274, 3, "Virtual Display (3)"},
		{"yam", {}, 0x46D, 0x100, 0, "Yam Display"},
		{"nothing", {}, 0, 0, 0, "Unknown display (vendor 0x0000, model 0x0000)"},
	};
	for (const Row &row : rows)
	{
		zel::screen::Display display = makeDisplay(7, 0, 0, 100, 100, 100, row.edid);
		display.vendor = row.vendor;
		display.model = row.model;
		display.serial = row.serial;
		EXPECT_EQ(zel::input::makeDisplayName(display), row.name) << row.what;
	}
}

TEST(ZelDisplayName, EdidFieldsAndDescriptorText)
{
	zel::input::EdidInfo info;
	// The serial has four different bytes, so a wrong byte order would show. The 13 characters
	// fill the name field completely, leaving no room for the 0x0A terminator.
	std::vector<uint8_t> edid = makeEdid("DEL", 0xA0C4, 0x01020304, 10, 30, "ABCDEFGHIJKLM");
	ASSERT_TRUE(zel::input::parseEdid(edid.data(), edid.size(), info));
	EXPECT_EQ(info.manufacturerId, 0x10AC);
	EXPECT_EQ(info.productCode, 0xA0C4);
	EXPECT_EQ(info.serial, 0x01020304u);
	EXPECT_EQ(info.week, 10);
	EXPECT_EQ(info.year, 2020);
	EXPECT_EQ(info.productName, "ABCDEFGHIJKLM");

	// Bytes outside printable ASCII never reach the name as they are.
	edid = makeEdid("DEL", 1, 0, 1, 30, "Caf\xE9");
	ASSERT_TRUE(zel::input::parseEdid(edid.data(), edid.size(), info));
	EXPECT_EQ(info.productName, "Caf?");

	// An extension block after the base block is fine.
	edid.resize(256, 0);
	EXPECT_TRUE(zel::input::parseEdid(edid.data(), edid.size(), info));
	EXPECT_FALSE(zel::input::parseEdid(nullptr, 128, info));
}

TEST(ZelDisplayName, ByIdFromTheSource)
{
	NullScreens screens({makeDisplay(41, 0, 0, 1920, 1080, 1920, makeEdid("DEL", 1, 0, 10, 30, "P2419H"))});
	EXPECT_EQ(takeNewText(ZelScreen_getName(41)), "Dell Inc.: P2419H (2020-W10)");
	// An id the source does not list gets the same text as a display whose numbers are all 0.
	EXPECT_EQ(takeNewText(ZelScreen_getName(42)), "Unknown display (vendor 0x0000, model 0x0000)");
}
