#include "ZelAudio.h"

#include "AudioTestSupport.h"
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
