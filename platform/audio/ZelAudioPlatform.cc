/*
 * Hands out one process-wide audio back end, made on first use, and implements the null one, which
 * runs stream callbacks only when pump is called. Its openStream checks a request against the
 * device list, registers an OpenStream and returns a NullStream that takes it off the list when
 * destroyed. mutex_ guards the lists and settings, and each stream's running mutex covers its
 * callback, so callbacks run without mutex_ held. Helpers average latency readings, clip samples
 * and derive model names.
 */
#include "ZelAudioPlatform.h"

#include "ZelModuleLog.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace zel::audio {

namespace {

std::mutex backendMutex;
std::unique_ptr<Backend> currentBackend;

} // namespace

// The environment is read only while no back end exists, so a later change to it has no effect
// until setBackend(nullptr) empties the slot.
Backend &backend()
{
	std::lock_guard<std::mutex> lock(backendMutex);
	if (!currentBackend)
	{
		const char *choice = getenv("QOBA_AUDIO");
		if (choice && strcmp(choice, "null") == 0)
			currentBackend = std::make_unique<NullBackend>();
		else
			currentBackend = makeLinuxBackend();
	}
	return *currentBackend;
}

// Returns the mean of the last kept_ readings. One lower than the smallest kept reading by more
// than drainedBy_ discards them all, so the mean drops at once instead of lagging behind.
double LatencyLooks::add(double seconds)
{
	if (!looks_.empty() && seconds < *std::min_element(looks_.begin(), looks_.end()) - drainedBy_)
		clear();
	if (looks_.size() < kept_)
		looks_.push_back(seconds);
	else
	{
		// Once full, the list is a ring: with kept_ 3, readings 1, 2, 3 and next_ 0, adding 4
		// replaces the 1 and gives (4 + 2 + 3) / 3 = 3.
		looks_[next_] = seconds;
		next_ = (next_ + 1) % kept_;
	}
	double sum = 0;
	for (double look : looks_)
		sum += look;
	return sum / double(looks_.size());
}

void setBackend(std::unique_ptr<Backend> replacement)
{
	std::lock_guard<std::mutex> lock(backendMutex);
	// This destroys the previous back end, so references from backend() and streams it opened must
	// be gone by now.
	currentBackend = std::move(replacement);
}

void clipToFullScale(double *samples, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		double v = samples[i];
		// NaN fails both comparisons and differs from itself, so it becomes silence; infinities
		// clip to 1 or -1.
		samples[i] = v > 1. ? 1. : v < -1. ? -1. : v == v ? v : 0.;
	}
}

std::string modelIdentifierFromName(const std::string &backendName, const std::string &deviceName)
{
	// The order matters, as most patterns match only at the end: "hw:USB Audio 2,0" loses "hw:",
	// then ",0", and only then can " 2" go, leaving "USB Audio".
	std::string name = deviceName;
	// "(hw:0,3)" and "#2" mark one instance of a model.
	name = std::regex_replace(name, std::regex(R"(\s*\((hw|plughw):[^)]*\))"), "");
	name = std::regex_replace(name, std::regex(R"(\s*#\d+$)"), "");
	// ALSA's "hw:Card Name,3": the interface prefix and the device number.
	name = std::regex_replace(name, std::regex(R"(^(hw|plughw):)"), "");
	name = std::regex_replace(name, std::regex(R"(,\s*\d+$)"), "");
	// A card index at the end ("USB Audio 2").
	name = std::regex_replace(name, std::regex(R"(\s+\d+$)"), "");
	while (!name.empty() && isspace((unsigned char)name.back()))
		name.pop_back();
	if (name.empty())
		name = "device";
	return backendName + ":" + name;
}

// The null back end.

struct NullBackend::OpenStream
{
	StreamRequest request;
	StreamCallback callback;
	uint32_t frames;
	double time = 0;
	std::mutex running;  // held while the callback runs
	bool open = true;
};

class NullStream : public Stream
{
public:
	NullStream(NullBackend *owner, std::shared_ptr<NullBackend::OpenStream> stream)
		: owner_(owner), stream_(std::move(stream)) {}
	// Unlisting comes first, so no later pump finds the stream. The two locks are taken one after
	// the other, never nested. A callback must not destroy its own stream: pump holds running
	// around it.
	~NullStream() override
	{
		{
			std::lock_guard<std::mutex> lock(owner_->mutex_);
			auto &streams = owner_->streams_;
			streams.erase(std::remove(streams.begin(), streams.end(), stream_), streams.end());
		}
		// Wait for a pump that is running the callback now.
		std::lock_guard<std::mutex> running(stream_->running);
		stream_->open = false;
	}
	double sampleRate() const override { return stream_->request.sampleRate; }
	uint32_t bufferFrames() const override { return stream_->frames; }

private:
	NullBackend *owner_;
	std::shared_ptr<NullBackend::OpenStream> stream_;
};

NullBackend::NullBackend(std::vector<DeviceInfo> devices) : devices_(std::move(devices)) {}

NullBackend::~NullBackend()
{
	std::lock_guard<std::mutex> lock(mutex_);
	if (!streams_.empty())
		ZEL_LOG_ERROR("The null audio back end was destroyed with %zu streams open.", streams_.size());
}

bool NullBackend::listDevices(std::vector<DeviceInfo> &devices, std::string &error)
{
	std::lock_guard<std::mutex> lock(mutex_);
	devices.clear();
	if (takeNextError(error))
		return false;
	devices = devices_;
	return true;
}

bool NullBackend::defaultDevice(bool output, uint32_t &id, std::string &error)
{
	std::lock_guard<std::mutex> lock(mutex_);
	// With no default device the result is false and the error stays empty, which tells that case
	// from a failed query.
	error.clear();
	if (takeNextError(error))
		return false;
	for (const DeviceInfo &d : devices_)
		if (output ? d.isDefaultOutput : d.isDefaultInput)
		{
			id = d.id;
			return true;
		}
	return false;
}

std::unique_ptr<Stream> NullBackend::openStream(const StreamRequest &request, StreamCallback callback, std::string &error)
{
	std::lock_guard<std::mutex> lock(mutex_);
	auto device = std::find_if(devices_.begin(), devices_.end(), [&](const DeviceInfo &d) { return d.id == request.deviceId; });
	if (device == devices_.end())
	{
		error = "no device with id " + std::to_string(request.deviceId);
		return nullptr;
	}
	if (request.outputChannels > device->outputChannels || request.inputChannels > device->inputChannels)
	{
		error = "the device has fewer channels than asked for";
		return nullptr;
	}
	if (request.outputChannels == 0 && request.inputChannels == 0)
	{
		error = "a stream needs at least one channel";
		return nullptr;
	}
	auto stream = std::make_shared<OpenStream>();
	stream->request = request;
	stream->callback = std::move(callback);
	// A settled size of 0 means the stream gets the buffer size it asked for.
	stream->frames = settledFrames_ ? settledFrames_ : request.bufferFrames;
	streams_.push_back(stream);
	return std::make_unique<NullStream>(this, stream);
}

// The caller must hold mutex_. The error is used up, so it fails a single query; an empty one
// means no failure is pending.
bool NullBackend::takeNextError(std::string &error)
{
	if (nextError_.empty())
		return false;
	error = std::move(nextError_);
	nextError_.clear();
	return true;
}

void NullBackend::setDevices(std::vector<DeviceInfo> devices)
{
	std::lock_guard<std::mutex> lock(mutex_);
	devices_ = std::move(devices);
}

void NullBackend::failNextQuery(std::string error)
{
	std::lock_guard<std::mutex> lock(mutex_);
	nextError_ = std::move(error);
}

void NullBackend::setSettledBufferFrames(uint32_t frames)
{
	std::lock_guard<std::mutex> lock(mutex_);
	settledFrames_ = frames;
}

int NullBackend::pump(uint32_t deviceId, uint32_t frames, std::vector<double> *output, const std::vector<double> *input, uint32_t status)
{
	// The copied pointers keep each OpenStream alive after mutex_ is released, even if its
	// NullStream is destroyed meanwhile; the open flag then skips it.
	std::vector<std::shared_ptr<OpenStream>> streams;
	{
		std::lock_guard<std::mutex> lock(mutex_);
		for (const auto &s : streams_)
			if (s->request.deviceId == deviceId)
				streams.push_back(s);
	}
	int ran = 0;
	for (const auto &s : streams)
	{
		std::lock_guard<std::mutex> running(s->running);
		if (!s->open)
			continue;
		const uint32_t outChannels = s->request.outputChannels;
		const uint32_t inChannels = s->request.inputChannels;
		// Garbage in the output buffer, as a device hands it over.
		std::vector<double> out(size_t(outChannels) * frames, 1e300);
		// Input shorter than the buffer is padded with silence, and longer input is cut: 2
		// channels of 256 frames take 512 samples.
		std::vector<double> in(size_t(inChannels) * frames, 0.);
		if (input)
			std::copy_n(input->begin(), std::min(in.size(), input->size()), in.begin());
		s->callback(outChannels ? out.data() : nullptr, inChannels ? in.data() : nullptr, frames, s->time, status);
		s->time += double(frames) / s->request.sampleRate;
		// With several streams on the device, the last one run leaves its samples here.
		if (output)
			*output = std::move(out);
		++ran;
	}
	return ran;
}

int NullBackend::openStreamCount()
{
	std::lock_guard<std::mutex> lock(mutex_);
	return int(streams_.size());
}

} // namespace zel::audio
