#include "ZelWatchSound.h"

#include "ZelWatchAnalysis.h"

#include <pulse/pulseaudio.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <mutex>

double ZelWatch_now()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

namespace
{

void signalLoop(pa_stream *, void *loop)
{
	pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
}

/// A threaded main loop with a context connected to the server; the streams' callbacks run on its thread.
struct Connection
{
	pa_threaded_mainloop *loop = nullptr;
	pa_context *context = nullptr;

	bool open(const char *name, std::string *error)
	{
		loop = pa_threaded_mainloop_new();
		context = loop ? pa_context_new(pa_threaded_mainloop_get_api(loop), name) : nullptr;
		if (!context)
			return fail("can't make a PulseAudio context", error);
		pa_context_set_state_callback(
			context, [](pa_context *, void *loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0); }, loop);
		if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(loop) < 0)
			return fail(std::string("can't connect to the sound server: ") + pa_strerror(pa_context_errno(context)), error);
		pa_threaded_mainloop_lock(loop);
		pa_context_state_t state;
		while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
			pa_threaded_mainloop_wait(loop);
		pa_threaded_mainloop_unlock(loop);
		if (state != PA_CONTEXT_READY)
			return fail(std::string("can't connect to the sound server: ") + pa_strerror(pa_context_errno(context)), error);
		return true;
	}

	/// Connects and makes a stream of one channel of floats at `rate`; `connect` sets its callbacks and
	/// connects it (with the loop locked). True once the stream is ready; else the connection is closed.
	template <class Connect>
	bool startStream(const char *client, const char *name, int rate, pa_stream **stream, std::string *error, Connect connect)
	{
		if (!open(client, error))
		{
			close(stream);
			return false;
		}
		pa_sample_spec spec = {PA_SAMPLE_FLOAT32NE, uint32_t(rate), 1};
		pa_threaded_mainloop_lock(loop);
		*stream = pa_stream_new(context, name, &spec, nullptr);
		bool ok = *stream != nullptr;
		if (ok)
		{
			pa_stream_set_state_callback(*stream, signalLoop, loop);
			ok = connect(*stream);
			pa_stream_state_t state;
			while (ok && (state = pa_stream_get_state(*stream)) != PA_STREAM_READY && PA_STREAM_IS_GOOD(state))
				pa_threaded_mainloop_wait(loop);
			ok = ok && pa_stream_get_state(*stream) == PA_STREAM_READY;
		}
		if (!ok)
			fail(std::string("the sound stream failed: ") + pa_strerror(pa_context_errno(context)), error);
		pa_threaded_mainloop_unlock(loop);
		if (!ok)
			close(stream);
		return ok;
	}

	static bool fail(const std::string &message, std::string *error)
	{
		if (error)
			*error = message;
		return false;
	}

	void close(pa_stream **stream)
	{
		if (loop)
			pa_threaded_mainloop_stop(loop);
		if (*stream)
		{
			pa_stream_disconnect(*stream);
			pa_stream_unref(*stream);
			*stream = nullptr;
		}
		if (context)
		{
			pa_context_disconnect(context);
			pa_context_unref(context);
			context = nullptr;
		}
		if (loop)
		{
			pa_threaded_mainloop_free(loop);
			loop = nullptr;
		}
	}
};

double median(std::vector<double> values)
{
	return ZelWatch_summarize(std::move(values)).median;
}

}  // namespace

struct ZelWatchRecorder::State
{
	Connection connection;
	pa_stream *stream = nullptr;
	pa_time_event *timer = nullptr;
	int rate = 0;
	mutable std::mutex mutex;  // guards what follows: written on the loop's thread, read by recording()
	std::vector<float> samples;
	std::vector<double> placements;
	std::vector<double> sinkLatencies;
	bool overflowed = false;

	static void onRead(pa_stream *stream, size_t, void *self)
	{
		auto *state = static_cast<State *>(self);
		const void *data;
		size_t bytes;
		while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0)
		{
			std::lock_guard lock(state->mutex);
			const float *first = static_cast<const float *>(data);
			if (first)
				state->samples.insert(state->samples.end(), first, first + bytes / sizeof(float));
			else
				state->samples.resize(state->samples.size() + bytes / sizeof(float), 0.f);  // a hole: nothing was played there
			pa_stream_drop(stream);
		}
	}

	/// One timing answer: where sample 0 was heard, from the newest sample the sink mixed and its latency.
	static void onTiming(pa_stream *stream, int success, void *self)
	{
		auto *state = static_cast<State *>(self);
		const pa_timing_info *timing = success ? pa_stream_get_timing_info(stream) : nullptr;
		// Before the first sample reaches the stream the answers place the end of what the sink had mixed
		// before the recording began, not a recorded sample.
		if (!timing || timing->write_index_corrupt || timing->write_index <= 0)
			return;
		double now = ZelWatch_now();
		// The stream position heard now: the newest sample written to the stream, brought forward by the
		// time the answer took, less what the monitored sink holds before it plays it.
		double heard = double(timing->write_index) / (sizeof(float) * double(state->rate)) +
					   (double(timing->transport_usec) + double(timing->source_usec) - double(timing->sink_usec)) * 1e-6;
		std::lock_guard lock(state->mutex);
		state->placements.push_back(now - heard);
		state->sinkLatencies.push_back(double(timing->sink_usec) * 1e-6);
	}

	static void onTimer(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *self)
	{
		auto *state = static_cast<State *>(self);
		if (pa_operation *operation = pa_stream_update_timing_info(state->stream, onTiming, state))
			pa_operation_unref(operation);
		pa_context_rttime_restart(state->connection.context, event, pa_rtclock_now() + 50 * PA_USEC_PER_MSEC);
	}
};

ZelWatchRecorder::ZelWatchRecorder() : state_(std::make_unique<State>()) {}

ZelWatchRecorder::~ZelWatchRecorder()
{
	stop();
}

bool ZelWatchRecorder::start(int rate, std::string *error)
{
	State &s = *state_;
	s.rate = rate;
	return s.connection.startStream("qoba-watch recorder", "sink monitor", rate, &s.stream, error, [&](pa_stream *stream) {
		pa_stream_set_read_callback(stream, State::onRead, &s);
		pa_stream_set_overflow_callback(
			stream,
			[](pa_stream *, void *self) {
				auto *state = static_cast<State *>(self);
				std::lock_guard lock(state->mutex);
				state->overflowed = true;
			},
			&s);
		pa_buffer_attr attributes = {};
		attributes.maxlength = uint32_t(-1);
		attributes.fragsize = uint32_t(rate / 2 * sizeof(float));
		if (pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &attributes, PA_STREAM_NOFLAGS) != 0)
			return false;
		s.timer = pa_context_rttime_new(s.connection.context, pa_rtclock_now() + 50 * PA_USEC_PER_MSEC, State::onTimer, &s);
		return true;
	});
}

void ZelWatchRecorder::stop()
{
	State &s = *state_;
	if (s.connection.loop && s.timer)
	{
		pa_threaded_mainloop_lock(s.connection.loop);
		pa_threaded_mainloop_get_api(s.connection.loop)->time_free(s.timer);
		s.timer = nullptr;
		pa_threaded_mainloop_unlock(s.connection.loop);
	}
	s.connection.close(&s.stream);
}

ZelWatchRecorder::Recording ZelWatchRecorder::recording() const
{
	std::lock_guard lock(state_->mutex);
	Recording recording;
	recording.samples = state_->samples;
	recording.placements = state_->placements.size();
	if (!state_->placements.empty())
	{
		recording.firstSampleTime = median(state_->placements);
		auto [least, most] = std::minmax_element(state_->placements.begin(), state_->placements.end());
		recording.placementSpread = *most - *least;
		recording.sinkLatency = median(state_->sinkLatencies);
	}
	recording.overflowed = state_->overflowed;
	return recording;
}

struct ZelWatchClickPlayer::State
{
	Connection connection;
	pa_stream *stream = nullptr;
	int rate = 0;
	int64_t written = 0;		 // samples written so far: the position of the next one
	std::vector<double> clicks;	 // when each click is to be heard; guarded by the loop's lock

	/// The clicks' samples for the positions [written, written + count), from when the position heard now is heard.
	static void onWrite(pa_stream *stream, size_t bytes, void *self)
	{
		auto *state = static_cast<State *>(self);
		size_t count = bytes / sizeof(float);
		std::vector<float> samples(count, 0.f);
		pa_usec_t heardNow = 0;
		if (pa_stream_get_time(stream, &heardNow) == 0)
		{
			double now = ZelWatch_now();
			// Position p is heard at now + (p / rate - heardNow).
			double firstHeard = now + double(state->written) / state->rate - double(heardNow) * 1e-6;
			const double clickSeconds = 0.010;
			for (double click : state->clicks)
			{
				double from = (click - firstHeard) * state->rate;
				int64_t first = std::max<int64_t>(0, int64_t(std::ceil(from)));
				int64_t end = std::min<int64_t>(int64_t(count), int64_t(std::ceil(from + clickSeconds * state->rate)));
				for (int64_t i = first; i < end; ++i)
					samples[size_t(i)] = 0.5f * float(std::cos(2 * M_PI * 1000 * (double(i) - from) / state->rate));
			}
		}
		pa_stream_write(stream, samples.data(), count * sizeof(float), nullptr, 0, PA_SEEK_RELATIVE);
		state->written += int64_t(count);
	}
};

ZelWatchClickPlayer::ZelWatchClickPlayer() : state_(std::make_unique<State>()) {}

ZelWatchClickPlayer::~ZelWatchClickPlayer()
{
	stop();
}

bool ZelWatchClickPlayer::start(int rate, std::string *error)
{
	State &s = *state_;
	s.rate = rate;
	return s.connection.startStream("qoba-watch clicks", "clicks", rate, &s.stream, error, [&](pa_stream *stream) {
		pa_stream_set_write_callback(stream, State::onWrite, &s);
		pa_buffer_attr attributes = {};
		attributes.maxlength = uint32_t(-1);
		attributes.tlength = uint32_t(rate / 25 * sizeof(float));  // 40 ms
		attributes.prebuf = uint32_t(-1);
		attributes.minreq = uint32_t(rate / 100 * sizeof(float));
		attributes.fragsize = uint32_t(-1);
		auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
		return pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) == 0;
	});
}

void ZelWatchClickPlayer::clickAt(double time)
{
	if (!state_->connection.loop)
		return;
	pa_threaded_mainloop_lock(state_->connection.loop);
	state_->clicks.push_back(time);
	pa_threaded_mainloop_unlock(state_->connection.loop);
}

void ZelWatchClickPlayer::stop()
{
	state_->connection.close(&state_->stream);
}
