// Pooled surfaces: reuse, hand-out until signalled, and give-back errors.

#include "ZelIoSurfacePool.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
// Wraps the pool call in a block of the shared context, which the pool needs for its GL work. The
// surface returned counts as busy until it is given back.
ZelIoSurfacePoolHandle use(uint16_t width, uint16_t height, GLuint *texture = nullptr)
{
	ZelIoSurfacePoolHandle handle = nullptr;
	ZelGlContext_perform([&](ZelGlContext context) { handle = ZelIoSurfacePool_use(context, width, height, texture); });
	return handle;
}
}

TEST(ZelIoSurfacePool, ReusesIdleSurfacesOfTheSameSize)
{
	if (!ZelGlContext_getShared())
		GTEST_SKIP() << "no OpenGL";
	// The pool outlives a test, so counts are compared with this starting value, not with zero.
	size_t busy = ZelIoSurfacePool_getBusyCount();
	GLuint texture = 0;
	ZelIoSurfacePoolHandle a = use(64, 32, &texture);
	ASSERT_TRUE(a);
	EXPECT_EQ(ZelIoSurfacePool_getWidth(a), 64);
	EXPECT_EQ(ZelIoSurfacePool_getHeight(a), 32);
	EXPECT_EQ(ZelIoSurfacePool_getTexture(a), texture);
	EXPECT_NE(texture, 0u);
	EXPECT_EQ(ZelIoSurfacePool_getIOSurfaceRef(a), a);
	ZelIoSurfacePoolHandle b = use(64, 32);
	EXPECT_NE(ZelIoSurfacePool_getId(a), ZelIoSurfacePool_getId(b));
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy + 2);

	ZelIoSurfacePool_disuse(a, false);
	EXPECT_EQ(use(64, 32), a) << "an idle surface of the size comes back";
	EXPECT_NE(use(32, 64), a) << "not one of another size";

	// Handed out: reserved until its consumer signals.
	ZelIoSurfacePool_disuse(b, true);
	// a is in use again and b is handed out, so neither may be returned here.
	ZelIoSurfacePoolHandle c = use(64, 32);
	EXPECT_NE(c, b);
	// Signalling takes the surface ref, not the pool handle. a and c are still in use, which
	// leaves b as the one to come back.
	ZelIoSurfacePool_signal(ZelIoSurfacePool_getIOSurfaceRef(b));
	EXPECT_EQ(use(64, 32), b);

	LogCapture log;
	ZelIoSurfacePool_disuse(c, false);
	// Only this second give-back is an error; the first has already made c idle.
	ZelIoSurfacePool_disuse(c, false);
	EXPECT_TRUE(log.contains("given back while not in use"));
	EXPECT_FALSE(use(0, 10));
	EXPECT_TRUE(log.contains("Can't make a surface of 0x10 pixels"));
}

TEST(ZelIoSurfacePool, IdleSurfacesBeyondTheReserveGiveTheirTexturesBack)
{
	if (!ZelGlContext_getShared())
		GTEST_SKIP() << "no OpenGL";
	std::vector<ZelIoSurfacePoolHandle> handles;
	// Widths 100 to 111 all differ and nothing is given back in this loop, so no surface can serve
	// two requests.
	for (int i = 0; i < 12; ++i)
		handles.push_back(use(uint16_t(100 + i), 10));
	for (ZelIoSurfacePoolHandle handle : handles)
		ZelIoSurfacePool_disuse(handle, false);
	int retired = 0;
	// A handle stays readable after its surface is retired; texture 0 marks that state.
	for (ZelIoSurfacePoolHandle handle : handles)
		if (ZelIoSurfacePool_getTexture(handle) == 0)
			++retired;
	EXPECT_GE(retired, 6);
	// A retired record is reused for a new surface, with a new id and texture.
	uint32_t lastId = ZelIoSurfacePool_getId(handles.back());
	// No other surface here is 7x7, so one must be made. lastId is read first because reusing a
	// record changes its id.
	ZelIoSurfacePoolHandle fresh = use(7, 7);
	ASSERT_TRUE(fresh);
	EXPECT_GT(ZelIoSurfacePool_getId(fresh), lastId);
	EXPECT_NE(ZelIoSurfacePool_getTexture(fresh), 0u);
	ZelIoSurfacePool_disuse(fresh, false);
}

TEST(ZelIoSurfacePool, LookupChecksIdStateAndSizeAndUnsignalledSurfacesComeBack)
{
	if (!ZelGlContext_getShared())
		GTEST_SKIP() << "no OpenGL";
	ZelIoSurfacePoolHandle a = use(24, 12);
	ASSERT_TRUE(a);
	uint32_t id = ZelIoSurfacePool_getId(a);
	LogCapture log;
	EXPECT_EQ(ZelIoSurfacePool_lookup(id, 24, 12), nullptr) << "in its producer's hands, not handed out";
	ZelIoSurfacePool_disuse(a, true);
	EXPECT_EQ(ZelIoSurfacePool_lookup(id, 24, 12), a);
	// The lookup before this one didn't end the hand-out: the surface is still found, and refused
	// for its height alone.
	EXPECT_EQ(ZelIoSurfacePool_lookup(id, 24, 13), nullptr);
	EXPECT_TRUE(log.contains("is 24x12 pixels, not 24x13"));
	EXPECT_EQ(ZelIoSurfacePool_lookup(0, 24, 12), nullptr);
	EXPECT_EQ(ZelIoSurfacePool_lookup(id + 100000, 24, 12), nullptr);

	// Nobody signals: the next use after the time-out takes it back.
	size_t busy = ZelIoSurfacePool_getBusyCount();
	// With a time-out of 0 the hand-out is overdue at once, so the test needn't wait.
	ZelIoSurfacePool_setHandOutTimeout(0);
	ZelIoSurfacePoolHandle b = use(24, 12);
	// Raised before the checks, so that later hand-outs aren't reclaimed immediately.
	ZelIoSurfacePool_setHandOutTimeout(10);
	EXPECT_EQ(b, a) << "the unsignalled surface was reclaimed and reused";
	EXPECT_TRUE(log.contains("never signalled"));
	// A handed-out surface counts as busy too, so going from handed out to in use leaves the count
	// unchanged.
	EXPECT_EQ(ZelIoSurfacePool_getBusyCount(), busy);
	EXPECT_EQ(ZelIoSurfacePool_lookup(id, 24, 12), nullptr) << "no longer waiting for a consumer";
	ZelIoSurfacePool_disuse(b, false);
}
