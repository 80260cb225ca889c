#pragma once
// Helpers of the input tests: values read from JSON and held while a check
// runs; EDID blocks built on the spot; a null screen source installed for the
// life of a fixture.

#include "TypeTestSupport.h"
#include "ZelList_ZelScreen.h"
#include "ZelScreenPlatform.h"

#include <atomic>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// Reads a value from JSON text, retains its heap members while `check`
/// looks at it, then releases them (a value read from JSON has count 0).
template <typename T, typename Check>
void withValue(const char *json, T (*read)(json_object *), void (*retain)(T), void (*release)(T), Check check)
{
	T value = readJson(json, read);
	retain(value);
	check(value);
	release(value);
}

/// A 128-byte EDID base block with a correct checksum. `vendor` is three
/// letters from "@" to "_"; `name` (up to 13 characters) goes into a
/// monitor-name descriptor unless empty.
inline std::vector<uint8_t> makeEdid(const char *vendor, uint16_t product, uint32_t serial, uint8_t week, uint8_t yearSince1990,
									 const std::string &name)
{
	std::vector<uint8_t> edid(128, 0);
	const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
	std::copy(header, header + 8, edid.begin());
	uint16_t id = static_cast<uint16_t>((vendor[0] - 0x40) << 10 | (vendor[1] - 0x40) << 5 | (vendor[2] - 0x40));
	edid[8] = static_cast<uint8_t>(id >> 8);
	edid[9] = static_cast<uint8_t>(id);
	edid[10] = static_cast<uint8_t>(product);
	edid[11] = static_cast<uint8_t>(product >> 8);
	for (int i = 0; i < 4; ++i)
		edid[12 + i] = static_cast<uint8_t>(serial >> (8 * i));
	edid[16] = week;
	edid[17] = yearSince1990;
	edid[18] = 1;
	edid[19] = 4;
	// The first descriptor is a timing (non-zero pixel clock); the second names the monitor.
	edid[54] = 0x01;
	edid[55] = 0x1D;
	if (!name.empty())
	{
		uint8_t *descriptor = &edid[72];
		descriptor[3] = 0xFC;
		size_t i = 0;
		for (; i < name.size() && i < 13; ++i)
			descriptor[5 + i] = static_cast<uint8_t>(name[i]);
		if (i < 13)
			descriptor[5 + i++] = 0x0A;
		for (; i < 13; ++i)
			descriptor[5 + i] = ' ';
	}
	uint8_t sum = 0;
	for (size_t i = 0; i < 127; ++i)
		sum = static_cast<uint8_t>(sum + edid[i]);
	edid[127] = static_cast<uint8_t>(0x100 - sum);
	return edid;
}

inline zel::screen::Display makeDisplay(uint32_t id, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pixelWidth,
										std::vector<uint8_t> edid = {})
{
	zel::screen::Display display;
	display.id = id;
	display.x = x;
	display.y = y;
	display.width = width;
	display.height = height;
	display.pixelWidth = pixelWidth;
	display.edid = std::move(edid);
	return display;
}

/// Installs a null source with `displays` while it lives.
class NullScreens
{
public:
	explicit NullScreens(std::vector<zel::screen::Display> displays = {})
		: source(std::make_shared<zel::screen::NullSource>(std::move(displays))), previous(zel::screen::setSource(source))
	{
	}
	~NullScreens()
	{
		zel::screen::setSource(previous);
	}
	zel::screen::NullSource &operator*() { return *source; }
	zel::screen::NullSource *operator->() { return source.get(); }

private:
	std::shared_ptr<zel::screen::NullSource> source;
	std::shared_ptr<zel::screen::Source> previous;
};

/// A devices-changed trigger that counts its calls and keeps the size of the last list.
struct DevicesChanged
{
	static inline std::atomic<int> firings{0};
	static inline std::atomic<uint64_t> lastCount{0};
	static void trigger(ZelList_ZelScreen screens)
	{
		lastCount = ZelListGetCount_ZelScreen(screens);
		++firings;
	}
};
