#include "ZelAudioPlatform.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace zel::audio;

namespace {

DeviceInfo device(uint32_t id, const char *name, uint32_t out, uint32_t in, bool defaultOut = false)
{
	DeviceInfo d;
	d.id = id;
	d.name = name;
	d.modelIdentifier = modelIdentifierFromName("null", name);
	d.outputChannels = out;
	d.inputChannels = in;
	d.isDefaultOutput = defaultOut;
	return d;
}

/// Runs `body` with standard error sent to a file and returns what was written there.
std::string standardErrorOf(const std::function<void()> &body)
{
	fflush(stderr);
	char path[] = "/tmp/qoba-stderr-XXXXXX";
	int file = mkstemp(path);
	int saved = dup(2);
	dup2(file, 2);
	body();
	fflush(stderr);
	dup2(saved, 2);
	close(saved);
	close(file);
	std::ifstream in(path);
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	unlink(path);
	return text;
}

} // namespace

TEST(ZelAudioPlatformTest, ModelIdentifiersDropPerInstanceParts)
{
	struct Case { const char *backend, *name, *expected; };
	const Case cases[] = {
		{"alsa", "hw:HDA Intel PCH,0", "alsa:HDA Intel PCH"},
		{"alsa", "hw:HDA Intel PCH,3", "alsa:HDA Intel PCH"},
		{"alsa", "USB Audio Device (hw:2,0)", "alsa:USB Audio Device"},
		{"alsa", "USB Audio Device #2", "alsa:USB Audio Device"},
		{"alsa", "Scarlett 2i2 USB 1", "alsa:Scarlett 2i2 USB"},
		{"pulse", "PulseAudio", "pulse:PulseAudio"},
		{"alsa", "default", "alsa:default"},
		{"alsa", "", "alsa:device"},
		{"alsa", "hw:,0", "alsa:device"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, modelIdentifierFromName(c.backend, c.name)) << c.name;
}

TEST(ZelAudioPlatformTest, NullBackendListsDefaultsAndRefusesWhatItCannotOpen)
{
	NullBackend null({device(0, "Mic", 0, 1), device(1, "Speakers", 2, 0, true), device(4, "Interface", 6, 6)});
	std::vector<DeviceInfo> devices;
	std::string error;
	ASSERT_TRUE(null.listDevices(devices, error));
	ASSERT_EQ(3u, devices.size());
	EXPECT_EQ(4u, devices[2].id);

	uint32_t id = 99;
	EXPECT_TRUE(null.defaultDevice(true, id, error));
	EXPECT_EQ(1u, id);
	EXPECT_FALSE(null.defaultDevice(false, id, error));
	EXPECT_TRUE(error.empty());

	null.failNextQuery("gone");
	EXPECT_FALSE(null.listDevices(devices, error));
	EXPECT_EQ("gone", error);
	EXPECT_TRUE(null.listDevices(devices, error));

	auto nothing = [](double *, const double *, uint32_t, double, uint32_t) {};
	struct Refused { StreamRequest request; } refused[] = {
		{{7, 2, 0, 48000, 512}},   // no such device
		{{0, 2, 0, 48000, 512}},   // an input-only device has no output
		{{1, 3, 0, 48000, 512}},   // more channels than the device has
		{{1, 0, 0, 48000, 512}},   // nothing at all
	};
	for (const Refused &r : refused)
	{
		error.clear();
		EXPECT_EQ(nullptr, null.openStream(r.request, nothing, error));
		EXPECT_FALSE(error.empty());
	}
	EXPECT_EQ(0, null.openStreamCount());
}

TEST(ZelAudioPlatformTest, NullStreamsRunOnlyWhenPumpedWithTheSettledBufferSize)
{
	NullBackend null({device(1, "Speakers", 2, 1, true)});
	null.setSettledBufferFrames(480);
	std::vector<double> times;
	std::vector<uint32_t> frameCounts;
	std::string error;
	auto stream = null.openStream({1, 2, 1, 48000, 512}, [&](double *out, const double *in, uint32_t frames, double time, uint32_t) {
		ASSERT_NE(nullptr, out);
		ASSERT_NE(nullptr, in);
		for (uint32_t c = 0; c < 2; ++c)
			for (uint32_t j = 0; j < frames; ++j)
				out[c * frames + j] = in[j] * (c + 1);
		times.push_back(time);
		frameCounts.push_back(frames);
	}, error);
	ASSERT_NE(nullptr, stream);
	EXPECT_EQ(480u, stream->bufferFrames());
	EXPECT_EQ(48000., stream->sampleRate());
	EXPECT_TRUE(times.empty());

	std::vector<double> input(480, 0.25), output;
	EXPECT_EQ(1, null.pump(1, 480, &output, &input));
	EXPECT_EQ(1, null.pump(1, 480, &output, &input));
	EXPECT_EQ(0, null.pump(2, 480));
	ASSERT_EQ(960u, output.size());
	EXPECT_EQ(0.25, output[0]);
	EXPECT_EQ(0.5, output[480]);
	EXPECT_EQ((std::vector<double>{0., 0.01}), times);

	stream.reset();
	EXPECT_EQ(0, null.openStreamCount());
	EXPECT_EQ(0, null.pump(1, 480));
}

TEST(ZelAudioPlatformTest, DestroyingAStreamWaitsForItsRunningCallback)
{
	NullBackend null({device(1, "Speakers", 2, 0, true)});
	std::atomic<bool> inside{false}, destroyed{false}, calledAfterDestroy{false};
	std::string error;
	auto stream = null.openStream({1, 2, 0, 48000, 512}, [&](double *, const double *, uint32_t, double, uint32_t) {
		if (destroyed)
			calledAfterDestroy = true;
		inside = true;
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		inside = false;
	}, error);
	ASSERT_NE(nullptr, stream);
	std::thread pumper([&] {
		for (int i = 0; i < 20; ++i)
			null.pump(1, 512);
	});
	while (!inside)
		std::this_thread::yield();
	stream.reset();
	EXPECT_FALSE(inside);
	destroyed = true;
	pumper.join();
	EXPECT_FALSE(calledAfterDestroy);
}

TEST(ZelAudioPlatformTest, TheLinuxBackendWithoutASoundServerWritesNothingToStandardError)
{
	// Whatever this machine has (CI has no sound card), listing, asking for
	// the default device and opening it never throw and never write to
	// standard error.
	char emptyRuntime[] = "/tmp/qoba-runtime-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(emptyRuntime));
	std::string savedRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
	std::string savedServer = getenv("PULSE_SERVER") ? getenv("PULSE_SERVER") : "";
	setenv("XDG_RUNTIME_DIR", emptyRuntime, 1);
	unsetenv("PULSE_SERVER");

	LogCapture log;
	std::string printed = standardErrorOf([] {
		std::unique_ptr<Backend> linux = makeLinuxBackend();
		EXPECT_EQ("alsa", linux->name());
		std::vector<DeviceInfo> devices;
		std::string error;
		linux->listDevices(devices, error);
		for (const DeviceInfo &d : devices)
			EXPECT_EQ(0u, d.modelIdentifier.find("alsa:")) << d.modelIdentifier;
		uint32_t id = 0;
		if (linux->defaultDevice(true, id, error))
		{
			auto stream = linux->openStream({id, 2, 0, 48000, 512}, [](double *out, const double *, uint32_t frames, double, uint32_t) {
				std::fill_n(out, 2 * frames, 0.);
			}, error);
			if (!stream)
			{
				EXPECT_FALSE(error.empty());
			}
		}
	});
	EXPECT_EQ("", printed);

	if (savedRuntime.empty())
		unsetenv("XDG_RUNTIME_DIR");
	else
		setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
	if (!savedServer.empty())
		setenv("PULSE_SERVER", savedServer.c_str(), 1);
	rmdir(emptyRuntime);
}

namespace {

/// A sound server of the test's own, with one null sink, on a socket in a
/// temporary folder. Stopped when the fixture ends.
class SoundServer
{
public:
	SoundServer()
	{
		char folder[] = "/tmp/qoba-pulse-XXXXXX";
		if (!mkdtemp(folder))
			return;
		folder_ = folder;
		socket_ = folder_ + "/native";
		pid_ = fork();
		if (pid_ == 0)
		{
			setenv("HOME", folder_.c_str(), 1);
			setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
			int null = open("/dev/null", O_WRONLY);
			dup2(null, 1);
			dup2(null, 2);
			std::string protocol = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
			execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
				"-L", protocol.c_str(), "-L", "module-null-sink sink_name=qoba_null rate=48000 channels=2", (char *)nullptr);
			_exit(127);
		}
		for (int i = 0; i < 100 && !ready(); ++i)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	~SoundServer()
	{
		if (pid_ > 0)
		{
			kill(pid_, SIGTERM);
			waitpid(pid_, nullptr, 0);
		}
		if (!folder_.empty())
			std::filesystem::remove_all(folder_);
	}
	bool ready() const
	{
		struct stat st;
		return pid_ > 0 && stat(socket_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
	}
	std::string server() const { return "unix:" + socket_; }

private:
	std::string folder_, socket_;
	pid_t pid_ = -1;
};

} // namespace

TEST(ZelAudioPlatformTest, AToneSentToTheDefaultOutputReachesTheSoundServer)
{
	if (system("command -v pulseaudio >/dev/null 2>&1 && command -v parec >/dev/null 2>&1") != 0)
		GTEST_SKIP() << "no sound server installed (tools/install-deps.sh installs one)";
	SoundServer server;
	ASSERT_TRUE(server.ready()) << "the sound server did not start";
	setenv("PULSE_SERVER", server.server().c_str(), 1);

	std::unique_ptr<Backend> linux = makeLinuxBackend();
	ASSERT_EQ("pulse", linux->name());
	uint32_t id = 0;
	std::string error;
	ASSERT_TRUE(linux->defaultDevice(true, id, error)) << error;

	// Record the sink's monitor while a 1 kHz sine of amplitude 0.5 plays.
	char recording[] = "/tmp/qoba-tone-XXXXXX";
	close(mkstemp(recording));
	std::string command = "PULSE_SERVER=" + server.server() +
		" timeout 2.5 parec --latency-msec=20 -d qoba_null.monitor --raw --format=float32le --channels=2 --rate=48000 > " + recording + " 2>/dev/null";
	std::thread recorder([&] { (void)system(command.c_str()); });

	std::atomic<uint64_t> played{0};
	auto stream = linux->openStream({id, 2, 0, 48000, 512}, [&](double *out, const double *, uint32_t frames, double, uint32_t) {
		uint64_t start = played.fetch_add(frames);
		for (uint32_t j = 0; j < frames; ++j)
		{
			double v = 0.5 * sin(2 * M_PI * 1000. * double(start + j) / 48000.);
			out[j] = v;
			out[frames + j] = v;
		}
	}, error);
	ASSERT_NE(nullptr, stream) << error;
	recorder.join();
	stream.reset();
	unsetenv("PULSE_SERVER");

	std::ifstream in(recording, std::ios::binary);
	std::vector<float> samples;
	float s;
	while (in.read(reinterpret_cast<char *>(&s), sizeof s))
		samples.push_back(s);
	unlink(recording);
	EXPECT_GT(played.load(), 24000u);
	// Ignore the start (the stream starting); measure the loudest half second.
	double best = 0;
	for (size_t start = 0; start + 48000 <= samples.size(); start += 4800)
	{
		double sum = 0;
		for (size_t i = start; i < start + 48000; ++i)
			sum += double(samples[i]) * samples[i];
		best = std::max(best, sqrt(sum / 48000));
	}
	// The RMS of a sine of amplitude 0.5 is 0.354; the null sink stores 16 bits.
	EXPECT_NEAR(0.3536, best, 0.02) << samples.size() << " samples recorded";
}
