// The number field typed into on the main thread while events (values set
// from the graph, clicks) run on a chain thread: the node's lock keeps them
// apart on the text field and the last value (checked under ThreadSanitizer).

#include "NumberFieldTestSupport.h"

#include "ZelLocale.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using zel::widgettest::Entries;
using zel::widgettest::Log;
using zel::widgettest::NumberFieldNode;

class NumberFieldConcurrency : public zel::widgettest::WidgetTest
{
};

TEST_F(NumberFieldConcurrency, TypingRacesEvents)
{
	zel::locale::ScopedUserLocale pinned("en_US");
	NumberFieldNode field(2);
	field.event(false, INFINITY);
	field.click();
	std::atomic<bool> typing{true};
	std::thread events([&] {
		for (int i = 0; typing; ++i)
			field.run(i % 3 == 0, i % 7, i % 2 ? std::vector<zel::widgettest::Step>{} : std::vector<zel::widgettest::Step>{
				{ZelInteractionType_Press, field.position}, {ZelInteractionType_Click, field.position}}, i % 2 == 0);
	});
	for (int i = 0; i < 300; ++i)
		NumberFieldNode::type(i % 10 == 9 ? U"\r" : U"4");
	typing = false;
	events.join();
	Log::take();

	// The field is whole afterwards: a set value shows and fires as usual.
	EXPECT_EQ(field.event(true, 8.5), (Entries{"8.5", "layer"}));
	EXPECT_EQ(field.text(), "8.5");
}
