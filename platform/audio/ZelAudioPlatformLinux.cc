// The Linux back end of the sound facility, on RtAudio: PulseAudio when a
// sound server is reachable, ALSA otherwise. RtAudio's and ALSA's own
// diagnostics are routed into our log.

#include "ZelAudioPlatform.h"

#include "ZelModuleLog.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace zel::audio {

namespace {

// RtAudio reports some failures through a callback without user data, on the
// thread that made the failing call (and from its own threads while a stream
// runs). A synchronous call collects them here.
thread_local std::string lastLibraryError;

void rtAudioErrorCallback(RtAudioError::Type type, const std::string &text)
{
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

bool isCompiled(RtAudio::Api api)
{
	std::vector<RtAudio::Api> apis;
	RtAudio::getCompiledApi(apis);
	return std::find(apis.begin(), apis.end(), api) != apis.end();
}

class LinuxStream : public Stream
{
public:
	LinuxStream(std::unique_ptr<RtAudio> audio, StreamCallback callback, uint32_t outputChannels, uint32_t inputChannels)
		: audio_(std::move(audio)), callback_(std::move(callback)), outputChannels_(outputChannels), inputChannels_(inputChannels) {}

	~LinuxStream() override
	{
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
	}

	bool start(const StreamRequest &request, std::string &error)
	{
		RtAudio::StreamParameters output{request.deviceId, request.outputChannels, 0};
		RtAudio::StreamParameters input{request.deviceId, request.inputChannels, 0};
		RtAudio::StreamOptions options;
		options.flags = RTAUDIO_NONINTERLEAVED;
		options.streamName = "QOBA";
		// At most eight device buffers (85 ms at 512 frames and 48 kHz) in the
		// sound server between the callback and what is heard. Left to itself
		// the server holds what it likes for the stream (130 to 220 ms on a
		// PulseAudio null sink), and the sound comes that much later after its
		// picture; with four, a fully loaded machine broke the sound up more
		// often. ALSA keeps its own count of periods.
		if (audio_->getCurrentApi() == RtAudio::LINUX_PULSE)
			options.numberOfBuffers = 8;
		unsigned int frames = request.bufferFrames;
		lastLibraryError.clear();
		try
		{
			audio_->openStream(request.outputChannels ? &output : nullptr, request.inputChannels ? &input : nullptr,
				RTAUDIO_FLOAT64, request.sampleRate, &frames, &LinuxStream::callback, this, &options, rtAudioErrorCallback);
			if (!audio_->isStreamOpen())
			{
				error = lastLibraryError.empty() ? "the stream could not be opened" : lastLibraryError;
				return false;
			}
			frames_ = frames;
			rate_ = audio_->getStreamSampleRate();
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

	double sampleRate() const override { return rate_; }
	uint32_t bufferFrames() const override { return frames_; }

private:
	static int callback(void *output, void *input, unsigned int frames, double streamTime, RtAudioStreamStatus status, void *user)
	{
		auto *self = static_cast<LinuxStream *>(user);
		try
		{
			self->callback_(self->outputChannels_ ? static_cast<double *>(output) : nullptr,
				self->inputChannels_ ? static_cast<const double *>(input) : nullptr, frames, streamTime, status);
			// The library may convert to the device's integer format next.
			if (self->outputChannels_ && output)
				clipToFullScale(static_cast<double *>(output), size_t(frames) * self->outputChannels_);
		}
		catch (const std::exception &e)
		{
			ZEL_LOG_ERROR("The audio callback failed: %s", e.what());
		}
		return 0;
	}

	std::unique_ptr<RtAudio> audio_;
	StreamCallback callback_;
	uint32_t outputChannels_;
	uint32_t inputChannels_;
	uint32_t frames_ = 0;
	double rate_ = 0;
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
		try
		{
			auto stream = std::make_unique<LinuxStream>(make(), std::move(callback), request.outputChannels, request.inputChannels);
			if (!stream->start(request, error))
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
	std::unique_ptr<RtAudio> make()
	{
		auto audio = std::make_unique<RtAudio>(api_);
		audio->showWarnings(false);
		return audio;
	}

	RtAudio::Api api_;
};

} // namespace

std::unique_ptr<Backend> makeLinuxBackend()
{
	return std::make_unique<LinuxBackend>();
}

} // namespace zel::audio
