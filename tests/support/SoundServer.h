#pragma once
// A sound server of the test's own, with one null sink, and a recorder of
// that sink's monitor. Tests that play sound skip when no server can be run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

/// A sound server of the test's own, with one null sink, on a socket in a
/// temporary folder. Stopped when the fixture ends; a test may stop and
/// start it meanwhile.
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
		start();
	}
	~SoundServer()
	{
		stop(SIGTERM);
		if (!folder_.empty())
			std::filesystem::remove_all(folder_);
	}
	/// Starts the server on its socket (again, after `stop`); returns once it listens, or after 5 s.
	void start()
	{
		if (folder_.empty() || pid_ > 0)
			return;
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
	/// Ends the server with `signal` (SIGKILL: as if it crashed) and waits for it.
	void stop(int signal = SIGKILL)
	{
		if (pid_ <= 0)
			return;
		kill(pid_, signal);
		waitpid(pid_, nullptr, 0);
		pid_ = -1;
		unlink(socket_.c_str());
	}
	bool ready() const
	{
		struct stat st;
		return pid_ > 0 && stat(socket_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
	}
	std::string server() const { return "unix:" + socket_; }

	/// Removes the null sink, the server's one device (as when a headset is unplugged); true when it went.
	bool removeSink() const
	{
		return system(("PULSE_SERVER=" + server() + " pactl unload-module module-null-sink >/dev/null 2>&1").c_str()) == 0;
	}
	/// Adds the null sink again; true when it came.
	bool addSink() const
	{
		return system(("PULSE_SERVER=" + server() + " pactl load-module module-null-sink sink_name=qoba_null rate=48000 channels=2 >/dev/null 2>&1").c_str()) == 0;
	}

	/// Adds a second null sink, `name`, described as `description` (the name device lists give it); true when it came.
	bool addNamedSink(const std::string &name, const std::string &description) const
	{
		return system(("PULSE_SERVER=" + server() + " pactl load-module module-null-sink sink_name=" + name +
			" sink_properties=device.description=" + description + " rate=48000 channels=2 >/dev/null 2>&1").c_str()) == 0;
	}

	/// True when the server and its recorder are installed.
	static bool installed()
	{
		return system("command -v pulseaudio >/dev/null 2>&1 && command -v parec >/dev/null 2>&1") == 0;
	}

	/// Records the monitor of null sink `sink` (stereo float samples,
	/// interleaved) for `seconds`, running `play` once the recorder has started.
	std::vector<float> recordMonitor(double seconds, const std::function<void()> &play, const std::string &sink = "qoba_null")
	{
		char recording[] = "/tmp/qoba-tone-XXXXXX";
		close(mkstemp(recording));
		std::string command = "PULSE_SERVER=" + server() + " timeout " + std::to_string(seconds) +
			" parec --latency-msec=20 -d " + sink + ".monitor --raw --format=float32le --channels=2 --rate=48000 > " + recording + " 2>/dev/null";
		std::thread recorder([&] { (void)system(command.c_str()); });
		play();
		recorder.join();
		std::ifstream in(recording, std::ios::binary);
		std::vector<float> samples;
		float s;
		while (in.read(reinterpret_cast<char *>(&s), sizeof s))
			samples.push_back(s);
		unlink(recording);
		return samples;
	}

	/// The highest RMS over windows of 20 ms of stereo samples: the level of
	/// the tone where it played without a gap (a loaded machine may drop a
	/// few device buffers, and the start of a stream is quiet).
	static double loudestRms(const std::vector<float> &samples)
	{
		const size_t window = 2 * 960;
		double best = 0;
		for (size_t start = 0; start + window <= samples.size(); start += window / 4)
		{
			double sum = 0;
			for (size_t i = start; i < start + window; ++i)
				sum += double(samples[i]) * samples[i];
			best = std::max(best, std::sqrt(sum / window));
		}
		return best;
	}

private:
	std::string folder_, socket_;
	pid_t pid_ = -1;
};
