#include "ZelIoSurfacePool.h"

#include "ZelGlPool.h"
#include "ZelLog.h"

#include <chrono>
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
	GLsync fence = nullptr;
	State state = InUse;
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
	surface->state = ZelIoSurfaceInternal::Idle;
	idle->push_back(surface);
	while (idle->size() > idleReserve)
	{
		ZelIoSurfaceInternal *oldest = idle->front();
		idle->pop_front();
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, ZelIoSurfacePool_textureTarget, ZelIoSurfacePool_internalFormat, oldest->width, oldest->height, oldest->texture);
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
		for (ZelIoSurfaceInternal *waiting : *all)
			if (waiting->state == ZelIoSurfaceInternal::HandedOut && now - waiting->handedOutAt >= handOutTimeout)
			{
				SURFACE_LOG("Warning: Surface %u was never signalled by its consumer; taking it back.", waiting->id);
				becomeIdle(waiting);
			}
		fences.swap(*staleFences);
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
	if (fence)
		glWaitSync(fence, 0, GL_TIMEOUT_IGNORED);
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
