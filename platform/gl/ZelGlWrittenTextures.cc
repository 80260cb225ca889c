// Textures written in place (ZelGlTexturePool_useWritten).
//
// Each texture's storage is memory of a Vulkan device of the GL's own
// software driver, exported as a file descriptor and imported into the GL
// (GL_EXT_memory_object_fd) with linear tiling, and mapped here: both see
// the same pages, laid out as the Vulkan image's linear layout says. Only a
// device whose memory is the CPU's (VK_PHYSICAL_DEVICE_TYPE_CPU) with the
// GL's device and driver UUIDs is used, and only after a small texture
// written here reads back as written: a GPU would need its caches flushed
// and its queues handed over, which this path doesn't do.
//
// Records live in the pool until deleted (idle too long or too many idle
// bytes, or ZelGlPool_purge); a texture in use is never deleted. The pool's
// mutex guards the records; GL and Vulkan objects are made and deleted
// inside blocks of the shared context.

#include "ZelGlContext.h"
#include "ZelGlPool.h"

#include "ZelLog.h"

#include <EGL/egl.h>
#include <vulkan/vulkan.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#define WRITTEN_LOG(...) ZelLog(ZelLog_moduleName(), "ZelGlPool", __LINE__, __func__, __VA_ARGS__)

namespace zel::gl
{
void purgeWrittenTextures(double idleSeconds);
}

namespace
{
constexpr double maximumIdleSeconds = 30;
constexpr uint64_t maximumIdleBytes = 256ull * 1024 * 1024;
constexpr size_t maximumTextures = ZelGlTexturePool_maximumWrittenTextures;

double now()
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct GlMemoryFunctions
{
	PFNGLCREATEMEMORYOBJECTSEXTPROC createMemoryObjects = nullptr;
	PFNGLDELETEMEMORYOBJECTSEXTPROC deleteMemoryObjects = nullptr;
	PFNGLIMPORTMEMORYFDEXTPROC importMemoryFd = nullptr;
	PFNGLTEXSTORAGEMEM2DEXTPROC texStorageMem2D = nullptr;
	PFNGLGETUNSIGNEDBYTEVEXTPROC getUnsignedBytev = nullptr;
	PFNGLGETUNSIGNEDBYTEI_VEXTPROC getUnsignedBytei_v = nullptr;
};

/// The Vulkan device whose memory the GL's textures use, found once.
struct Device
{
	VkInstance instance = VK_NULL_HANDLE;
	VkPhysicalDevice physical = VK_NULL_HANDLE;
	VkDevice device = VK_NULL_HANDLE;
	PFN_vkGetMemoryFdKHR getMemoryFd = nullptr;
	VkPhysicalDeviceMemoryProperties memory{};
	GlMemoryFunctions gl;
};

struct Written
{
	GLuint name = 0;
	GLuint memoryObject = 0;
	VkImage image = VK_NULL_HANDLE;
	VkDeviceMemory memory = VK_NULL_HANDLE;
	uint8_t *pixels = nullptr;  ///< level 0's first row, as mapped here
	size_t bytesPerRow = 0;
	size_t usableBytes = 0;     ///< from `pixels` to the end of the mapping
	uint64_t bytes = 0;         ///< the allocation
	uint16_t width = 0, height = 0;
	double idleSince = 0;
};

struct Pool
{
	std::mutex mutex;
	/// Undecided, being decided, or decided: no or yes.
	enum Decision : int { undecided, deciding, refused, offered };
	std::atomic<int> decision{undecided};
	std::atomic<bool> allowed{true};
	Device device;
	std::unordered_map<GLuint, Written *> byName;
	std::vector<Written *> idle;  ///< oldest first
	uint64_t idleBytes = 0;
	bool loggedRows = false;
	bool loggedCount = false;
};

Pool &pool()
{
	static Pool *instance = new Pool;  // never destroyed: releases at exit find it
	return *instance;
}

bool hasGlExtension(const char *name)
{
	GLint count = 0;
	glGetIntegerv(GL_NUM_EXTENSIONS, &count);
	for (GLint i = 0; i < count; ++i)
		if (const GLubyte *extension = glGetStringi(GL_EXTENSIONS, (GLuint)i); extension && !strcmp((const char *)extension, name))
			return true;
	return false;
}

/// A Vulkan structure of its type, every other member zero.
template <class T>
T vulkanInfo(VkStructureType type)
{
	T info{};
	info.sType = type;
	return info;
}

template <class F>
F glFunction(const char *name)
{
	return reinterpret_cast<F>(eglGetProcAddress(name));
}

bool hasDeviceExtension(VkPhysicalDevice physical, const char *name)
{
	uint32_t count = 0;
	if (vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr) != VK_SUCCESS)
		return false;
	std::vector<VkExtensionProperties> extensions(count);
	if (vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, extensions.data()) != VK_SUCCESS)
		return false;
	for (const VkExtensionProperties &extension : extensions)
		if (!strcmp(extension.extensionName, name))
			return true;
	return false;
}

/// In a block: the device, or the reason there is none.
const char *findDevice(Device &found)
{
	if (!ZelGlContext_isSoftwareRenderer())
		return "the GL draws on a GPU";
	if (!hasGlExtension("GL_EXT_memory_object_fd"))
		return "the GL lacks GL_EXT_memory_object_fd";
	GlMemoryFunctions &gl = found.gl;
	gl.createMemoryObjects = glFunction<PFNGLCREATEMEMORYOBJECTSEXTPROC>("glCreateMemoryObjectsEXT");
	gl.deleteMemoryObjects = glFunction<PFNGLDELETEMEMORYOBJECTSEXTPROC>("glDeleteMemoryObjectsEXT");
	gl.importMemoryFd = glFunction<PFNGLIMPORTMEMORYFDEXTPROC>("glImportMemoryFdEXT");
	gl.texStorageMem2D = glFunction<PFNGLTEXSTORAGEMEM2DEXTPROC>("glTexStorageMem2DEXT");
	gl.getUnsignedBytev = glFunction<PFNGLGETUNSIGNEDBYTEVEXTPROC>("glGetUnsignedBytevEXT");
	gl.getUnsignedBytei_v = glFunction<PFNGLGETUNSIGNEDBYTEI_VEXTPROC>("glGetUnsignedBytei_vEXT");
	if (!gl.createMemoryObjects || !gl.deleteMemoryObjects || !gl.importMemoryFd || !gl.texStorageMem2D || !gl.getUnsignedBytev || !gl.getUnsignedBytei_v)
		return "the GL's memory-object functions can't be had";
	uint8_t glDevice[GL_UUID_SIZE_EXT] = {}, glDriver[GL_UUID_SIZE_EXT] = {};
	gl.getUnsignedBytei_v(GL_DEVICE_UUID_EXT, 0, glDevice);
	gl.getUnsignedBytev(GL_DRIVER_UUID_EXT, glDriver);
	while (glGetError() != GL_NO_ERROR)
		;

	auto application = vulkanInfo<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
	application.pApplicationName = "qoba";
	application.apiVersion = VK_API_VERSION_1_1;
	auto instanceInfo = vulkanInfo<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
	instanceInfo.pApplicationInfo = &application;
	if (vkCreateInstance(&instanceInfo, nullptr, &found.instance) != VK_SUCCESS)
		return "no Vulkan 1.1 instance can be made";
	uint32_t count = 0;
	vkEnumeratePhysicalDevices(found.instance, &count, nullptr);
	std::vector<VkPhysicalDevice> devices(count);
	if (count)
		vkEnumeratePhysicalDevices(found.instance, &count, devices.data());
	for (VkPhysicalDevice physical : devices)
	{
		auto ids = vulkanInfo<VkPhysicalDeviceIDProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES);
		auto properties = vulkanInfo<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
		properties.pNext = &ids;
		vkGetPhysicalDeviceProperties2(physical, &properties);
		if (properties.properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && properties.properties.apiVersion >= VK_API_VERSION_1_1
			&& !memcmp(ids.deviceUUID, glDevice, sizeof glDevice) && !memcmp(ids.driverUUID, glDriver, sizeof glDriver)
			&& hasDeviceExtension(physical, VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME))
		{
			found.physical = physical;
			break;
		}
	}
	if (!found.physical)
	{
		vkDestroyInstance(found.instance, nullptr);
		found.instance = VK_NULL_HANDLE;
		return "no Vulkan device of the GL's driver shares its memory";
	}
	float priority = 1;
	auto queue = vulkanInfo<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
	queue.queueCount = 1;
	queue.pQueuePriorities = &priority;
	const char *extensions[] = {VK_KHR_EXTERNAL_MEMORY_FD_EXTENSION_NAME};
	auto deviceInfo = vulkanInfo<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
	deviceInfo.queueCreateInfoCount = 1;
	deviceInfo.pQueueCreateInfos = &queue;
	deviceInfo.enabledExtensionCount = 1;
	deviceInfo.ppEnabledExtensionNames = extensions;
	if (vkCreateDevice(found.physical, &deviceInfo, nullptr, &found.device) != VK_SUCCESS)
	{
		vkDestroyInstance(found.instance, nullptr);
		found.instance = VK_NULL_HANDLE;
		return "the Vulkan device can't be opened";
	}
	found.getMemoryFd = reinterpret_cast<PFN_vkGetMemoryFdKHR>(vkGetDeviceProcAddr(found.device, "vkGetMemoryFdKHR"));
	vkGetPhysicalDeviceMemoryProperties(found.physical, &found.memory);
	if (!found.getMemoryFd)
		return "vkGetMemoryFdKHR can't be had";
	return nullptr;
}

/// In a block: deletes a texture no one uses, and what holds its storage.
void destroy(const Device &device, Written *written)
{
	if (written->name)
		glDeleteTextures(1, &written->name);
	if (written->memoryObject)
		device.gl.deleteMemoryObjects(1, &written->memoryObject);
	if (written->pixels)
		vkUnmapMemory(device.device, written->memory);
	if (written->image)
		vkDestroyImage(device.device, written->image, nullptr);
	if (written->memory)
	{
		vkFreeMemory(device.device, written->memory, nullptr);
		ZelGlPool_logVRAMFreed(written->bytes);
	}
	delete written;
}

/// In a block: a new texture of the size on memory mapped here, or NULL
/// (with `why`) when it can't be had or its rows don't hold `rowBytes`.
Written *make(const Device &device, uint16_t width, uint16_t height, size_t rowBytes, const char **why)
{
	auto *written = new Written;
	written->width = width;
	written->height = height;
	auto fail = [&](const char *reason) -> Written * {
		*why = reason;
		destroy(device, written);
		return nullptr;
	};

	auto external = vulkanInfo<VkExternalMemoryImageCreateInfo>(VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO);
	external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
	auto imageInfo = vulkanInfo<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
	imageInfo.pNext = &external;
	imageInfo.imageType = VK_IMAGE_TYPE_2D;
	imageInfo.format = VK_FORMAT_R8G8B8A8_UNORM;
	imageInfo.extent = {width, height, 1};
	imageInfo.mipLevels = 1;
	imageInfo.arrayLayers = 1;
	imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
	imageInfo.tiling = VK_IMAGE_TILING_LINEAR;
	imageInfo.usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
	imageInfo.initialLayout = VK_IMAGE_LAYOUT_PREINITIALIZED;
	if (vkCreateImage(device.device, &imageInfo, nullptr, &written->image) != VK_SUCCESS)
		return fail("no Vulkan image of the size");
	VkImageSubresource level0{VK_IMAGE_ASPECT_COLOR_BIT, 0, 0};
	VkSubresourceLayout layout{};
	vkGetImageSubresourceLayout(device.device, written->image, &level0, &layout);
	VkMemoryRequirements requirements{};
	vkGetImageMemoryRequirements(device.device, written->image, &requirements);
	if (layout.rowPitch < rowBytes || layout.offset + (uint64_t)(height - 1) * layout.rowPitch + rowBytes > requirements.size)
		return fail("its rows are shorter than the rows written");

	const VkMemoryPropertyFlags wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
	uint32_t type = UINT32_MAX;
	for (uint32_t i = 0; i < device.memory.memoryTypeCount && type == UINT32_MAX; ++i)
		if ((requirements.memoryTypeBits >> i & 1) && (device.memory.memoryTypes[i].propertyFlags & wanted) == wanted)
			type = i;
	if (type == UINT32_MAX)
		return fail("no memory of the image is mapped coherently");
	auto exported = vulkanInfo<VkExportMemoryAllocateInfo>(VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO);
	exported.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
	auto allocation = vulkanInfo<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
	allocation.pNext = &exported;
	allocation.allocationSize = requirements.size;
	allocation.memoryTypeIndex = type;
	if (vkAllocateMemory(device.device, &allocation, nullptr, &written->memory) != VK_SUCCESS)
		return fail("the memory can't be allocated");
	written->bytes = requirements.size;
	ZelGlPool_logVRAMAllocated(written->bytes);
	if (vkBindImageMemory(device.device, written->image, written->memory, 0) != VK_SUCCESS)
		return fail("the memory can't be bound");
	void *mapped = nullptr;
	if (vkMapMemory(device.device, written->memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS || !mapped)
		return fail("the memory can't be mapped");
	written->pixels = static_cast<uint8_t *>(mapped) + layout.offset;
	written->bytesPerRow = layout.rowPitch;
	written->usableBytes = requirements.size - layout.offset;

	auto fdInfo = vulkanInfo<VkMemoryGetFdInfoKHR>(VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR);
	fdInfo.memory = written->memory;
	fdInfo.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
	int fd = -1;
	if (device.getMemoryFd(device.device, &fdInfo, &fd) != VK_SUCCESS || fd < 0)
		return fail("the memory can't be exported");
	device.gl.createMemoryObjects(1, &written->memoryObject);
	// The GL owns the descriptor once it is imported.
	device.gl.importMemoryFd(written->memoryObject, requirements.size, GL_HANDLE_TYPE_OPAQUE_FD_EXT, fd);
	if (glGetError() != GL_NO_ERROR)
	{
		close(fd);
		return fail("the GL can't import the memory");
	}
	GLint previous = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
	glGenTextures(1, &written->name);
	glBindTexture(GL_TEXTURE_2D, written->name);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_TILING_EXT, GL_LINEAR_TILING_EXT);
	device.gl.texStorageMem2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height, written->memoryObject, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
	if (glGetError() != GL_NO_ERROR)
		return fail("the GL can't make a texture on the memory");
	glFlush();
	return written;
}

/// In a block: whether a small texture written here reads back as written.
const char *checkWriting(const Device &device)
{
	constexpr uint16_t width = 37, height = 5;
	const char *why = nullptr;
	Written *written = make(device, width, height, width * 4, &why);
	if (!written)
		return why;
	auto texel = [](uint32_t x, uint32_t y) { return (x * 0x010305u + y * 0x0b0d11u) | 0xff000000u; };
	for (uint32_t y = 0; y < height; ++y)
		for (uint32_t x = 0; x < width; ++x)
		{
			uint32_t value = texel(x, y);
			memcpy(written->pixels + y * written->bytesPerRow + x * 4, &value, 4);
		}
	std::vector<uint32_t> back(width * height);
	GLint previous = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
	glBindTexture(GL_TEXTURE_2D, written->name);
	glPixelStorei(GL_PACK_ALIGNMENT, 4);
	glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
	glBindTexture(GL_TEXTURE_2D, (GLuint)previous);
	bool same = glGetError() == GL_NO_ERROR;
	for (uint32_t y = 0; same && y < height; ++y)
		for (uint32_t x = 0; same && x < width; ++x)
			same = back[y * width + x] == texel(x, y);
	destroy(device, written);
	return same ? nullptr : "a texture written in place doesn't read back as written";
}

/// Under the pool's mutex: deletes (in the caller's block) the idle textures
/// idle for `idleSeconds` or more, and the oldest while the idle ones hold more than `limit` bytes.
void purgeLocked(Pool &written, double idleSeconds, uint64_t limit)
{
	double cutoff = now() - idleSeconds;
	size_t kept = 0;
	uint64_t remaining = written.idleBytes;
	for (size_t i = 0; i < written.idle.size(); ++i)
	{
		Written *record = written.idle[i];
		if (record->idleSince <= cutoff || remaining > limit)
		{
			remaining -= record->bytes;
			written.byName.erase(record->name);
			destroy(written.device, record);
		}
		else
			written.idle[kept++] = record;
	}
	written.idle.resize(kept);
	written.idleBytes = remaining;
}

void makeIdle(GLuint name)
{
	Pool &written = pool();
	std::lock_guard<std::mutex> guard(written.mutex);
	auto found = written.byName.find(name);
	if (found == written.byName.end())
	{
		WRITTEN_LOG("Error: Texture %u isn't a written texture; it isn't given back.", name);
		return;
	}
	found->second->idleSince = now();
	written.idle.push_back(found->second);
	written.idleBytes += found->second->bytes;
}

/// Whether writing is offered, decided by the first caller. Callers meanwhile
/// get false rather than wait: one may hold the GL turn that the decision needs.
bool decide()
{
	Pool &written = pool();
	int decision = written.decision.load(std::memory_order_acquire);
	if (decision == Pool::undecided && written.decision.compare_exchange_strong(decision, Pool::deciding, std::memory_order_acq_rel))
	{
		const char *why = "there is no GL";
		ZelGlContext_perform([&](ZelGlContext) {
			why = findDevice(written.device);
			if (!why)
				why = checkWriting(written.device);
		});
		if (why)
			WRITTEN_LOG("Textures are uploaded, not written in place: %s.", why);
		else
			WRITTEN_LOG("Textures are written in place, in memory the GL shares with the processor.");
		decision = why ? Pool::refused : Pool::offered;
		written.decision.store(decision, std::memory_order_release);
	}
	return decision == Pool::offered;
}
}

namespace zel::gl
{
/// Called by ZelGlPool_purge, in its block.
void purgeWrittenTextures(double idleSeconds)
{
	Pool &written = pool();
	std::lock_guard<std::mutex> guard(written.mutex);
	purgeLocked(written, idleSeconds, idleSeconds <= 0 ? 0 : maximumIdleBytes);
}
}

bool ZelGlTexturePool_canWrite(void)
{
	return pool().allowed.load(std::memory_order_relaxed) && decide();
}

void ZelGlTexturePool_setWritingAllowed(bool allowed)
{
	pool().allowed.store(allowed, std::memory_order_relaxed);
}

size_t ZelGlTexturePool_getIdleWrittenCount(void)
{
	Pool &written = pool();
	std::lock_guard<std::mutex> guard(written.mutex);
	return written.idle.size();
}

GLuint ZelGlTexturePool_useWritten(uint16_t width, uint16_t height, size_t rowBytes, const ZelGlTexturePool_Writer &write)
{
	if (!width || !height || !write || rowBytes < (size_t)width * 4 || !ZelGlTexturePool_canWrite())
		return 0;
	Pool &written = pool();
	Written *record = nullptr;
	GLsync readings = nullptr;
	const char *why = nullptr;
	ZelGlContext_perform([&](ZelGlContext) {
		{
			std::lock_guard<std::mutex> guard(written.mutex);
			purgeLocked(written, maximumIdleSeconds, maximumIdleBytes);
			for (size_t i = written.idle.size(); i-- > 0;)
				if (Written *idle = written.idle[i]; idle->width == width && idle->height == height && idle->bytesPerRow >= rowBytes
					&& (uint64_t)(height - 1) * idle->bytesPerRow + rowBytes <= idle->usableBytes)
				{
					record = idle;
					written.idle.erase(written.idle.begin() + (ptrdiff_t)i);
					written.idleBytes -= idle->bytes;
					break;
				}
		}
		if (record)
		{
			// Its last readings were issued in this context before it went idle: the fence follows them.
			readings = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
			glFlush();
			return;
		}
		{
			std::lock_guard<std::mutex> guard(written.mutex);
			if (written.byName.size() >= maximumTextures)
				purgeLocked(written, 0, 0);  // the idle ones are of other sizes
			if (written.byName.size() >= maximumTextures)
			{
				if (!written.loggedCount)
					WRITTEN_LOG("%zu textures written in place are in use; more are uploaded.", written.byName.size());
				written.loggedCount = true;
				return;
			}
		}
		record = make(written.device, width, height, rowBytes, &why);
		if (record)
		{
			std::lock_guard<std::mutex> guard(written.mutex);
			written.byName[record->name] = record;
		}
	});
	if (!record)
	{
		std::lock_guard<std::mutex> guard(written.mutex);
		if (why && !written.loggedRows)
		{
			written.loggedRows = true;
			WRITTEN_LOG("A %ux%u texture can't be written in place (%s); it is uploaded.", width, height, why);
		}
		return 0;
	}
	if (readings)
		ZelGlContext_performAside([&](ZelGlContext) {
			ZelGlContext_waitForFence(readings);
			glDeleteSync(readings);
		});
	if (!write(record->pixels, record->bytesPerRow))
	{
		makeIdle(record->name);
		return 0;
	}
	GLuint name = record->name;
	ZelGlTexture_retain(name, [](const ZelGlTextureDescription &texture) { makeIdle(texture.name); }, nullptr);
	return name;
}
