#pragma once
/**
 * The sound side of `qoba-watch`, on the PulseAudio server of $PULSE_SERVER
 * (or the default one): a recorder of the default sink's monitor that knows
 * when each recorded sample was heard, and a player of clicks at chosen times
 * (for checking the method on a known case).
 *
 * "Heard" is when the sink played the sample: the time its own clock reached
 * it, on CLOCK_MONOTONIC. A monitor hands its samples to recorders when the
 * sink mixes them, which is ahead of that by the sink's latency; the recorder
 * asks the server for its timing (the stream's write index, the sink's and the
 * source's latency, the transport time) every 50 ms and places sample 0 from
 * each answer; the median of those placements is kept, their spread says how
 * well they agree.
 *
 * The recorder asks for large fragments (0.5 s): a small one would lower the
 * sink's latency for everyone, the players measured included; the samples'
 * times do not depend on when they arrive.
 *
 * Both run the server's main loop on a thread of their own; the calls here are
 * made from one other thread.
 */

#include <memory>
#include <string>
#include <vector>

class ZelWatchRecorder
{
public:
	ZelWatchRecorder();
	~ZelWatchRecorder();
	ZelWatchRecorder(const ZelWatchRecorder &) = delete;
	ZelWatchRecorder &operator=(const ZelWatchRecorder &) = delete;

	/// Connects and starts recording one channel at `rate` samples per second;
	/// false with `error` set when there is no server or the stream fails.
	bool start(int rate, std::string *error);
	/// Stops recording; what was recorded stays readable.
	void stop();

	struct Recording
	{
		std::vector<float> samples;
		double firstSampleTime = 0;	 ///< when sample 0 was heard (CLOCK_MONOTONIC seconds)
		double placementSpread = 0;	 ///< the timing answers' placements of sample 0: largest less smallest (s)
		size_t placements = 0;		 ///< how many timing answers placed it
		double sinkLatency = 0;		 ///< the sink's latency, median of the answers (s)
		bool overflowed = false;	 ///< the server dropped samples (the recorder fell behind): the times are wrong
	};
	/// What was recorded so far, with the times placed.
	Recording recording() const;

private:
	struct State;
	std::unique_ptr<State> state_;
};

class ZelWatchClickPlayer
{
public:
	ZelWatchClickPlayer();
	~ZelWatchClickPlayer();
	ZelWatchClickPlayer(const ZelWatchClickPlayer &) = delete;
	ZelWatchClickPlayer &operator=(const ZelWatchClickPlayer &) = delete;

	/// Connects and plays silence to the default sink with a small buffer; false with `error` set on failure.
	bool start(int rate, std::string *error);
	/// Plays a 10 ms click heard at `time` (CLOCK_MONOTONIC seconds, at least 0.2 s ahead).
	void clickAt(double time);
	void stop();

private:
	struct State;
	std::unique_ptr<State> state_;
};

/// Seconds on CLOCK_MONOTONIC.
double ZelWatch_now();
