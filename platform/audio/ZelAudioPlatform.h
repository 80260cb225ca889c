#pragma once
/**
 * The sound facility: the machine's audio devices and streams on them.
 *
 * A back end lists devices, names the default device of each direction and
 * opens streams. The process has one back end, chosen once: the Linux one
 * (ALSA, or PulseAudio when a sound server is reachable) unless the
 * environment variable QOBA_AUDIO is "null" or a test installs another with
 * `setBackend`. The null back end has an injected device list and streams
 * that run only when a test pumps them, so the mixer above can be tested
 * without a sound device.
 *
 * Threads: every call may come from any thread. A stream's callback runs on
 * the stream's own thread (the null back end: on the thread that pumps),
 * one buffer at a time. Destroying a stream returns once its callback no
 * longer runs, so the callback may use what its owner frees afterwards.
 *
 * Failure: nothing here throws. A back end that fails reports false or
 * NULL with a message; no device at all (a machine without sound, as in CI)
 * is an ordinary state: an empty list and no default. The libraries'
 * diagnostics go into the log, never to standard error.
 */

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::audio {

/// One device as a back end lists it. `id` is the back end's device number,
/// valid until the device list changes.
struct DeviceInfo
{
	uint32_t id = 0;
	std::string name;
	/// The same for devices of one model and stable across runs (the name
	/// without its per-instance parts, under the back end's name).
	std::string modelIdentifier;
	uint32_t outputChannels = 0;
	uint32_t inputChannels = 0;
	bool isDefaultOutput = false;
	bool isDefaultInput = false;
};

/// What a stream is opened with. A direction with 0 channels is not opened
/// (an output-only user never opens the capture side).
struct StreamRequest
{
	uint32_t deviceId = 0;
	uint32_t outputChannels = 0;
	uint32_t inputChannels = 0;
	uint32_t sampleRate = 48000;
	/// Frames per buffer asked for; the device may settle on another count,
	/// which the callback then receives.
	uint32_t bufferFrames = 512;
};

/// Status bits a callback may receive.
enum StreamStatus : uint32_t
{
	StreamInputOverflow = 1,
	StreamOutputUnderflow = 2,
};

/// One device buffer. Buffers hold non-interleaved doubles: channel c takes
/// `frames` samples from index c × frames. `output` is NULL when the stream
/// has no output side (else it holds garbage to be overwritten), `input`
/// NULL when it has no input side. `streamTime` is in seconds from the start.
using StreamCallback = std::function<void(double *output, const double *input, uint32_t frames, double streamTime, uint32_t status)>;

/// An open, running stream. Destroying it stops and closes it.
class Stream
{
public:
	virtual ~Stream() = default;
	/// The rate the device runs at (may differ from the one asked for).
	virtual double sampleRate() const = 0;
	/// The frames per buffer the device settled on.
	virtual uint32_t bufferFrames() const = 0;
	/// Seconds from a buffer's return from the callback until it is heard:
	/// what the sound server and the device hold of the stream, as last
	/// measured (the Linux back end: the mean of its last 16 looks, about
	/// four a second). 0 when the back end can't tell.
	virtual double outputLatency() const { return 0; }
};

/// A stream's output latency from the looks a back end takes at it: the
/// mean of the last `kept` looks, as one look catches the server's buffer
/// anywhere in its swing. A look more than `drainedBy` seconds below every
/// look kept starts again from it: the buffer was draining (as a new
/// stream's first, overfull second does), and the looks before are stale.
/// Not thread-safe: one watcher owns it.
class LatencyLooks
{
public:
	explicit LatencyLooks(size_t kept = 8, double drainedBy = 0.04) : kept_(kept ? kept : 1), drainedBy_(drainedBy) {}
	/// Takes a look; returns the latency now.
	double add(double seconds);
	void clear() { looks_.clear(), next_ = 0; }

private:
	size_t kept_;
	double drainedBy_;
	std::vector<double> looks_;
	size_t next_ = 0; ///< Where the next look goes once `kept_` are kept.
};

class Backend
{
public:
	virtual ~Backend() = default;
	/// The back end's name ("alsa", "pulse", "null").
	virtual std::string name() const = 0;
	/// Every device in index order. False with `error` set when the library
	/// failed (the list then holds what was read before the failure).
	virtual bool listDevices(std::vector<DeviceInfo> &devices, std::string &error) = 0;
	/// The default device of a direction. False with `error` empty when
	/// there is none, with `error` set when the library failed.
	virtual bool defaultDevice(bool output, uint32_t &id, std::string &error) = 0;
	/// Opens and starts a stream; NULL with `error` set when the device
	/// refuses or does not exist.
	virtual std::unique_ptr<Stream> openStream(const StreamRequest &request, StreamCallback callback, std::string &error) = 0;
};

/// The process's back end (made on first use).
Backend &backend();
/// Replaces the process's back end (tests). Streams of the old one must be gone.
void setBackend(std::unique_ptr<Backend> backend);

/// The Linux back end: PulseAudio when a server is reachable, else ALSA.
std::unique_ptr<Backend> makeLinuxBackend();

/// A back end without a sound device: lists `devices`, opens streams on
/// devices it lists (the channel counts asked for must not exceed theirs)
/// and runs a stream's callback only from `pump`.
class NullBackend : public Backend
{
public:
	explicit NullBackend(std::vector<DeviceInfo> devices = {});
	~NullBackend() override;

	std::string name() const override { return "null"; }
	bool listDevices(std::vector<DeviceInfo> &devices, std::string &error) override;
	bool defaultDevice(bool output, uint32_t &id, std::string &error) override;
	std::unique_ptr<Stream> openStream(const StreamRequest &request, StreamCallback callback, std::string &error) override;

	/// Replaces the device list (a device added or removed).
	void setDevices(std::vector<DeviceInfo> devices);
	/// The next listing or default query fails with `error` (once).
	void failNextQuery(std::string error);
	/// The frames per buffer that streams settle on (0: what they ask for).
	void setSettledBufferFrames(uint32_t frames);

	/// Runs the callback of every open stream on device `deviceId` once with
	/// a buffer of `frames` frames: `input` is read for input channels (NULL
	/// gives silence); the output each stream made is copied to `output`
	/// (channels × frames, non-interleaved). Returns how many streams ran.
	int pump(uint32_t deviceId, uint32_t frames, std::vector<double> *output = nullptr, const std::vector<double> *input = nullptr, uint32_t status = 0);
	/// How many streams are open now.
	int openStreamCount();

	struct OpenStream;

private:
	bool takeNextError(std::string &error);  // under mutex_

	std::mutex mutex_;
	std::vector<DeviceInfo> devices_;
	std::string nextError_;
	uint32_t settledFrames_ = 0;
	std::vector<std::shared_ptr<OpenStream>> streams_;
	friend class NullStream;
};

/// The model identifier of a device: the back end's name and the device
/// name without per-instance parts (ALSA's "hw:" prefix and ",N" device
/// numbers, "(hw:N,M)", "#N" instance counters, trailing card indices).
std::string modelIdentifierFromName(const std::string &backendName, const std::string &deviceName);

/// Keeps every sample within full scale, -1 to 1 (NaN becomes 0): what a
/// device stream hands on, before the audio library may turn it into
/// integers, where a louder sample would wrap round into noise.
void clipToFullScale(double *samples, size_t count);

} // namespace zel::audio
