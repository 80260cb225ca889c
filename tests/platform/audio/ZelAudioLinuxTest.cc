#include "ZelAudioPlatform.h"

#include "LogCapture.h"
#include "SoundServer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

/// Waits up to `seconds` for `done`; returns done().
template <class Done>
bool waitFor(double seconds, Done done)
{
	auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
	while (!done() && std::chrono::steady_clock::now() < until)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return done();
}

/// How many lines of the log contain `text`.
size_t linesContaining(const LogCapture &log, const std::string &text)
{
	size_t count = 0;
	for (const ZelLogRecord &record : log.lines())
		count += record.message.find(text) != std::string::npos;
	return count;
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

	/// A stream on the default output that plays silence and counts the frames asked for.
	std::unique_ptr<zel::audio::Stream> openSilentStream(std::atomic<uint64_t> &asked)
	{
		return linux->openStream({id, 2, 0, 48000, 512}, [&asked](double *out, const double *, uint32_t frames, double, uint32_t) {
			std::fill_n(out, 2 * frames, 0.);
			asked.fetch_add(frames);
		}, error);
	}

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

TEST_F(ZelAudioLinuxServerTest, AStreamOnAnotherOutputIsHeardThereAloneInBuffersOnAnEvenClock)
{
	// A second device that is not the default: the stream plays on the one it was opened on.
	ASSERT_TRUE(server->addNamedSink("qoba_second", "QOBA_Second"));
	std::vector<DeviceInfo> devices;
	ASSERT_TRUE(linux->listDevices(devices, error)) << error;
	auto second = std::find_if(devices.begin(), devices.end(), [](const DeviceInfo &d) { return d.name == "QOBA_Second"; });
	ASSERT_NE(devices.end(), second);
	ASSERT_FALSE(second->isDefaultOutput);

	std::atomic<uint64_t> played{0};
	std::atomic<bool> unevenBuffer{false}, unevenTime{false};
	double nextTime = 0;  // the stream's thread alone
	auto play = [&](uint32_t device) {
		return linux->openStream({device, 2, 0, 48000, 512}, [&](double *out, const double *, uint32_t frames, double time, uint32_t) {
			if (frames != 512)
				unevenBuffer = true;
			if (std::fabs(time - nextTime) > 1e-9)
				unevenTime = true;
			nextTime = time + frames / 48000.;
			uint64_t start = played.fetch_add(frames);
			for (uint32_t j = 0; j < frames; ++j)
				out[j] = out[frames + j] = 0.5 * sin(2 * M_PI * 1000. * double(start + j) / 48000.);
		}, error);
	};
	std::unique_ptr<zel::audio::Stream> stream;
	std::vector<float> there = server->recordMonitor(2.5, [&] {
		stream = play(second->id);
		ASSERT_NE(nullptr, stream) << error;
	}, "qoba_second");
	std::vector<float> elsewhere = server->recordMonitor(1, [] {});
	stream.reset();
	EXPECT_GT(played.load(), 24000u);
	EXPECT_NEAR(0.3536, SoundServer::loudestRms(there), 0.02) << there.size() << " samples recorded";
	EXPECT_LT(SoundServer::loudestRms(elsewhere), 0.01) << "the default output played the stream too";
	EXPECT_FALSE(unevenBuffer.load()) << "every buffer has the frames asked for";
	EXPECT_FALSE(unevenTime.load()) << "each buffer's time is the last one's and its length";

	// A device that went from the server opens nothing and says why.
	ASSERT_EQ(0, system(("PULSE_SERVER=" + server->server() + " pactl unload-module $(PULSE_SERVER=" + server->server() +
		" pactl list short modules | awk '/qoba_second/ {print $1}') >/dev/null 2>&1").c_str()));
	EXPECT_EQ(nullptr, play(second->id));
	EXPECT_FALSE(error.empty());
}

TEST_F(ZelAudioLinuxServerTest, TheSoundServerHoldsLittleOfTheStreamsSoundAndTheStreamKnowsHowMuch)
{
	// What the server buffers for the stream is heard that much after the
	// callback made it, and so after the picture that went with it.
	std::atomic<uint64_t> asked{0};
	auto stream = openSilentStream(asked);
	ASSERT_NE(nullptr, stream) << error;
	// A new server takes a second or two before it plays a new stream: wait
	// until the stream has asked for a second of sound, then ask the server.
	ASSERT_TRUE(waitFor(10, [&] { return asked.load() >= 48000; })) << "the stream did not play";
	std::string listing;
	if (FILE *pipe = popen(("PULSE_SERVER=" + server->server() + " pactl list sink-inputs 2>/dev/null").c_str(), "r"))
	{
		char line[512];
		while (fgets(line, sizeof line, pipe))
			listing += line;
		pclose(pipe);
	}
	double measuredMs = stream->outputLatency() * 1000;
	stream.reset();
	size_t at = listing.find("Buffer Latency: ");
	ASSERT_NE(std::string::npos, at) << listing;
	double bufferedMs = std::stod(listing.substr(at + 16)) / 1000;
	// Eight device buffers are 85 ms; by itself the server held 126 to 138 ms.
	EXPECT_LE(bufferedMs, 90) << listing;
	EXPECT_GT(bufferedMs, 0) << listing;
	// The stream's own measure of it, with the sink's latency: what the server says, within a buffer or so
	// (what it holds swings from one look to the next).
	size_t sinkAt = listing.find("Sink Latency: ");
	ASSERT_NE(std::string::npos, sinkAt) << listing;
	double sinkMs = std::stod(listing.substr(sinkAt + 14)) / 1000;
	EXPECT_NEAR(measuredMs, bufferedMs + sinkMs, 40) << listing;
}


TEST_F(ZelAudioLinuxServerTest, AStreamWhoseSoundServerGoesAwayWaitsForItAndPlaysAgainWhenItIsBack)
{
	LogCapture log;
	std::atomic<uint64_t> asked{0};
	std::atomic<double> lastTime{0};
	std::atomic<bool> timeWentBack{false};
	auto stream = linux->openStream({id, 2, 0, 48000, 512}, [&](double *out, const double *, uint32_t frames, double time, uint32_t) {
		uint64_t start = asked.fetch_add(frames);
		for (uint32_t j = 0; j < frames; ++j)
			out[j] = out[frames + j] = 0.5 * sin(2 * M_PI * 1000. * double(start + j) / 48000.);
		if (time < lastTime.exchange(time))
			timeWentBack = true;
	}, error);
	ASSERT_NE(nullptr, stream) << error;
	ASSERT_TRUE(waitFor(10, [&] { return asked.load() >= 48000; })) << "the stream did not play";

	// The server dies: the stream says so once and stops asking for sound,
	// where the library alone asks for it again at once, for ever (millions
	// of frames a second, a processor core kept busy).
	server->stop(SIGKILL);
	EXPECT_TRUE(waitFor(5, [&] { return linesContaining(log, "The audio output stopped") > 0; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	uint64_t before = asked.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	EXPECT_EQ(before, asked.load()) << "the stream went on asking for sound with no server to take it";
	EXPECT_EQ(1u, linesContaining(log, "The audio output stopped"));
	EXPECT_TRUE(log.contains("Connection terminated")) << "the log line gives the library's reason";

	// The server comes back (a restart): the stream plays on it again, and the tone is heard.
	server->start();
	ASSERT_TRUE(server->ready());
	ASSERT_TRUE(waitFor(10, [&] { return log.contains("The audio output plays again"); }));
	uint64_t reopened = asked.load();
	ASSERT_TRUE(waitFor(10, [&] { return asked.load() >= reopened + 48000; })) << "the reopened stream did not play";
	std::vector<float> samples = server->recordMonitor(1.5, [] {});
	EXPECT_NEAR(0.3536, SoundServer::loudestRms(samples), 0.02) << samples.size() << " samples recorded";
	EXPECT_FALSE(timeWentBack.load()) << "the stream time goes on from the lost stream's";
	EXPECT_EQ(1u, linesContaining(log, "The audio output stopped"));
	stream.reset();
}

TEST_F(ZelAudioLinuxServerTest, AStreamWaitingForItsSoundServerCloses)
{
	LogCapture log;
	std::atomic<uint64_t> asked{0};
	auto stream = openSilentStream(asked);
	ASSERT_NE(nullptr, stream) << error;
	ASSERT_TRUE(waitFor(10, [&] { return asked.load() >= 4800; })) << "the stream did not play";
	server->stop(SIGKILL);
	ASSERT_TRUE(waitFor(5, [&] { return log.contains("The audio output stopped"); }));
	// Let it fail to reopen at least once, then close it between two tries.
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	uint64_t waiting = asked.load();
	stream.reset();
	EXPECT_EQ(waiting, asked.load());
	EXPECT_FALSE(log.contains("plays again"));
}

TEST_F(ZelAudioLinuxServerTest, AStreamWhoseOnlyDeviceIsRemovedPlaysAgainOnTheDeviceThatComes)
{
	// The server stays; its one sink goes (an unplugged headset) and a new one comes.
	LogCapture log;
	std::atomic<uint64_t> asked{0};
	auto stream = openSilentStream(asked);
	ASSERT_NE(nullptr, stream) << error;
	ASSERT_TRUE(waitFor(10, [&] { return asked.load() >= 4800; })) << "the stream did not play";
	ASSERT_TRUE(server->removeSink());
	EXPECT_TRUE(waitFor(5, [&] { return log.contains("The audio output stopped"); }));
	// A server without a device lists none and opens nothing, and the lost
	// stream tries again meanwhile (the library's own device list would crash here).
	std::this_thread::sleep_for(std::chrono::milliseconds(1500));
	std::vector<DeviceInfo> devices;
	EXPECT_TRUE(linux->listDevices(devices, error)) << error;
	EXPECT_TRUE(devices.empty());
	uint32_t none = 0;
	EXPECT_FALSE(linux->defaultDevice(true, none, error));
	std::atomic<uint64_t> unused{0};
	EXPECT_EQ(nullptr, openSilentStream(unused));
	EXPECT_FALSE(error.empty());
	EXPECT_FALSE(log.contains("plays again"));

	ASSERT_TRUE(server->addSink());
	ASSERT_TRUE(waitFor(10, [&] { return log.contains("The audio output plays again"); }));
	uint64_t reopened = asked.load();
	EXPECT_TRUE(waitFor(10, [&] { return asked.load() >= reopened + 4800; })) << "the reopened stream did not play";
	EXPECT_TRUE(linux->defaultDevice(true, none, error)) << error;
}
