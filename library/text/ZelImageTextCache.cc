// The text-image cache: one process-wide ordered map from (text, font class)
// to (image, corners, last use), swept every second by a timer on the default
// global queue; an entry lives until a sweep finds it unasked for more than a
// second. Each entry owns one reference to its image; a caller gets its own.
//
// Lock order: the map's lock is the innermost lock of the program. Drawing,
// uploads and releases of images run outside it.

#include "ZelImageText.h"

#include "internal/ZelImageTextInternal.h"

#include "ZelDispatch.h"
#include "ZelHeap.h"
#include "ZelLog.h"
#include "ZelModuleLog.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace
{

/// The font half of a key: the font (holding a reference to its name) and the four floats.
class ZelFontClass
{
public:
	ZelFontClass(ZelFont font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth)
		: font(font), backingScaleFactor(backingScaleFactor), verticalScale(verticalScale), rotation(rotation), wrapWidth(wrapWidth)
	{
		ZelFont_retain(font);
	}
	ZelFontClass(const ZelFontClass &other)
		: font(other.font), backingScaleFactor(other.backingScaleFactor), verticalScale(other.verticalScale), rotation(other.rotation),
		  wrapWidth(other.wrapWidth)
	{
		ZelFont_retain(font);
	}
	ZelFontClass &operator=(const ZelFontClass &) = delete;
	~ZelFontClass() { ZelFont_release(font); }

	// Keys never hold NaN (refused before the cache), so this is a strict weak order.
	bool operator<(const ZelFontClass &other) const
	{
		if (ZelFont_isLessThan(font, other.font))
			return true;
		if (ZelFont_isLessThan(other.font, font))
			return false;
		const float mine[4] = {backingScaleFactor, verticalScale, rotation, wrapWidth};
		const float theirs[4] = {other.backingScaleFactor, other.verticalScale, other.rotation, other.wrapWidth};
		for (int i = 0; i < 4; ++i)
		{
			if (ZelReal_isLessThan(mine[i], theirs[i]))
				return true;
			if (ZelReal_isLessThan(theirs[i], mine[i]))
				return false;
		}
		return false;
	}

private:
	ZelFont font;
	float backingScaleFactor, verticalScale, rotation, wrapWidth;
};

struct Entry
{
	ZelImage image;
	ZelPoint2d corners[4];
	double lastUse;
};

typedef std::map<std::pair<std::string, ZelFontClass>, Entry> CacheMap;

/// The cache state, made once and never destroyed (the teardown empties it).
struct Cache
{
	std::mutex ZelImageTextCache_semaphore; ///< guards everything below
	CacheMap map;
	std::function<double()> clock;
	ZelDispatchTimer ZelImageTextCache_timer = nullptr;  ///< the sweeping timer
	ZelDispatchSemaphore ZelImageTextCache_canceledAndCompleted = nullptr;  ///< signalled by the timer's cancel handler
	bool tornDown = false;

	double now() { return clock ? clock() : ZelLogGetTime(); }
};

Cache *cacheState = nullptr;
std::once_flag cacheMade;


/// Cancels the timer and releases every image once, at process exit.
struct CacheTeardown
{
	~CacheTeardown();
};

Cache &cache()
{
	std::call_once(cacheMade, [] {
		cacheState = new Cache();
		cacheState->ZelImageTextCache_canceledAndCompleted = ZelDispatchSemaphore_create(0);
		cacheState->ZelImageTextCache_timer = ZelDispatchTimer_create(ZelDispatch_getGlobalQueue(ZelDispatchPriority_Default));
		ZelDispatchTimer_setTimer(cacheState->ZelImageTextCache_timer, ZelDispatch_now(), ZelDispatchNanosecondsPerSecond, ZelDispatchNanosecondsPerSecond);
		ZelDispatchTimer_setEventHandler(cacheState->ZelImageTextCache_timer, [] { ZelImageTextCache_cleanup(nullptr); });
		ZelDispatchSemaphore semaphore = cacheState->ZelImageTextCache_canceledAndCompleted;
		ZelDispatchTimer_setCancelHandler(cacheState->ZelImageTextCache_timer, [semaphore] { ZelDispatchSemaphore_signal(semaphore); });
		ZelDispatchTimer_resume(cacheState->ZelImageTextCache_timer);
		// Static objects go in the reverse order of their making: the reference
		// counting's table must exist before the teardown is made, so that it
		// is still there when the teardown releases the cached images. A
		// round trip through it makes sure it does. (The texture pool and the
		// dispatch layer are never torn down.)
		void *probe = malloc(1);
		ZelRegisterF(probe, free, "ZelImageTextCache", __LINE__, __func__, "probe");
		ZelRetain(probe);
		ZelRelease(probe);
		static CacheTeardown teardown;
	});
	return *cacheState;
}

CacheTeardown::~CacheTeardown()
{
	ZelImageTextCache_fini();
}

void copyCorners(ZelPoint2d *out, const ZelPoint2d *corners)
{
	if (out)
		memcpy(out, corners, 4 * sizeof(ZelPoint2d));
}

}

void ZelImageTextCache_fini(void)
{
	if (!cacheState || !cacheState->ZelImageTextCache_timer)
		return;  // never made, or finished already
	Cache &c = *cacheState;
	ZelDispatchTimer_cancel(c.ZelImageTextCache_timer);
	// A sweep may still be running: wait for the cancel handler, but never hang the exit.
	if (ZelDispatchSemaphore_wait(c.ZelImageTextCache_canceledAndCompleted, ZelDispatch_timeAfterSeconds(5)) != 0)
	{
		ZEL_LOG_WARNING("The text-image cache's timer didn't stop; its images are left to the exit.");
		return;
	}
	std::vector<ZelImage> images;
	{
		std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
		for (auto &item : c.map)
			images.push_back(item.second.image);
		c.map.clear();
		c.tornDown = true;
	}
	// Releasing is bookkeeping only: the texture pool outlives this and defers GL work.
	for (ZelImage image : images)
		ZelImage_release(image);
	ZelDispatch_release(c.ZelImageTextCache_timer);
	c.ZelImageTextCache_timer = nullptr;
}

extern "C" {

void ZelImageTextCache_init(void)
{
	cache();
}

ZelImage ZelImage_makeText(ZelText text, ZelFont font, float backingScaleFactor, float verticalScale, float rotation, float wrapWidth,
						   ZelPoint2d *outCorners)
{
	if (!zel::text::textImageArgumentsAreUsable(text, font, backingScaleFactor, verticalScale, rotation, wrapWidth))
		return nullptr;
	Cache &c = cache();
	const std::pair<std::string, ZelFontClass> key(text, ZelFontClass(font, backingScaleFactor, verticalScale, rotation, wrapWidth));
	{
		std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
		auto found = c.map.find(key);
		if (found != c.map.end())
		{
			found->second.lastUse = c.now();
			copyCorners(outCorners, found->second.corners);
			ZelImage_retain(found->second.image);
			return found->second.image;
		}
	}

	ZelPoint2d corners[4];
	ZelImage drawn = zel::text::drawTextImage(text, font, backingScaleFactor, verticalScale, rotation, wrapWidth, corners);
	if (!drawn)
		return nullptr;
	ZelImage_retain(drawn); // the caller's reference
	ZelImage result = drawn;
	{
		std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
		auto found = c.map.find(key);
		if (found == c.map.end())
		{
			if (!c.tornDown)
			{
				Entry entry{drawn, {corners[0], corners[1], corners[2], corners[3]}, c.now()};
				ZelImage_retain(drawn); // the entry's reference
				c.map.emplace(key, entry);
			}
			copyCorners(outCorners, corners);
		}
		else
		{
			// Another caller made the same text meanwhile: its image wins.
			found->second.lastUse = c.now();
			copyCorners(outCorners, found->second.corners);
			result = found->second.image;
			ZelImage_retain(result);
		}
	}
	if (result != drawn)
		ZelImage_release(drawn);
	return result;
}

void ZelImageTextCache_cleanup(void *)
{
	if (!cacheState)
		return;
	Cache &c = *cacheState;
	std::vector<ZelImage> expired;
	{
		std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
		double now = c.now();
		for (auto i = c.map.begin(); i != c.map.end();)
			if (now - i->second.lastUse > 1.0)
			{
				expired.push_back(i->second.image);
				i = c.map.erase(i);
			}
			else
				++i;
	}
	for (ZelImage image : expired)
		ZelImage_release(image);
}

}

namespace zel::text
{

void setImageTextCacheClock(std::function<double()> clock)
{
	Cache &c = cache();
	std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
	c.clock = std::move(clock);
}

size_t getImageTextCacheCount(void)
{
	Cache &c = cache();
	std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
	return c.map.size();
}

void emptyImageTextCache(void)
{
	Cache &c = cache();
	std::vector<ZelImage> images;
	{
		std::lock_guard<std::mutex> lock(c.ZelImageTextCache_semaphore);
		for (auto &item : c.map)
			images.push_back(item.second.image);
		c.map.clear();
	}
	for (ZelImage image : images)
		ZelImage_release(image);
}

}
