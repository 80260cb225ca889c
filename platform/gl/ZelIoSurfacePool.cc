/*
 * Recycles GL textures as numbered surface records, each of which moves between four states under
 * poolMutex. ZelIoSurfacePool_use takes a matching idle record or binds a new texture to a retired
 * or new one. ZelIoSurfacePool_disuse then makes it idle at once or marks it handed out, which
 * lasts until ZelIoSurfacePool_signal or the time-out ends it. Both ways back to idle go through
 * becomeIdle, which caps the idle queue. GL fences travel with the record and are made, waited on
 * and deleted outside the lock.
 */
#include "ZelIoSurfacePool.h"

#include "ZelGlPool.h"
#include "ZelLog.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#define SURFACE_LOG(...) ZelLog(ZelLog_moduleName(), "ZelIoSurfacePool", __LINE__, __func__, __VA_ARGS__)

struct ZelIoSurfaceInternal
{
	enum State
	{
		Idle,
		InUse,
		HandedOut,
		Retired,  ///< its texture went back to the texture pool; the record is kept
	};
	uint32_t id = 0;
	uint16_t width = 0;
	uint16_t height = 0;
	GLuint texture = 0;
	// Null until the first ZelIoSurfacePool_fence. It stays with the record through idle and
	// reuse, and is replaced by the next fence or queued in staleFences on retirement.
	GLsync fence = nullptr;
	State state = InUse;
	// Set on each hand-out and read only in state HandedOut. The clock is steady, so a change of
	// the system time can't expire a surface early.
	std::chrono::steady_clock::time_point handedOutAt;
};

namespace
{
/// Idle surfaces kept for reuse; older ones give their textures back.
constexpr size_t idleReserve = 6;

std::mutex poolMutex;
uint32_t lastId = 0;
std::vector<ZelIoSurfaceInternal *> *all = new std::vector<ZelIoSurfaceInternal *>;  // never freed
std::deque<ZelIoSurfaceInternal *> *idle = new std::deque<ZelIoSurfaceInternal *>;  // oldest first
std::vector<ZelIoSurfaceInternal *> *retired = new std::vector<ZelIoSurfaceInternal *>;  // records to reuse
std::vector<GLsync> *staleFences = new std::vector<GLsync>;  // deleted at the next call with a context
std::chrono::duration<double> handOutTimeout{10.0};

/// Makes `surface` idle; beyond the reserve, retires the oldest idle one. Under poolMutex.
void becomeIdle(ZelIoSurfaceInternal *surface)
{
	// The caller must have checked that the surface isn't idle already: a second entry in the
	// queue would let two callers of ZelIoSurfacePool_use get the same record.
	surface->state = ZelIoSurfaceInternal::Idle;
	idle->push_back(surface);
	// With six surfaces idle, a seventh makes the size 7, so the front one, idle longest, is
	// retired and six remain.
	while (idle->size() > idleReserve)
	{
		ZelIoSurfaceInternal *oldest = idle->front();
		idle->pop_front();
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, ZelIoSurfacePool_textureTarget, ZelIoSurfacePool_internalFormat, oldest->width, oldest->height, oldest->texture);
		// Callers such as ZelIoSurfacePool_signal may have no GL context, so the fence is only
		// queued here; ZelIoSurfacePool_use deletes it.
		if (oldest->fence)
			staleFences->push_back(oldest->fence);
		oldest->fence = nullptr;
		oldest->texture = 0;
		oldest->state = ZelIoSurfaceInternal::Retired;
		retired->push_back(oldest);
	}
}
}

extern "C" {

ZelIoSurfacePoolHandle ZelIoSurfacePool_use(ZelGlContext context, uint16_t width, uint16_t height, GLuint *texture)
{
	if (texture)
		*texture = 0;
	if (!width || !height)
	{
		SURFACE_LOG("Error: Can't make a surface of %ux%u pixels.", width, height);
		return nullptr;
	}
	std::vector<GLsync> fences;
	ZelIoSurfaceInternal *surface = nullptr;
	{
		std::lock_guard<std::mutex> lock(poolMutex);
		auto now = std::chrono::steady_clock::now();
		// Expiry is checked only here, so an overdue surface stays handed out until somebody asks
		// for one. becomeIdle never changes `all`, so the loop's iterators stay valid.
		for (ZelIoSurfaceInternal *waiting : *all)
			if (waiting->state == ZelIoSurfaceInternal::HandedOut && now - waiting->handedOutAt >= handOutTimeout)
			{
				SURFACE_LOG("Warning: Surface %u was never signalled by its consumer; taking it back.", waiting->id);
				becomeIdle(waiting);
			}
		fences.swap(*staleFences);
		// Only an exact size matches. A reused surface keeps its id, texture and last fence; the
		// search runs after the expiry loop, so a surface just taken back can be picked.
		for (auto it = idle->begin(); it != idle->end(); ++it)
			if ((*it)->width == width && (*it)->height == height)
			{
				surface = *it;
				idle->erase(it);
				surface->state = ZelIoSurfaceInternal::InUse;
				break;
			}
	}
	for (GLsync fence : fences)
		glDeleteSync(fence);
	if (!surface)
	{
		// Runs without poolMutex, so other threads can use the pool meanwhile. The retired list is
		// therefore looked at only after locking again.
		GLuint name = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, ZelIoSurfacePool_textureTarget, ZelIoSurfacePool_internalFormat, width, height,
			ZelIoSurfacePool_format, nullptr);
		if (!name)
		{
			SURFACE_LOG("Error: No texture for a surface of %ux%u pixels.", width, height);
			return nullptr;
		}
		std::lock_guard<std::mutex> lock(poolMutex);
		if (!retired->empty())
		{
			surface = retired->back();
			retired->pop_back();
		}
		else
		{
			surface = new ZelIoSurfaceInternal;
			all->push_back(surface);
		}
		// Counted up before use, so the first id is 1, distinct from the 0 that
		// ZelIoSurfacePool_getId gives for a null handle. A recycled record gets a new id here, so
		// its former id no longer finds it.
		surface->id = ++lastId;
		surface->width = width;
		surface->height = height;
		surface->texture = name;
		surface->state = ZelIoSurfaceInternal::InUse;
	}
	if (texture)
		*texture = surface->texture;
	return surface;
}

ZelIoSurface ZelIoSurfacePool_getIOSurfaceRef(ZelIoSurfacePoolHandle handle)
{
	return handle;
}

uint16_t ZelIoSurfacePool_getWidth(ZelIoSurfacePoolHandle handle)
{
	return handle ? handle->width : 0;
}

uint16_t ZelIoSurfacePool_getHeight(ZelIoSurfacePoolHandle handle)
{
	return handle ? handle->height : 0;
}

uint32_t ZelIoSurfacePool_getId(ZelIoSurfacePoolHandle handle)
{
	return handle ? handle->id : 0;
}

GLuint ZelIoSurfacePool_getTexture(ZelIoSurfacePoolHandle handle)
{
	return handle ? handle->texture : 0;
}

ZelIoSurface ZelIoSurfacePool_lookup(uint32_t id, uint64_t width, uint64_t height)
{
	std::lock_guard<std::mutex> lock(poolMutex);
	for (ZelIoSurfaceInternal *surface : *all)
		if (surface->id == id && surface->state == ZelIoSurfaceInternal::HandedOut)
		{
			// Compared in 64 bits, so a stated width of 65537 isn't cut down to 1 and taken for a
			// match.
			if (surface->width != width || surface->height != height)
			{
				SURFACE_LOG("Error: Surface %u is %ux%u pixels, not %llux%llu.", id, surface->width, surface->height,
					(unsigned long long)width, (unsigned long long)height);
				return nullptr;
			}
			return surface;
		}
	SURFACE_LOG("Error: No surface %u is waiting for a consumer.", id);
	return nullptr;
}

void ZelIoSurfacePool_setHandOutTimeout(double seconds)
{
	std::lock_guard<std::mutex> lock(poolMutex);
	handOutTimeout = std::chrono::duration<double>(seconds);
}

void ZelIoSurfacePool_signal(ZelIoSurface surface)
{
	if (!surface)
		return;
	std::lock_guard<std::mutex> lock(poolMutex);
	// A repeated signal, or one that arrives when the surface is already idle or retired, changes
	// nothing and can't queue it twice.
	if (surface->state == ZelIoSurfaceInternal::HandedOut)
		becomeIdle(surface);
}

void ZelIoSurfacePool_disuse(ZelIoSurfacePoolHandle handle, bool handedOut)
{
	if (!handle)
		return;
	std::lock_guard<std::mutex> lock(poolMutex);
	if (handle->state != ZelIoSurfaceInternal::InUse)
	{
		SURFACE_LOG("Error: Surface %u was given back while not in use.", handle->id);
		return;
	}
	if (handedOut)
	{
		handle->state = ZelIoSurfaceInternal::HandedOut;
		handle->handedOutAt = std::chrono::steady_clock::now();
	}
	else
		becomeIdle(handle);
}

void ZelIoSurfacePool_fence(ZelIoSurfacePoolHandle handle)
{
	if (!handle)
		return;
	GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
	// Another context can wait only for a fence that has reached the GPU; left unflushed in this
	// context's command queue, it might never signal.
	glFlush();
	GLsync old;
	{
		std::lock_guard<std::mutex> lock(poolMutex);
		old = handle->fence;
		handle->fence = fence;
	}
	if (old)
		glDeleteSync(old);
}

void ZelIoSurfacePool_waitForProducer(ZelIoSurfacePoolHandle handle)
{
	if (!handle)
		return;
	GLsync fence;
	{
		std::lock_guard<std::mutex> lock(poolMutex);
		fence = handle->fence;
	}
	// Returns without blocking the CPU. With no fence yet there is nothing to wait for.
	if (fence)
		glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
}

bool ZelIoSurfacePool_readPixels(ZelIoSurfacePoolHandle handle, uint16_t x, uint16_t y, uint16_t width, uint16_t height, void *pixels, size_t bytesPerRow)
{
	// GL_PACK_ROW_LENGTH counts pixels of 4 bytes, hence the multiple of 4. For a width of 100,
	// 400 and 416 bytes per row pass, while 396 and 402 are refused.
	if (!handle || !pixels || !width || !height || uint32_t(x) + width > handle->width || uint32_t(y) + height > handle->height || bytesPerRow % 4
		|| bytesPerRow < size_t(width) * 4)
		return false;
	GLsync fence;
	{
		std::lock_guard<std::mutex> lock(poolMutex);
		fence = handle->fence;
	}
	ZelGlContext_waitForFence(fence);
	// Clears errors left by earlier GL calls, so that the check after the read reports only this
	// one.
	while (glGetError() != GL_NO_ERROR) {}
	// Rows top first straight from the GL, where it can turn them over itself.
	static const bool invertible = [] {
		const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
		return extensions && strstr(extensions, "GL_MESA_pack_invert");
	}();
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glPixelStorei(GL_PACK_ROW_LENGTH, GLint(bytesPerRow / 4));
	if (invertible)
		glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
	glGetTextureSubImage(handle->texture, 0, x, y, 0, width, height, 1, ZelIoSurfacePool_format, GL_UNSIGNED_BYTE, GLsizei(bytesPerRow * height), pixels);
	if (invertible)
		glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
	// Pack settings belong to the context and would otherwise skew later reads by other code; the
	// alignment of 4 is GL's default.
	glPixelStorei(GL_PACK_ROW_LENGTH, 0);
	if (glGetError() != GL_NO_ERROR)
		return false;
	if (!invertible)
	{
		auto *rows = static_cast<uint8_t *>(pixels);
		std::vector<uint8_t> row(size_t(width) * 4);
		// GL delivered the bottom row first, so rows are swapped from the outside in: for 5 rows,
		// 0 with 4 and 1 with 3, while row 2 stays. The height isn't zero here, so `height - 1`
		// can't wrap. Only `width * 4` bytes of each row move, leaving the caller's padding
		// untouched.
		for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
		{
			memcpy(row.data(), rows + top * bytesPerRow, row.size());
			memcpy(rows + top * bytesPerRow, rows + bottom * bytesPerRow, row.size());
			memcpy(rows + bottom * bytesPerRow, row.data(), row.size());
		}
	}
	return true;
}

size_t ZelIoSurfacePool_getBusyCount(void)
{
	std::lock_guard<std::mutex> lock(poolMutex);
	size_t busy = 0;
	for (ZelIoSurfaceInternal *surface : *all)
		if (surface->state == ZelIoSurfaceInternal::InUse || surface->state == ZelIoSurfaceInternal::HandedOut)
			++busy;
	return busy;
}

}
