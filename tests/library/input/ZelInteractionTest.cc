// Interactions: the update's sequences on a fake clock, JSON, equality and order.

#include "TypeTestSupport.h"

#include "ZelInteraction.h"
#include "ZelList_ZelInteraction.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

/// A clock the test sets; installed for the life of the fixture.
class InteractionTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The lambda reads `now` through the fixture at each call, so assigning the member is
		// enough to move the clock.
		previous = zel::input::setInteractionClock([this] { return now; });
	}
	void TearDown() override
	{
		// The former clock must return before the fixture is destroyed, since the installed lambda
		// still points to it.
		zel::input::setInteractionClock(previous);
	}

	/// One step of a sequence: at time t, the pointer at (x, y) with the button pressed or not.
	struct Step
	{
		double t;
		float x, y;
		bool pressed;
		// From here on the fields are expectations: what the update returns, then the type and
		// click count it leaves in the interaction.
		bool changed;
		ZelInteractionType type;
		ZelInteger clickCount;
	};

	// Feeds the steps to one interaction, so each builds on the state left by those before it.
	// After a failure, look at the lowest step number first, as later steps may fail in its wake.
	void run(const std::vector<Step> &steps)
	{
		for (size_t i = 0; i < steps.size(); ++i)
		{
			const Step &s = steps[i];
			// The clock is set before the update, which measures hold times and click intervals
			// with it.
			now = s.t;
			EXPECT_EQ(ZelInteraction_update(ZelPoint2d_make(s.x, s.y), s.pressed, &interaction), s.changed) << "step " << i;
			EXPECT_EQ(interaction.type, s.type) << "step " << i;
			EXPECT_EQ(interaction.clickCount, s.clickCount) << "step " << i;
			// The button state must follow the input even in steps where the update reports no
			// change.
			EXPECT_EQ(interaction.isPressed, s.pressed) << "step " << i;
		}
	}

	double now = 100;
	std::function<double()> previous;
	ZelInteraction interaction = ZelInteraction_make();
};

}

TEST_F(InteractionTest, NewInteractionDefaults)
{
	EXPECT_EQ(interaction.type, ZelInteractionType_None);
	EXPECT_EQ(interaction.timestamp, -1);
	EXPECT_EQ(interaction.clickCount, 0);
	EXPECT_FALSE(interaction.isPressed);
	ZelInteraction other = ZelInteraction_make();
	EXPECT_NE(memcmp(&interaction.uuid, &other.uuid, sizeof other.uuid), 0);
}

TEST_F(InteractionTest, PressThenClickSeries)
{
	// The second press comes 0.3 s after the first and counts 2. The third comes 100.8 - 100.3 =
	// 0.5 s after the second and starts again at 1. The first hold lasts 0.1 s and ends in a
	// click; the last takes 101.0 - 100.8 = 0.2 s and ends in a release.
	run({
		{100.0, 0.3f, 0.2f, true, true, ZelInteractionType_Press, 1},
		{100.1, 0.3f, 0.2f, false, true, ZelInteractionType_Click, 1},
		{100.3, 0.3f, 0.2f, true, true, ZelInteractionType_Press, 2},
		{100.35, 0.3f, 0.2f, false, true, ZelInteractionType_Click, 2},
		// 0.5 s or more after the previous press restarts the series.
		{100.8, 0.3f, 0.2f, true, true, ZelInteractionType_Press, 1},
		// Held 0.2 s or longer: a release, not a click.
		{101.0, 0.3f, 0.2f, false, true, ZelInteractionType_Release, 1},
	});
	EXPECT_TRUE(ZelPoint2d_areEqual(interaction.origin, ZelPoint2d_make(0.3f, 0.2f)));
	// The timestamp is still that of the last press; the release at 101.0 leaves it alone.
	EXPECT_DOUBLE_EQ(interaction.timestamp, 100.8);
}

TEST_F(InteractionTest, SmallMoveBeforeHoldIsAMoveAndEndsInAClickOfZero)
{
	// The move of 0.05 sets the click count from 1 to 0 but starts no drag. The quick release is
	// still a click, so code that wants a real single click has to look at the count as well as
	// the type.
	run({
		{100.0, 0, 0, true, true, ZelInteractionType_Press, 1},
		{100.05, 0.05f, 0, true, true, ZelInteractionType_Move, 0},
		{100.1, 0.05f, 0, false, true, ZelInteractionType_Click, 0},
	});
}

TEST_F(InteractionTest, FarMoveStartsADrag)
{
	// A distance of 0.09 starts a drag even 0.05 s after the press, where 0.05 did not. While
	// dragging, a step without movement still reports a change. After the finish, an idle step
	// goes back to none and reports no change.
	run({
		{100.0, 0, 0, true, true, ZelInteractionType_Press, 1},
		{100.05, 0.09f, 0, true, true, ZelInteractionType_DragStart, 0},
		{100.06, 0.09f, 0, true, true, ZelInteractionType_Drag, 0},
		{100.07, 0.5f, 0.1f, true, true, ZelInteractionType_Drag, 0},
		{100.08, 0.5f, 0.1f, false, true, ZelInteractionType_DragFinish, 0},
		{100.09, 0.5f, 0.1f, false, false, ZelInteractionType_None, 0},
	});
}

TEST_F(InteractionTest, AfterHoldATinyMoveStartsADrag)
{
	// At 100.3 the button has been down for 0.3 s, and being 0.0021 from the press is now enough
	// for a drag. Before the hold time was over, nearly the same distance gave a move.
	run({
		{100.0, 0, 0, true, true, ZelInteractionType_Press, 1},
		// Within the hold time a move of 0.002 is only a move.
		{100.1, 0.002f, 0, true, true, ZelInteractionType_Move, 0},
		{100.3, 0.0021f, 0, true, true, ZelInteractionType_DragStart, 0},
		{100.31, 0.0021f, 0, true, true, ZelInteractionType_Drag, 0},
		{100.4, 0.0021f, 0, false, true, ZelInteractionType_DragFinish, 0},
	});
}

TEST_F(InteractionTest, TinyMoveWithoutButtonChangeIsNoChange)
{
	// The second step shifts each axis by 0.000005, which the tolerance swallows: the update
	// returns false and the type becomes none. The third shifts x by about 0.01 and is a move
	// again.
	run({
		{100.0, 0.5f, 0.5f, false, true, ZelInteractionType_Move, 0},
		{100.1, 0.500005f, 0.499995f, false, false, ZelInteractionType_None, 0},
		{100.2, 0.51f, 0.5f, false, true, ZelInteractionType_Move, 0},
	});
}

TEST_F(InteractionTest, JsonRoundTripAndDefaults)
{
	now = 42.5;
	ZelInteraction_update(ZelPoint2d_make(0.25f, -0.5f), true, &interaction);
	char *text = ZelInteraction_getString(interaction);
	ZelInteraction back = readJson(text, ZelInteraction_makeFromJson);
	free(text);
	EXPECT_TRUE(ZelInteraction_areEqual(back, interaction));
	// Equality skips the uuid and the click count, so the round trip of these two needs checks of
	// its own.
	EXPECT_EQ(memcmp(&back.uuid, &interaction.uuid, sizeof back.uuid), 0);
	EXPECT_EQ(back.clickCount, 1);
	EXPECT_EQ(back.type, ZelInteractionType_Press);

	std::string json = jsonText(ZelInteraction_getJson(interaction));
	// Searched for inside the text because the uuid written before it differs from run to run. The
	// next check pins the uuid to the start.
	EXPECT_NE(json.find("\"position\":{\"x\":0.25,\"y\":-0.5},\"isPressed\":true,\"type\":\"press\",\"origin\":{\"x\":0.25,"
						"\"y\":-0.5},\"timestamp\":42.5,\"clickCount\":1}"),
			  std::string::npos)
		<< json;
	EXPECT_EQ(json.rfind("{\"uuid\":[", 0), 0u) << json;

	// A null position and the absent fields keep their defaults, while the other fields are still
	// read. JSON that is no object, as in the array below, gives a default interaction.
	ZelInteraction partial = readJson("{\"type\":\"click\",\"position\":null,\"timestamp\":3}", ZelInteraction_makeFromJson);
	EXPECT_EQ(partial.type, ZelInteractionType_Click);
	EXPECT_EQ(partial.timestamp, 3);
	EXPECT_TRUE(ZelPoint2d_areEqual(partial.position, ZelPoint2d_make(0, 0)));
	ZelInteraction fromArray = readJson("[1,2]", ZelInteraction_makeFromJson);
	EXPECT_EQ(fromArray.timestamp, -1);

	EXPECT_EQ(takeText(ZelInteraction_getSummary(interaction)),
			  "<div>Type: Press</div><div>Position: 0.25, -0.50</div><div>Is Pressed: Yes</div><div>Click Count: 1</div>");
}

TEST_F(InteractionTest, EqualityIgnoresIdentityAndCountAndOrderFollowsFields)
{
	ZelInteraction a = ZelInteraction_make();
	ZelInteraction b = ZelInteraction_make();
	b.clickCount = 7;
	EXPECT_TRUE(ZelInteraction_areEqual(a, b));
	b.timestamp = -1 + 0.000005;
	EXPECT_TRUE(ZelInteraction_areEqual(a, b));
	// The two times differ by 0.000005 and are equal within the tolerance, but one may still order
	// before the other. Only both directions at once are ruled out.
	EXPECT_FALSE(ZelInteraction_isLessThan(a, b) && ZelInteraction_isLessThan(b, a));

	struct Change
	{
		void (*apply)(ZelInteraction &);
	};
	// Each entry raises one field above its default, which must make the copy both unequal and
	// larger. A field newly added to the comparison needs an entry here.
	const Change changes[] = {
		{[](ZelInteraction &i) { i.position.x = 0.1f; }},
		{[](ZelInteraction &i) { i.isPressed = true; }},
		{[](ZelInteraction &i) { i.type = ZelInteractionType_Move; }},
		{[](ZelInteraction &i) { i.origin.y = 0.1f; }},
		{[](ZelInteraction &i) { i.timestamp = 5; }},
	};
	for (const Change &change : changes)
	{
		ZelInteraction larger = a;
		change.apply(larger);
		EXPECT_FALSE(ZelInteraction_areEqual(a, larger));
		EXPECT_TRUE(ZelInteraction_isLessThan(a, larger));
		EXPECT_FALSE(ZelInteraction_isLessThan(larger, a));
	}
	// An earlier field decides before a later one.
	ZelInteraction early = a, late = a;
	// `early` has the larger position and `late` the larger type. The position is compared first,
	// so `late` is the smaller one.
	early.position.x = 0.1f;
	late.type = ZelInteractionType_Drag;
	EXPECT_TRUE(ZelInteraction_isLessThan(late, early));
}
