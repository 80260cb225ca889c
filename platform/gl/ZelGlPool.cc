#include "ZelGlPool.h"

#include "ZelGlFormat.h"
#include "ZelLog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#define GL_POOL_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGlPool", __LINE__, __func__, __VA_ARGS__)

namespace
{
/// Idle objects older than this are deleted on the next pool call with a context.
constexpr double maximumIdleSeconds = 30;
/// Beyond this many idle bytes, the oldest idle objects are deleted.
constexpr uint64_t maximumIdleBytes = 512ull * 1024 * 1024;

double now(void)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// What a recycled texture must match.
struct TextureKey
{
	int mode;
	GLenum target;
	GLenum internalFormat;
	uint64_t width;
	uint64_t height;
	/// How the storage orders its channels when the internal format leaves it
	/// open (see storageOrder): textures of one unsized format made from BGRA
	/// and from RGBA data are stored differently and don't stand in for each other.
	GLenum order = 0;
	bool operator<(const TextureKey &other) const
	{
		return std::tie(mode, target, internalFormat, width, height, order)
			< std::tie(other.mode, other.target, other.internalFormat, other.width, other.height, other.order);
	}
	bool operator==(const TextureKey &other) const { return !(*this < other) && !(other < *this); }
};

/// The channel order of an allocated texture's storage, where the internal
/// format doesn't fix it: the GL stores an unsized RGB or RGBA texture the
/// way its first client data came (a later upload in that order is a plain
/// copy; one in the other order converts every pixel). 0 elsewhere.
GLenum storageOrder(GLenum internalFormat, GLenum format)
{
	if (internalFormat != GL_RGBA && internalFormat != GL_RGB)
		return 0;
	return format == GL_BGRA || format == GL_BGR ? GL_BGRA : GL_RGBA;
}

struct BufferKey
{
	int type;
	uint64_t bytes;
	bool operator<(const BufferKey &other) const
	{
		return std::tie(type, bytes) < std::tie(other.type, other.bytes);
	}
};

struct Idle
{
	GLuint name;
	double since;
	uint64_t bytes;
};

struct TextureUse
{
	int count = 0;
	ZelGlTextureFreeCallback callback;
	void *callbackContext = nullptr;
};

template <typename Key>
struct IdleSet
{
	std::map<Key, std::vector<Idle>> byKey;
	std::unordered_map<GLuint, Key> keyOfName;
	uint64_t bytes = 0;

	void add(const Key &key, GLuint name, uint64_t size)
	{
		if (keyOfName.count(name))
			return;
		byKey[key].push_back({name, now(), size});
		keyOfName.emplace(name, key);
		bytes += size;
	}
	/// The most recently idled object of `key`, or 0.
	GLuint take(const Key &key)
	{
		auto found = byKey.find(key);
		if (found == byKey.end() || found->second.empty())
			return 0;
		Idle idle = found->second.back();
		found->second.pop_back();
		if (found->second.empty())
			byKey.erase(found);
		keyOfName.erase(idle.name);
		bytes -= idle.bytes;
		return idle.name;
	}
	/// Removes `name` if it is idle (it is in use again).
	void forget(GLuint name)
	{
		auto found = keyOfName.find(name);
		if (found == keyOfName.end())
			return;
		auto list = byKey.find(found->second);
		for (auto i = list->second.begin(); i != list->second.end(); ++i)
			if (i->name == name)
			{
				bytes -= i->bytes;
				list->second.erase(i);
				break;
			}
		if (list->second.empty())
			byKey.erase(list);
		keyOfName.erase(found);
	}
	/// Whether an object has been idle since before `cutoff`, or more than
	/// `limit` bytes are idle. A key's objects are idled one after another
	/// and taken from the back, so its first is its oldest.
	bool anyExpired(double cutoff, uint64_t limit) const
	{
		if (bytes > limit)
			return true;
		for (const auto &entry : byKey)
			if (!entry.second.empty() && entry.second.front().since < cutoff)
				return true;
		return false;
	}
	/// Removes and returns the objects idle since before `cutoff`, then the oldest until at most `limit` bytes stay.
	std::vector<Idle> expire(double cutoff, uint64_t limit)
	{
		// Every use of the pool looks: most of the time nothing is due, and that is found without sorting.
		if (!anyExpired(cutoff, limit))
			return {};
		std::vector<Idle> all;
		for (auto &entry : byKey)
			for (const Idle &idle : entry.second)
				all.push_back(idle);
		std::sort(all.begin(), all.end(), [](const Idle &a, const Idle &b) { return a.since < b.since; });
		std::vector<Idle> expired;
		uint64_t remaining = bytes;
		for (const Idle &idle : all)
		{
			if (idle.since >= cutoff && remaining <= limit)
				break;
			expired.push_back(idle);
			remaining -= idle.bytes;
		}
		for (const Idle &idle : expired)
			forget(idle.name);
		return expired;
	}
};

struct TexturePool
{
	std::mutex mutex;
	std::unordered_map<GLuint, TextureUse> uses;
	IdleSet<TextureKey> idle;
	/// The storage order of each allocated texture whose internal format leaves it open.
	std::unordered_map<GLuint, GLenum> orderOfName;
	/// The textures made as names only (their users gave them storage of their own).
	std::unordered_set<GLuint> namesOnly;

	/// The key a texture given back under (mode, target, internal format, size) is kept under. A
	/// texture made as a name only is kept as one, however it comes back: an image made on it gives
	/// it back as allocated, and under that key no request would ever take it again.
	TextureKey keyOf(int mode, GLenum target, GLenum internalFormat, uint64_t width, uint64_t height, GLuint name) const
	{
		if (namesOnly.count(name))
			return {ZelGlTexturePool_NoAllocation, target, internalFormat, width, height, 0};
		auto found = mode == ZelGlTexturePool_Allocate ? orderOfName.find(name) : orderOfName.end();
		return {mode, target, internalFormat, width, height, found == orderOfName.end() ? 0 : found->second};
	}
};

struct BufferPool
{
	std::mutex mutex;
	std::unordered_map<GLuint, int> uses;
	IdleSet<BufferKey> idle;
};

/// Never destroyed: releases may come during static destruction.
TexturePool &texturePool(void)
{
	static TexturePool *pool = new TexturePool;
	return *pool;
}

BufferPool &bufferPool(void)
{
	static BufferPool *pool = new BufferPool;
	return *pool;
}

std::atomic<int64_t> vramAllocated{0};

/// Textures taken for fills to come, each with its upload target: taking
/// textures needs the shared context's turn, which stops every fill, so they
/// are taken a few at a time (the small ones: a large texture taken ahead
/// costs its whole storage, on a software renderer the process's memory, for
/// a fill that may never come). They are of the key of the latest fill; the
/// others, and those kept longer than textures stay idle, go back to the pool.
constexpr size_t texturesPreparedAtOnce = 4;
/// The most storage that textures taken ahead of their fills may hold.
constexpr uint64_t bytesPreparedAhead = 1024 * 1024;

/// How many textures of `bytes` each to take at once: one, and more while those ahead stay within bytesPreparedAhead.
size_t preparedAtOnce(uint64_t bytes)
{
	return bytes ? size_t(std::clamp<uint64_t>(bytesPreparedAhead / bytes + 1, 1, texturesPreparedAtOnce)) : texturesPreparedAtOnce;
}
struct PreparedTexture
{
	GLuint name;
	ZelGlUploadTarget target;
	double since;
};
struct PreparedTextures
{
	std::mutex mutex;
	TextureKey key{};
	std::vector<PreparedTexture> ready;
};
PreparedTextures &preparedTextures(void)
{
	static PreparedTextures *prepared = new PreparedTextures;
	return *prepared;
}

void giveBackPrepared(const TextureKey &key, std::vector<PreparedTexture> &textures)
{
	for (PreparedTexture &texture : textures)
	{
		ZelGlContext_discardUploadTarget(texture.target);
		ZelGlTexturePool_disuse((ZelGlTexturePool_AllocationType)key.mode, key.target, key.internalFormat, (uint16_t)key.width, (uint16_t)key.height, texture.name);
	}
	textures.clear();
}

/// Gives back the prepared textures kept since before `cutoff`.
void expirePrepared(double cutoff)
{
	PreparedTextures &prepared = preparedTextures();
	std::vector<PreparedTexture> expired;
	TextureKey key{};
	{
		std::lock_guard<std::mutex> guard(prepared.mutex);
		key = prepared.key;
		for (auto i = prepared.ready.begin(); i != prepared.ready.end();)
			if (i->since < cutoff)
			{
				expired.push_back(*i);
				i = prepared.ready.erase(i);
			}
			else
				++i;
	}
	giveBackPrepared(key, expired);
}

uint64_t textureBytes(const TextureKey &key)
{
	if (key.mode != ZelGlTexturePool_Allocate)
		return 0;
	return key.width * key.height * ZelGlTexture_getBytesPerPixelForInternalFormat(key.internalFormat);
}

GLenum bindingOf(GLenum target)
{
	switch (target)
	{
		case GL_TEXTURE_2D: return GL_TEXTURE_BINDING_2D;
		case GL_TEXTURE_RECTANGLE: return GL_TEXTURE_BINDING_RECTANGLE;
		case GL_TEXTURE_1D: return GL_TEXTURE_BINDING_1D;
		case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
		case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
		case GL_ARRAY_BUFFER: return GL_ARRAY_BUFFER_BINDING;
		case GL_ELEMENT_ARRAY_BUFFER: return GL_ELEMENT_ARRAY_BUFFER_BINDING;
		default: return 0;
	}
}

/// Deletes expired idle objects. Inside a block.
void purgeExpired(double idleSeconds, uint64_t limit)
{
	double cutoff = now() - idleSeconds;
	expirePrepared(idleSeconds <= 0 ? INFINITY : cutoff);
	std::vector<Idle> textures, buffers;
	{
		TexturePool &pool = texturePool();
		std::lock_guard<std::mutex> guard(pool.mutex);
		textures = pool.idle.expire(cutoff, limit);
		for (const Idle &idle : textures)
		{
			pool.orderOfName.erase(idle.name);
			pool.namesOnly.erase(idle.name);
		}
	}
	{
		BufferPool &pool = bufferPool();
		std::lock_guard<std::mutex> guard(pool.mutex);
		buffers = pool.idle.expire(cutoff, limit);
	}
	for (const Idle &idle : textures)
	{
		glDeleteTextures(1, &idle.name);
		ZelGlPool_logVRAMFreed(idle.bytes);
	}
	for (const Idle &idle : buffers)
	{
		glDeleteBuffers(1, &idle.name);
		ZelGlPool_logVRAMFreed(idle.bytes);
	}
}

void logConstant(const char *format, GLenum constant)
{
	char *name = ZelGl_stringForConstant(constant);
	GL_POOL_LOG(format, name);
	free(name);
}
}

GLuint ZelGlTexturePool_use(ZelGlContext, ZelGlTexturePool_AllocationType mode, GLenum target, GLenum internalFormat, uint16_t width, uint16_t height, GLenum format, void *)
{
	if (mode == ZelGlTexturePool_AllocateIOSurface)
	{
		GL_POOL_LOG("Error: This pool doesn't make textures on surfaces.");
		return 0;
	}
	if (mode != ZelGlTexturePool_NoAllocation && mode != ZelGlTexturePool_Allocate)
	{
		GL_POOL_LOG("Error: Unknown texture allocation type %d.", (int)mode);
		return 0;
	}
	GLenum binding = bindingOf(target);
	if (!binding || target == GL_ARRAY_BUFFER || target == GL_ELEMENT_ARRAY_BUFFER)
	{
		logConstant("Error: Can't pool textures of target %s.", target);
		return 0;
	}
	if (width == 0 || height == 0)
	{
		GL_POOL_LOG("Error: Can't make a texture of %ux%u pixels.", width, height);
		return 0;
	}
	GLint maximumSize = 0;
	glGetIntegerv(target == GL_TEXTURE_RECTANGLE ? GL_MAX_RECTANGLE_TEXTURE_SIZE : GL_MAX_TEXTURE_SIZE, &maximumSize);
	if (maximumSize > 0 && (width > maximumSize || height > maximumSize))
	{
		GL_POOL_LOG("Error: A texture of %ux%u pixels is larger than this GL allows (%d).", width, height, maximumSize);
		return 0;
	}

	purgeExpired(maximumIdleSeconds, maximumIdleBytes);

	TextureKey key{(int)mode, target, internalFormat, width, height, mode == ZelGlTexturePool_Allocate ? storageOrder(internalFormat, format) : 0};
	GLuint name;
	{
		TexturePool &pool = texturePool();
		std::lock_guard<std::mutex> guard(pool.mutex);
		name = pool.idle.take(key);
	}

	GLint previous = 0;
	glGetIntegerv(binding, &previous);
	while (glGetError() != GL_NO_ERROR) {}
	bool recycled = name != 0;
	if (!recycled)
	{
		glGenTextures(1, &name);
		glBindTexture(target, name);
		{
			TexturePool &pool = texturePool();
			std::lock_guard<std::mutex> guard(pool.mutex);
			if (mode == ZelGlTexturePool_NoAllocation)
				pool.namesOnly.insert(name);
			else
				pool.namesOnly.erase(name);
		}
		if (mode == ZelGlTexturePool_Allocate)
		{
			GLenum type = ZelGlTexture_getType(format);
			if (target == GL_TEXTURE_CUBE_MAP)
				for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
					glTexImage2D(face, 0, internalFormat, width, height, 0, format, type, nullptr);
			else
				glTexImage2D(target, 0, internalFormat, width, height, 0, format, type, nullptr);
			GLenum error = glGetError();
			if (error != GL_NO_ERROR)
			{
				char *internalName = ZelGl_stringForConstant(internalFormat);
				char *formatName = ZelGl_stringForConstant(format);
				GL_POOL_LOG("Error: Couldn't allocate a %ux%u texture of %s from %s: %s.", width, height, internalName, formatName, ZelGlContext_glErrorText(error));
				free(internalName);
				free(formatName);
				glBindTexture(target, previous);
				glDeleteTextures(1, &name);
				return 0;
			}
			ZelGlPool_logVRAMAllocated(textureBytes(key));
			// A name can come again after a texture was deleted outside the pool:
			// what the pool knew of it is left behind (it only ever costs an upload a conversion).
			TexturePool &pool = texturePool();
			std::lock_guard<std::mutex> guard(pool.mutex);
			if (key.order)
				pool.orderOfName[name] = key.order;
			else
				pool.orderOfName.erase(name);
		}
	}
	else
		glBindTexture(target, name);

	glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glBindTexture(target, previous);
	return name;
}

void ZelGlTexturePool_disuse(ZelGlTexturePool_AllocationType mode, GLenum target, GLenum internalFormat, uint16_t width, uint16_t height, GLuint name)
{
	if (!name)
		return;
	TexturePool &pool = texturePool();
	std::lock_guard<std::mutex> guard(pool.mutex);
	if (pool.uses.count(name))
	{
		GL_POOL_LOG("Error: Texture %u is still in use; it isn't given back.", name);
		return;
	}
	TextureKey key = pool.keyOf((int)mode, target, internalFormat, width, height, name);
	pool.idle.add(key, name, textureBytes(key));
}

GLuint ZelGlTexturePool_useFilled(GLenum internalFormat, uint16_t width, uint16_t height, GLenum format, const std::function<bool()> &fill)
{
	if (!fill)
		return 0;
	const TextureKey key{ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, width, height, storageOrder(internalFormat, format)};
	PreparedTextures &prepared = preparedTextures();
	PreparedTexture texture{0, nullptr, 0};
	{
		std::lock_guard<std::mutex> guard(prepared.mutex);
		if (!prepared.ready.empty() && prepared.key == key)
		{
			texture = prepared.ready.back();
			prepared.ready.pop_back();
		}
	}
	if (!texture.name && ZelGlContext_hasUploadContexts())
	{
		std::vector<PreparedTexture> taken;
		size_t atOnce = preparedAtOnce(textureBytes(key));
		ZelGlContext_perform([&](ZelGlContext context) {
			for (size_t i = 0; i < atOnce; ++i)
			{
				GLuint name = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, width, height, format, nullptr);
				if (!name)
					break;
				ZelGlUploadTarget target = ZelGlContext_makeUploadTarget(name);
				taken.push_back({name, target, now()});
				if (!target)
					break;
			}
		});
		if (!taken.empty())
		{
			texture = taken.front();
			taken.erase(taken.begin());
			// One without a target can't be filled beside others: back to the pool.
			std::vector<PreparedTexture> unfillable, others;
			if (!taken.empty() && !taken.back().target)
			{
				unfillable.push_back(taken.back());
				taken.pop_back();
			}
			TextureKey otherKey{};
			{
				std::lock_guard<std::mutex> guard(prepared.mutex);
				if (!(prepared.key == key))
				{
					others.swap(prepared.ready);
					otherKey = prepared.key;
					prepared.key = key;
				}
				prepared.ready.insert(prepared.ready.end(), taken.begin(), taken.end());
			}
			giveBackPrepared(otherKey, others);
			giveBackPrepared(key, unfillable);
		}
	}

	bool filled = false;
	GLenum error = GL_NO_ERROR;
	auto run = [&] {
		filled = fill();
		error = glGetError();
	};
	GLuint name = texture.name;
	if (!texture.target || !ZelGlContext_fillUploadTarget(texture.target, run))
	{
		// One fill at a time, aside: in the texture taken, or in one taken there.
		ZelGlContext_performAside([&](ZelGlContext context) {
			if (!name)
				name = ZelGlTexturePool_use(context, ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, width, height, format, nullptr);
			if (!name)
				return;
			glBindTexture(GL_TEXTURE_2D, name);
			run();
			glBindTexture(GL_TEXTURE_2D, 0);
		});
	}
	if (name && (!filled || error != GL_NO_ERROR))
	{
		if (error != GL_NO_ERROR)
		{
			char *formatName = ZelGl_stringForConstant(format);
			GL_POOL_LOG("Error: Couldn't fill a %ux%u texture from %s: %s.", width, height, formatName, ZelGlContext_glErrorText(error));
			free(formatName);
		}
		ZelGlTexturePool_disuse(ZelGlTexturePool_Allocate, GL_TEXTURE_2D, internalFormat, width, height, name);
		name = 0;
	}
	return name;
}

void ZelGlTexture_retain(GLuint name, ZelGlTextureFreeCallback freeCallback, void *freeCallbackContext)
{
	if (!name)
		return;
	TexturePool &pool = texturePool();
	std::lock_guard<std::mutex> guard(pool.mutex);
	TextureUse &use = pool.uses[name];
	if (use.count == 0)
		pool.idle.forget(name);
	++use.count;
	if (freeCallback && !use.callback)
	{
		use.callback = std::move(freeCallback);
		use.callbackContext = freeCallbackContext;
	}
}

void ZelGlTexture_release(ZelGlTexturePool_AllocationType mode, GLenum target, GLenum internalFormat, uint64_t width, uint64_t height, GLuint name)
{
	if (!name)
		return;
	ZelGlTextureFreeCallback callback;
	void *callbackContext = nullptr;
	{
		TexturePool &pool = texturePool();
		std::lock_guard<std::mutex> guard(pool.mutex);
		auto found = pool.uses.find(name);
		if (found == pool.uses.end())
		{
			GL_POOL_LOG("Error: Texture %u was released more often than it was retained.", name);
			return;
		}
		if (--found->second.count > 0)
			return;
		callback = std::move(found->second.callback);
		callbackContext = found->second.callbackContext;
		pool.uses.erase(found);
		if (!callback)
		{
			TextureKey key = pool.keyOf((int)mode, target, internalFormat, width, height, name);
			pool.idle.add(key, name, textureBytes(key));
			return;
		}
	}
	ZelGlTextureDescription description{name, internalFormat, target, width, height, callbackContext};
	callback(description);
}

int ZelGlTexture_getUseCount(GLuint name)
{
	TexturePool &pool = texturePool();
	std::lock_guard<std::mutex> guard(pool.mutex);
	auto found = pool.uses.find(name);
	return found == pool.uses.end() ? 0 : found->second.count;
}

size_t ZelGlTexturePool_getIdleCount(void)
{
	TexturePool &pool = texturePool();
	std::lock_guard<std::mutex> guard(pool.mutex);
	return pool.idle.keyOfName.size();
}

namespace zel::gl
{
void purgeWrittenTextures(double idleSeconds);  // ZelGlWrittenTextures.cc
}

void ZelGlPool_purge(ZelGlContext, double idleSeconds)
{
	purgeExpired(idleSeconds, idleSeconds <= 0 ? 0 : maximumIdleBytes);
	zel::gl::purgeWrittenTextures(idleSeconds);
}

GLuint ZelGlPool_use(ZelGlContext, ZelGlPool_BufferType type, uint64_t bytes)
{
	if (type != ZelGlPool_ArrayBuffer && type != ZelGlPool_ElementArrayBuffer)
	{
		GL_POOL_LOG("Error: Unknown buffer type %d.", (int)type);
		return 0;
	}
	purgeExpired(maximumIdleSeconds, maximumIdleBytes);

	BufferKey key{(int)type, bytes};
	GLuint name;
	{
		BufferPool &pool = bufferPool();
		std::lock_guard<std::mutex> guard(pool.mutex);
		name = pool.idle.take(key);
	}
	if (name)
		return name;

	GLenum target = type == ZelGlPool_ArrayBuffer ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
	GLint previous = 0;
	glGetIntegerv(bindingOf(target), &previous);
	while (glGetError() != GL_NO_ERROR) {}
	glGenBuffers(1, &name);
	glBindBuffer(target, name);
	glBufferData(target, (GLsizeiptr)bytes, nullptr, GL_STATIC_DRAW);
	GLenum error = glGetError();
	glBindBuffer(target, previous);
	if (error != GL_NO_ERROR)
	{
		GL_POOL_LOG("Error: Couldn't allocate a buffer of %llu bytes: %s.", (unsigned long long)bytes, ZelGlContext_glErrorText(error));
		glDeleteBuffers(1, &name);
		return 0;
	}
	ZelGlPool_logVRAMAllocated(bytes);
	return name;
}

void ZelGlPool_retainF(GLuint name, const char *, unsigned int, const char *)
{
	if (!name)
		return;
	BufferPool &pool = bufferPool();
	std::lock_guard<std::mutex> guard(pool.mutex);
	int &count = pool.uses[name];
	if (count == 0)
		pool.idle.forget(name);
	++count;
}

void ZelGlPool_releaseF(ZelGlPool_BufferType type, uint64_t bytes, GLuint name, const char *file, unsigned int line, const char *function)
{
	if (!name)
		return;
	BufferPool &pool = bufferPool();
	std::lock_guard<std::mutex> guard(pool.mutex);
	auto found = pool.uses.find(name);
	if (found == pool.uses.end())
	{
		ZelLog(ZelLog_moduleName(), file ? file : "", line, function ? function : "", "Error: Buffer %u was released more often than it was retained.", name);
		return;
	}
	if (--found->second > 0)
		return;
	pool.uses.erase(found);
	pool.idle.add(BufferKey{(int)type, bytes}, name, bytes);
}

void ZelGlPool_logVRAMAllocated(uint64_t bytes)
{
	int64_t total = vramAllocated.fetch_add((int64_t)bytes) + (int64_t)bytes;
	if (ZelIsDebugEnabled())
		GL_POOL_LOG("VRAM allocated %llu bytes (%lld in all).", (unsigned long long)bytes, (long long)total);
}

void ZelGlPool_logVRAMFreed(uint64_t bytes)
{
	int64_t total = vramAllocated.fetch_sub((int64_t)bytes) - (int64_t)bytes;
	if (ZelIsDebugEnabled())
		GL_POOL_LOG("VRAM freed %llu bytes (%lld in all).", (unsigned long long)bytes, (long long)total);
}

int64_t ZelGlPool_getVRAMAllocated(void)
{
	return vramAllocated.load();
}
