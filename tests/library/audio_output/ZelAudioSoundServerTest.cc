#include "ZelAudio.h"

#include "AudioTestSupport.h"
#include "LogCapture.h"
#include "SoundServer.h"
#include "ZelAudioPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

TEST(ZelAudioSoundServerTest, AToneSentThroughTheSharedDefaultOutputIsHeard)
{
	if (!SoundServer::installed())
		GTEST_SKIP() << "no sound server installed (tools/install-deps.sh installs one)";
	SoundServer server;
	ASSERT_TRUE(server.ready()) << "the sound server did not start";
	setenv("PULSE_SERVER", server.server().c_str(), 1);
	zel::audio::setBackend(zel::audio::makeLinuxBackend());

	Selector unspecified(-1, nullptr, nullptr, 0);
	ZelAudioOut ao = ZelAudioOut_useShared(unspecified.value);
	ASSERT_NE(nullptr, ao);
	// Two seconds of a 440 Hz sine of amplitude 0.25 in 512-sample lists,
	// sent at the pace of the device (a sender that runs ahead is cut back
	// to the queue's bound).
	int sender;
	std::vector<float> samples = server.recordMonitor(3, [&] {
		for (int i = 0; i < 190; ++i)
		{
			ZelAudioOut_sendChannels(ao, makeList(1, 512, [i](int, uint32_t j) {
				return 0.25 * sin(2 * M_PI * 440. * double(i * 512 + j) / 48000.);
			}), &sender);
			std::this_thread::sleep_for(std::chrono::microseconds(10500));
		}
	});
	ZelAudioOut_disuseShared(ao);
	unsetenv("PULSE_SERVER");
	zel::audio::setBackend(nullptr);
	EXPECT_NEAR(0.25 / sqrt(2.), SoundServer::loudestRms(samples), 0.02) << samples.size() << " samples recorded";
}

TEST(ZelAudioSoundServerTest, WithoutASoundServerTheDefaultOutputIsQuietlyAbsentOrOpens)
{
	// On a machine without sound (CI), the default output realizes to
	// nothing: the documented lines, a NULL handle, nothing on standard
	// error. Where the machine has a card, the device opens instead.
	char emptyRuntime[] = "/tmp/qoba-runtime-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(emptyRuntime));
	std::string savedRuntime = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
	setenv("XDG_RUNTIME_DIR", emptyRuntime, 1);
	unsetenv("PULSE_SERVER");
	zel::audio::setBackend(zel::audio::makeLinuxBackend());

	LogCapture log;
	testing::internal::CaptureStderr();
	Selector unspecified(-1, nullptr, nullptr, 0);
	ZelAudioOut ao = ZelAudioOut_useShared(unspecified.value);
	ZelAudioOut_disuseShared(ao);
	std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ("", printed);
	EXPECT_TRUE(log.contains("Requested device:"));
	if (!ao)
	{
		EXPECT_TRUE(log.contains("No matching device found.") || log.contains("Failed to open the audio device"));
	}

	zel::audio::setBackend(nullptr);
	if (savedRuntime.empty())
		unsetenv("XDG_RUNTIME_DIR");
	else
		setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
	rmdir(emptyRuntime);
}
