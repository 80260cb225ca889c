// One field typed into from one thread while others set it, render it and
// read it: every entry point takes the field's lock, so the laid-out text the
// editing state points at is never freed under it and the text stays whole.

#include "ZelHeap.h"
#include "ZelList_ZelInteraction.h"
#include "ZelTextField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(TextFieldConcurrency, TypingWhileRenderingAndSetting)
{
	ZelTextField field = ZelTextField_make(2, nullptr);
	ZelRetain(field);
	ZelTextField_setLayerWidth(field, 0.5);
	// Focus it with a press on its own layer.
	ZelLayer first = ZelTextField_createTextLayer(field);
	ZelRetain(first);
	ZelInteraction press = ZelInteraction_make();
	press.type = ZelInteractionType_Press;
	press.isPressed = true;
	press.clickCount = 1;
	ZelList_ZelInteraction list = ZelListCreate_ZelInteraction();
	ZelListAppendValue_ZelInteraction(list, press);
	ZelRenderedLayers layers = ZelRenderedLayers_make(first, 1024, 768, 1, list);
	ZelRetain(layers);
	ASSERT_TRUE(ZelTextField_onRenderedLayers(field, &layers));

	std::atomic<bool> typing{true};
	std::thread typist([&] {
		const char *keys[] = {"1", "2", "\x08", "\x1C", "3", "\x0D", "4"};
		for (int i = 0; i < 400; ++i)
			ZelTextField_onTypedCharacter(field, ZelText_make(keys[i % 7]), i % 11 == 0 ? 2 : 0);
		typing = false;
	});
	std::vector<std::thread> others;
	others.emplace_back([&] {
		while (typing)
		{
			ZelLayer layer = ZelTextField_createTextLayer(field);
			ZelRetain(layer);
			ZelRelease(layer);
		}
	});
	others.emplace_back([&] {
		for (int i = 0; typing; ++i)
		{
			ZelTextField_setLayerPosition(field, ZelPoint2d{(float)(i % 10) / 10, 0});
			ZelTextField_setPlaceholderText(field, ZelText_make("placeholder"));
			ZelTextField_onRenderedLayers(field, &layers);
			if (i % 50 == 0)
				ZelTextField_setText(field, ZelText_make("9\n8\n7"));
		}
	});
	others.emplace_back([&] {
		while (typing)
		{
			ZelText text = ZelTextField_getText(field);
			std::string copy = text;
			ZelRetain(text);
			ZelRelease(text);
			// Never more lines than the limit, whatever was interleaved.
			EXPECT_LE(std::count(copy.begin(), copy.end(), '\n'), 1) << copy;
		}
	});
	typist.join();
	for (std::thread &t : others)
		t.join();
	ZelRelease(layers);
	ZelRelease(first);
	ZelRelease(field);
}
