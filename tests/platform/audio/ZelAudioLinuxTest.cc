#include "ZelAudioPlatform.h"

#include "LogCapture.h"
#include "SoundServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace zel::audio;

namespace {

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

TEST(ZelAudioLinuxTest, TheLinuxBackendWithoutASoundServerWritesNothingToStandardError)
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

/// The Linux back end on a sound server of the test's own, and that server's default output device.
class ZelAudioLinuxServerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!SoundServer::installed())
			GTEST_SKIP() << "no sound server installed (tools/install-deps.sh installs one)";
		server = std::make_unique<SoundServer>();
		ASSERT_TRUE(server->ready()) << "the sound server did not start";
		setenv("PULSE_SERVER", server->server().c_str(), 1);
		linux = makeLinuxBackend();
		ASSERT_EQ("pulse", linux->name());
		ASSERT_TRUE(linux->defaultDevice(true, id, error)) << error;
	}
	void TearDown() override { unsetenv("PULSE_SERVER"); }

	std::unique_ptr<SoundServer> server;
	std::unique_ptr<Backend> linux;
	uint32_t id = 0;
	std::string error;
};

TEST_F(ZelAudioLinuxServerTest, AToneSentToTheDefaultOutputReachesTheSoundServer)
{
	// Record the sink's monitor while a 1 kHz sine of amplitude 0.5 plays.
	std::atomic<uint64_t> played{0};
	std::unique_ptr<zel::audio::Stream> stream;
	std::vector<float> samples = server->recordMonitor(2.5, [&] {
		stream = linux->openStream({id, 2, 0, 48000, 512}, [&](double *out, const double *, uint32_t frames, double, uint32_t) {
			uint64_t start = played.fetch_add(frames);
			for (uint32_t j = 0; j < frames; ++j)
			{
				double v = 0.5 * sin(2 * M_PI * 1000. * double(start + j) / 48000.);
				out[j] = v;
				out[frames + j] = v;
			}
		}, error);
		ASSERT_NE(nullptr, stream) << error;
	});
	stream.reset();
	EXPECT_GT(played.load(), 24000u);
	// The RMS of a sine of amplitude 0.5 is 0.354; the null sink stores 16 bits.
	EXPECT_NEAR(0.3536, SoundServer::loudestRms(samples), 0.02) << samples.size() << " samples recorded";
}

TEST_F(ZelAudioLinuxServerTest, TheSoundServerHoldsLittleOfTheStreamsSound)
{
	// What the server buffers for the stream is heard that much after the
	// callback made it, and so after the picture that went with it.
	std::atomic<uint64_t> asked{0};
	auto stream = linux->openStream({id, 2, 0, 48000, 512}, [&](double *out, const double *, uint32_t frames, double, uint32_t) {
		std::fill_n(out, 2 * frames, 0.);
		asked.fetch_add(frames);
	}, error);
	ASSERT_NE(nullptr, stream) << error;
	// A new server takes a second or two before it plays a new stream: wait
	// until the stream has asked for a second of sound, then ask the server.
	auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (asked.load() < 48000 && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	ASSERT_GE(asked.load(), 48000u) << "the stream did not play";
	std::string listing;
	if (FILE *pipe = popen(("PULSE_SERVER=" + server->server() + " pactl list sink-inputs 2>/dev/null").c_str(), "r"))
	{
		char line[512];
		while (fgets(line, sizeof line, pipe))
			listing += line;
		pclose(pipe);
	}
	stream.reset();
	size_t at = listing.find("Buffer Latency: ");
	ASSERT_NE(std::string::npos, at) << listing;
	double bufferedMs = std::stod(listing.substr(at + 16)) / 1000;
	// Eight device buffers are 85 ms; by itself the server held 126 to 138 ms.
	EXPECT_LE(bufferedMs, 90) << listing;
	EXPECT_GT(bufferedMs, 0) << listing;
}
