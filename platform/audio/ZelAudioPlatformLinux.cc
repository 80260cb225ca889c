// The Linux back end of the sound facility: PulseAudio when a sound server
// is reachable, ALSA otherwise. RtAudio lists the devices of both and runs
// ALSA streams and PulseAudio streams with an input side; a PulseAudio
// stream that only plays is written by the thread that takes the server's
// requests (internal/ZelPulseOutput.h). RtAudio's and ALSA's own diagnostics
// are routed into our log.

#include "ZelAudioPlatform.h"
#include "internal/ZelPulseOutput.h"

#include "ZelModuleLog.h"

#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>
#include <rtaudio/RtAudio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace zel::audio {

namespace {

// RtAudio reports some failures through a callback without user data, on the
// thread that made the failing call (and from its own threads while a stream
// runs). A synchronous call collects them here.
thread_local std::string lastLibraryError;
// What the library reported on the calling thread since the stream callback
// last looked: on a stream's own thread, the failures of the device buffer
// written after the callback's last return.
thread_local unsigned libraryReportsOnThread = 0;
thread_local std::string lastLibraryReportOnThread;

void ZelAudio_rtAudioError(RtAudioError::Type type, const std::string &text)
{
	++libraryReportsOnThread;
	lastLibraryReportOnThread = text;
	if (type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING)
	{
		ZEL_LOG_DEBUG("Audio library: %s", text.c_str());
		return;
	}
	lastLibraryError = text;
	ZEL_LOG_DEBUG("Audio library error: %s", text.c_str());
}
void alsaErrorHandler(const char *file, int line, const char *function, int error, const char *format, ...)
{
	if (!ZelIsDebugEnabled())
		return;
	char message[512];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof message, format, args);
	va_end(args);
	ZEL_LOG("ALSA %s:%d %s: %s%s%s", file ? file : "", line, function ? function : "", message,
		error ? ": " : "", error ? snd_strerror(error) : "");
}

bool pulseServerReachable()
{
	if (getenv("PULSE_SERVER"))
		return true;
	struct stat st;
	std::string runtime;
	if (const char *dir = getenv("XDG_RUNTIME_DIR"))
		runtime = dir;
	else
		runtime = "/run/user/" + std::to_string(getuid());
	for (const std::string &socket : {runtime + "/pulse/native", std::string("/var/run/pulse/native")})
		if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
			return true;
	return false;
}

/// True when the sound server answers and names a default sink and source.
/// RtAudio's PulseAudio device list reads both names without looking, so it
/// crashes on a server that has none (every sink removed, the server still
/// running): nothing of RtAudio's on PulseAudio is called without this.
bool pulseServerHasDevices()
{
	pa_mainloop *loop = pa_mainloop_new();
	if (!loop)
		return false;
	pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "QOBA");
	bool named = false;
	if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0)
	{
		pa_context_state_t state;
		while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
			if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
				break;
		if (pa_context_get_state(context) == PA_CONTEXT_READY)
		{
			auto onInfo = [](pa_context *, const pa_server_info *info, void *result) {
				*static_cast<bool *>(result) = info && info->default_sink_name && info->default_source_name;
			};
			if (pa_operation *operation = pa_context_get_server_info(context, onInfo, &named))
			{
				while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && pa_context_get_state(context) == PA_CONTEXT_READY)
					if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
						break;
				pa_operation_unref(operation);
			}
		}
		pa_context_disconnect(context);
	}
	if (context)
		pa_context_unref(context);
	pa_mainloop_free(loop);
	return named;
}

/// Asks the sound server how long what this process plays through it takes
/// to be heard. Made and used on one thread (a stream's watcher); each
/// question is answered within about a second or not at all.
class PulseLatencyProbe
{
public:
	~PulseLatencyProbe() { disconnect(); }

	/// The longest latency of this process's playback streams on the server
	/// (what each holds buffered, and its sink's own), in seconds; NaN when the
	/// server can't be asked or plays nothing of ours.
	double measure()
	{
		if (!connect())
			return NAN;
		struct Answer
		{
			std::string pid = std::to_string(getpid());
			double latency = NAN;
			bool done = false;
		} answer;
		auto onInput = [](pa_context *, const pa_sink_input_info *info, int last, void *user) {
			auto *a = static_cast<Answer *>(user);
			if (last)
			{
				a->done = true;
				return;
			}
			const char *pid = info ? pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID) : nullptr;
			if (pid && a->pid == pid)
				a->latency = std::fmax(a->latency, double(info->buffer_usec + info->sink_usec) / 1e6);
		};
		pa_operation *operation = pa_context_get_sink_input_info_list(context_, onInput, &answer);
		if (!operation)
		{
			disconnect();
			return NAN;
		}
		bool answered = iterateUntil([&] { return answer.done || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
		pa_operation_unref(operation);
		if (!answered)
		{
			disconnect();
			return NAN;
		}
		return answer.latency;
	}

private:
	/// Runs the loop until `done` or the context fails, for at most about a second.
	template <typename Done>
	bool iterateUntil(Done done)
	{
		for (int turn = 0; turn < 100 && !done(); ++turn)
		{
			if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
				return false;
			if (pa_mainloop_prepare(loop_, 10000) < 0 || pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
				return false;
		}
		return done();
	}

	bool connect()
	{
		if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY)
			return true;
		disconnect();
		loop_ = pa_mainloop_new();
		context_ = loop_ ? pa_context_new(pa_mainloop_get_api(loop_), "QOBA latency") : nullptr;
		if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
			!iterateUntil([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }))
		{
			disconnect();
			return false;
		}
		return true;
	}

	void disconnect()
	{
		if (context_)
		{
			pa_context_disconnect(context_);
			pa_context_unref(context_);
		}
		if (loop_)
			pa_mainloop_free(loop_);
		context_ = nullptr;
		loop_ = nullptr;
	}

	pa_mainloop *loop_ = nullptr;
	pa_context *context_ = nullptr;
};

/// False when the library's device list would crash (see pulseServerHasDevices).
bool libraryCanList(RtAudio::Api api)
{
	return api != RtAudio::LINUX_PULSE || pulseServerHasDevices();
}

bool isCompiled(RtAudio::Api api)
{
	std::vector<RtAudio::Api> apis;
	RtAudio::getCompiledApi(apis);
	return std::find(apis.begin(), apis.end(), api) != apis.end();
}

std::unique_ptr<RtAudio> makeRtAudio(RtAudio::Api api)
{
	auto audio = std::make_unique<RtAudio>(api);
	audio->showWarnings(false);
	return audio;
}

/// A stream that outlives its connection. When the connection is lost (the
/// sound server went away, the device was unplugged) the stream says so in
/// the log once, and a watcher thread of its own opens it again, with the
/// same request, every `retryInterval` until it plays again. Meanwhile the
/// callback is not called. The stream time goes on from where the lost
/// stream left it. On RtAudio a stream is lost when every write of
/// `lostAfterFailedWrites` buffers in a row fails: the library would go on
/// calling back at once, for ever, without a device taking the sound, so the
/// stream stops its library stream instead. A PulseAudio output hears of its
/// loss from the server.
///
/// Threads: the library's stream thread (or the PulseAudio output's) runs
/// the callback; the watcher alone replaces `audio_` and `pulse_` once the
/// stream started; the destructor stops the watcher before it closes the
/// library stream.
class LinuxStream : public Stream
{
public:
	static constexpr unsigned lostAfterFailedWrites = 16;
	static constexpr std::chrono::milliseconds retryInterval{1000};
	static constexpr std::chrono::milliseconds settleTime{100};
	/// How often the watcher asks how long the stream's sound takes to be
	/// heard, and how many of its last looks the latency is the mean of.
	/// What the server holds swings by a device buffer or two from one look
	/// to the next (a saw-tooth of 20 ms or so on a PulseAudio null sink), so
	/// one look is not the latency: a picture timed by one would be off by
	/// up to half the swing.
	static constexpr std::chrono::milliseconds latencyInterval{250};
	/// Each look comes up to this much before or after its interval: looks
	/// at one steady beat fall on one phase of the server's own beat (its
	/// requests for the stream's sound) for seconds on end, and their mean
	/// wanders with it.
	static constexpr std::chrono::milliseconds latencyJitter{100};
	static constexpr size_t latencyLooks = 16;
	/// A look this far below every look kept means the server's buffer is
	/// draining (a new stream's first second): the looks before it are stale.
	static constexpr double drainedBy = 0.04;
	/// A latency of a second or more is a clock that hasn't settled, not believed.
	static constexpr double believableLatency = 1.0;

	LinuxStream(RtAudio::Api api, StreamCallback callback, const StreamRequest &request)
		: api_(api), callback_(std::move(callback)), request_(request) {}

	~LinuxStream() override
	{
		{
			std::lock_guard<std::mutex> lock(mutex_);
			quit_ = true;
		}
		changed_.notify_all();
		if (watcher_.joinable())
			watcher_.join();
		close();
	}

	/// Opens and starts the stream; false with `error` set when the device refuses.
	bool start(std::string &error)
	{
		if (!open(error))
			return false;
		watcher_ = std::thread([this] { watch(); });
		return true;
	}

	double sampleRate() const override { return rate_.load(std::memory_order_relaxed); }
	uint32_t bufferFrames() const override { return frames_.load(std::memory_order_relaxed); }
	double outputLatency() const override { return latency_.load(std::memory_order_relaxed); }

private:
	/// Output-only streams on PulseAudio are written by the server's requests.
	bool usesPulseOutput() const
	{
		return api_ == RtAudio::LINUX_PULSE && request_.outputChannels && !request_.inputChannels;
	}

	bool open(std::string &error)
	{
		return usesPulseOutput() ? openPulseOutput(error) : openLibraryStream(error);
	}

	bool openPulseOutput(std::string &error)
	{
		PulseOutputRequest request;
		request.channels = request_.outputChannels;
		request.sampleRate = request_.sampleRate;
		request.bufferFrames = request_.bufferFrames ? request_.bufferFrames : 512;
		// At most eight device buffers (85 ms at 512 frames and 48 kHz) in the
		// sound server between the callback and what is heard: see openLibraryStream.
		request.buffers = 8;
		try
		{
			RtAudio::DeviceInfo info = makeRtAudio(api_)->getDeviceInfo(request_.deviceId);
			if (!info.probed || info.outputChannels < request_.outputChannels)
			{
				error = "device " + std::to_string(request_.deviceId) + " has no output of " + std::to_string(request_.outputChannels) + " channels";
				return false;
			}
			if (!info.isDefaultOutput)
				request.deviceDescription = info.name;
		}
		catch (const std::exception &e)
		{
			error = e.what();
			return false;
		}
		frames_.store(request.bufferFrames, std::memory_order_relaxed);
		rate_.store(request.sampleRate, std::memory_order_relaxed);
		scratch_.assign(size_t(request.bufferFrames) * request.channels, 0.);
		pulseFrames_ = 0;
		pulse_ = std::make_unique<PulseOutput>(request, [this](float *out, uint32_t frames, bool underflowed) {
			fillPulseOutput(out, frames, underflowed);
		}, [this](const std::string &reason) { lose(reason); });
		return pulse_->open(error);
	}

	/// The next buffer of a PulseAudio output, interleaved (the output's thread).
	void fillPulseOutput(float *out, uint32_t frames, bool underflowed)
	{
		double rate = rate_.load(std::memory_order_relaxed);
		double time = double(pulseFrames_) / rate + timeBase_.load(std::memory_order_relaxed);
		pulseFrames_ += frames;
		deliver(scratch_.data(), nullptr, frames, time, underflowed ? uint32_t(StreamOutputUnderflow) : 0u);
		uint32_t channels = request_.outputChannels;
		for (uint32_t c = 0; c < channels; ++c)
		{
			const double *from = scratch_.data() + size_t(c) * frames;
			for (uint32_t j = 0; j < frames; ++j)
				out[size_t(j) * channels + c] = float(from[j]);
		}
	}

	/// Marks the stream lost, for the watcher to open it again.
	void lose(const std::string &reason)
	{
		{
			std::lock_guard<std::mutex> lock(mutex_);
			lost_ = true;
			lostBecause_ = reason;
		}
		changed_.notify_all();
	}

	bool openLibraryStream(std::string &error)
	{
		RtAudio::StreamParameters output{request_.deviceId, request_.outputChannels, 0};
		RtAudio::StreamParameters input{request_.deviceId, request_.inputChannels, 0};
		RtAudio::StreamOptions options;
		options.flags = RTAUDIO_NONINTERLEAVED;
		options.streamName = "QOBA";
		// At most eight device buffers (85 ms at 512 frames and 48 kHz) in the
		// sound server between the callback and what is heard. Left to itself
		// the server holds what it likes for the stream (130 to 220 ms on a
		// PulseAudio null sink), and the sound comes that much later after its
		// picture; with four, a fully loaded machine broke the sound up more
		// often. ALSA keeps its own count of periods.
		if (api_ == RtAudio::LINUX_PULSE)
			options.numberOfBuffers = 8;
		unsigned int frames = request_.bufferFrames;
		lastLibraryError.clear();
		try
		{
			audio_ = makeRtAudio(api_);
			audio_->openStream(request_.outputChannels ? &output : nullptr, request_.inputChannels ? &input : nullptr,
				RTAUDIO_FLOAT64, request_.sampleRate, &frames, &LinuxStream::callback, this, &options, ZelAudio_rtAudioError);
			if (!audio_->isStreamOpen())
			{
				error = lastLibraryError.empty() ? "the stream could not be opened" : lastLibraryError;
				return false;
			}
			frames_.store(frames, std::memory_order_relaxed);
			rate_.store(audio_->getStreamSampleRate(), std::memory_order_relaxed);
			audio_->startStream();
			if (!audio_->isStreamRunning())
			{
				error = lastLibraryError.empty() ? "the stream could not be started" : lastLibraryError;
				return false;
			}
		}
		catch (const std::exception &e)
		{
			error = e.what();
			return false;
		}
		return true;
	}

	/// True when the library lists the stream's device now.
	bool isListed() const
	{
		if (!libraryCanList(api_))
			return false;
		try
		{
			return makeRtAudio(api_)->getDeviceCount() > request_.deviceId;
		}
		catch (const std::exception &)
		{
			return false;
		}
	}

	/// Stops and closes the library stream, if there is one.
	void close()
	{
		pulse_.reset();
		if (!audio_)
			return;
		try
		{
			if (audio_->isStreamRunning())
				audio_->stopStream();  // returns once no callback runs
			if (audio_->isStreamOpen())
				audio_->closeStream();
		}
		catch (const std::exception &e)
		{
			ZEL_LOG_ERROR("Couldn't close the audio stream: %s", e.what());
		}
		audio_.reset();
	}

	/// What the library and the sound server hold of the stream's output, in
	/// seconds; NaN when neither can tell. The watcher alone calls it.
	double measureLatency(PulseLatencyProbe &probe)
	{
		if (!request_.outputChannels)
			return NAN;
		if (api_ == RtAudio::LINUX_PULSE)
			return probe.measure();
		double rate = rate_.load(std::memory_order_relaxed);
		long frames = 0;
		try
		{
			frames = audio_ && audio_->isStreamOpen() ? audio_->getStreamLatency() : 0;
		}
		catch (const std::exception &)
		{
		}
		return frames > 0 && rate > 0 ? double(frames) / rate : NAN;
	}

	/// The watcher: reopens the stream each time it is lost, until the stream
	/// goes; while it plays, measures its latency every `latencyInterval`.
	void watch()
	{
		PulseLatencyProbe probe;
		LatencyLooks looks(latencyLooks, drainedBy);
		std::minstd_rand jitter(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
		std::uniform_int_distribution<int> offset(-int(latencyJitter.count()), int(latencyJitter.count()));
		std::unique_lock<std::mutex> lock(mutex_);
		for (;;)
		{
			auto interval = latencyInterval + std::chrono::milliseconds(offset(jitter));
			if (!changed_.wait_for(lock, interval, [&] { return quit_ || lost_; }))
			{
				lock.unlock();
				double latency = measureLatency(probe);
				lock.lock();
				if (std::isnan(latency))
				{
					looks.clear();
					latency_.store(0, std::memory_order_relaxed);
				}
				else if (latency < believableLatency)
				{
					double last = latency_.load(std::memory_order_relaxed);
					double mean = looks.add(latency);
					latency_.store(mean, std::memory_order_relaxed);
					if (std::fabs(last - mean) > 0.005)
						ZEL_LOG_DEBUG("Audio output latency: %.1f ms", mean * 1000);
				}
				continue;
			}
			if (quit_)
				return;
			lost_ = false;
			bool firstTry = !retrying_;
			if (firstTry)
			{
				ZEL_LOG_ERROR("The audio output stopped (%s); trying to open it again every second.", lostBecause_.c_str());
				// The library stream's thread is stopping the stream it lost
				// (its callback asked it to): let it end that before the stream closes.
				if (changed_.wait_for(lock, settleTime, [&] { return quit_; }))
					return;
			}
			lock.unlock();
			close();
			double frames = frames_.load(std::memory_order_relaxed), rate = rate_.load(std::memory_order_relaxed);
			timeBase_.store(lastTime_.load(std::memory_order_relaxed) + (rate > 0 ? frames / rate : 0), std::memory_order_relaxed);
			failedWrites_ = 0;
			std::string error;
			// The library leaks some memory on each open that fails, so a
			// device that does not list again is not opened.
			bool reopened = isListed() && open(error);
			if (!reopened)
				close();
			lock.lock();
			if (reopened)
			{
				retrying_ = false;
				looks.clear();
				latency_.store(0, std::memory_order_relaxed);
				ZEL_LOG("The audio output plays again.");
				continue;
			}
			if (firstTry)
				ZEL_LOG_DEBUG("The audio output did not open again: %s", error.c_str());
			retrying_ = true;
			if (changed_.wait_for(lock, retryInterval, [&] { return quit_; }))
				return;
			lost_ = true;
		}
	}

	static int callback(void *output, void *input, unsigned int frames, double streamTime, RtAudioStreamStatus status, void *user)
	{
		auto *self = static_cast<LinuxStream *>(user);
		// Each call follows the write of the buffer the last call made.
		self->failedWrites_ = libraryReportsOnThread ? self->failedWrites_ + 1 : 0;
		libraryReportsOnThread = 0;
		if (self->failedWrites_ >= lostAfterFailedWrites)
		{
			self->lose(lastLibraryReportOnThread);
			return 2;  // stops the library stream without writing this buffer
		}
		self->deliver(static_cast<double *>(output), static_cast<const double *>(input), frames,
			streamTime + self->timeBase_.load(std::memory_order_relaxed), status);
		return 0;
	}

	/// Runs the owner's callback on one buffer at stream time `time`.
	void deliver(double *output, const double *input, uint32_t frames, double time, uint32_t status)
	{
		lastTime_.store(time, std::memory_order_relaxed);
		try
		{
			uint32_t outputChannels = request_.outputChannels, inputChannels = request_.inputChannels;
			callback_(outputChannels ? output : nullptr, inputChannels ? input : nullptr, frames, time, status);
			// The library may convert to the device's integer format next.
			if (outputChannels && output)
				clipToFullScale(output, size_t(frames) * outputChannels);
		}
		catch (const std::exception &e)
		{
			ZEL_LOG_ERROR("The audio callback failed: %s", e.what());
		}
	}

	const RtAudio::Api api_;
	const StreamCallback callback_;
	const StreamRequest request_;
	std::unique_ptr<RtAudio> audio_;
	std::unique_ptr<PulseOutput> pulse_;
	/// A PulseAudio output's buffer before it is interleaved, and the frames it has made (its thread).
	std::vector<double> scratch_;
	uint64_t pulseFrames_ = 0;
	std::atomic<uint32_t> frames_{0};
	std::atomic<double> rate_{0};
	/// Added to the library's stream time: the time at which the current library stream started.
	std::atomic<double> timeBase_{0};
	std::atomic<double> lastTime_{0};
	/// Seconds from the callback's return to the ear, as the watcher last measured them.
	std::atomic<double> latency_{0};
	/// Buffers in a row whose write failed (the library stream's thread; the watcher while none runs).
	unsigned failedWrites_ = 0;

	std::mutex mutex_;
	std::condition_variable changed_;
	bool lost_ = false, quit_ = false, retrying_ = false;
	std::string lostBecause_;
	std::thread watcher_;
};

class LinuxBackend : public Backend
{
public:
	LinuxBackend()
	{
		snd_lib_error_set_handler(alsaErrorHandler);
		api_ = RtAudio::LINUX_ALSA;
		if (isCompiled(RtAudio::LINUX_PULSE) && pulseServerReachable())
			api_ = RtAudio::LINUX_PULSE;
		ZEL_LOG_DEBUG("Audio back end: %s", name().c_str());
	}

	std::string name() const override { return api_ == RtAudio::LINUX_PULSE ? "pulse" : "alsa"; }

	bool listDevices(std::vector<DeviceInfo> &devices, std::string &error) override
	{
		devices.clear();
		lastLibraryError.clear();
		if (!libraryCanList(api_))
			return true;
		try
		{
			std::unique_ptr<RtAudio> audio = make();
			unsigned int count = audio->getDeviceCount();
			for (unsigned int i = 0; i < count; ++i)
			{
				RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
				if (!info.probed)
					continue;
				DeviceInfo device;
				device.id = i;
				device.name = info.name;
				device.modelIdentifier = modelIdentifierFromName(name(), info.name);
				device.outputChannels = info.outputChannels;
				device.inputChannels = info.inputChannels;
				device.isDefaultOutput = info.isDefaultOutput;
				device.isDefaultInput = info.isDefaultInput;
				devices.push_back(std::move(device));
			}
		}
		catch (const std::exception &e)
		{
			error = e.what();
			return false;
		}
		return true;
	}

	bool defaultDevice(bool output, uint32_t &id, std::string &error) override
	{
		error.clear();
		if (!libraryCanList(api_))
			return false;
		try
		{
			std::unique_ptr<RtAudio> audio = make();
			if (audio->getDeviceCount() == 0)
				return false;
			id = output ? audio->getDefaultOutputDevice() : audio->getDefaultInputDevice();
			RtAudio::DeviceInfo info = audio->getDeviceInfo(id);
			return info.probed && (output ? info.outputChannels : info.inputChannels) > 0;
		}
		catch (const std::exception &e)
		{
			error = e.what();
			return false;
		}
	}

	std::unique_ptr<Stream> openStream(const StreamRequest &request, StreamCallback callback, std::string &error) override
	{
		if (!libraryCanList(api_))
		{
			error = "the sound server has no devices";
			return nullptr;
		}
		try
		{
			auto stream = std::make_unique<LinuxStream>(api_, std::move(callback), request);
			if (!stream->start(error))
				return nullptr;
			return stream;
		}
		catch (const std::exception &e)
		{
			error = e.what();
			return nullptr;
		}
	}

private:
	std::unique_ptr<RtAudio> make() { return makeRtAudio(api_); }

	RtAudio::Api api_;
};

} // namespace

std::unique_ptr<Backend> makeLinuxBackend()
{
	return std::make_unique<LinuxBackend>();
}

} // namespace zel::audio
