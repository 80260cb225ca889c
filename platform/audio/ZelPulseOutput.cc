/*
 * Plays one output stream through a PulseAudio server, pulling each buffer from the owner's fill
 * function when the server reports room for it. PulseAudio's threaded main loop runs the callbacks
 * on its own thread, and its lock guards the state shared with the threads that open and close the
 * stream. Opening goes step by step (connection, sink lookup, stream), each wait bounded in time,
 * and playback begins only once all have succeeded. A later failure is reported once to the owner,
 * who must then close and open again.
 */
#include "internal/ZelPulseOutput.h"

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <utility>
#include <vector>

namespace zel::audio {

namespace {

/// How long opening waits for the server at each step (connecting, the device list, the stream).
constexpr pa_usec_t answerTime = 5 * PA_USEC_PER_SEC;

} // namespace

struct PulseOutput::State
{
	PulseOutputRequest request;
	Fill fill;
	Lost lost;

	pa_threaded_mainloop *loop = nullptr;
	pa_context *context = nullptr;
	pa_stream *stream = nullptr;
	std::vector<float> buffer;
	/// The rest under the loop's lock.
	bool underflowed = false;
	bool playing = false;  ///< open returned true: a failure from now on is a loss
	// Limits the owner to one report per opening, though context, stream and a write may all fail
	// together; cleared by close.
	bool lostReported = false;

	std::string reason() const
	{
		return context ? pa_strerror(pa_context_errno(context)) : "no connection";
	}

	void reportLost()
	{
		if (!playing || lostReported)
			return;
		lostReported = true;
		// Usually runs on the loop's thread with its lock held, so the owner may only take note
		// here: closing would make that thread wait for its own end.
		lost(reason());
	}

	/// Waits, with the loop's lock held, until `done` or `answerTime` has passed; true when done.
	template <typename Done>
	bool waitUntil(Done done)
	{
		// Set by the timer, which also signals the loop; otherwise a silent server would leave the
		// wait below asleep.
		bool late = false;
		auto onLate = [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *user) {
			auto *s = static_cast<std::pair<State *, bool *> *>(user);
			*s->second = true;
			pa_threaded_mainloop_signal(s->first->loop, 0);
		};
		std::pair<State *, bool *> user{this, &late};
		pa_time_event *timer = pa_context_rttime_new(context, pa_rtclock_now() + answerTime, onLate, &user);
		// Any callback's signal ends a wait, so the condition is checked again each time.
		while (!done() && !late)
			pa_threaded_mainloop_wait(loop);
		// The timer points at locals of this call and must be gone before it returns.
		if (timer)
			pa_threaded_mainloop_get_api(loop)->time_free(timer);
		return done();
	}

	static void onContextState(pa_context *c, void *user)
	{
		auto *s = static_cast<State *>(user);
		if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
			s->reportLost();
		pa_threaded_mainloop_signal(s->loop, 0);
	}

	static void onStreamState(pa_stream *stream, void *user)
	{
		auto *s = static_cast<State *>(user);
		if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
			s->reportLost();
		pa_threaded_mainloop_signal(s->loop, 0);
	}

	static void onUnderflow(pa_stream *, void *user)
	{
		static_cast<State *>(user)->underflowed = true;
	}

	/// The server has room: as many whole buffers as fit, at once.
	static void onWritable(pa_stream *stream, size_t, void *user)
	{
		auto *s = static_cast<State *>(user);
		if (!s->playing)
			return;
		size_t bytes = s->buffer.size() * sizeof(float);
		// Example: 512 frames of 2 channels are 4096 bytes, so room for 10000 bytes takes two
		// buffers and leaves 1808 for a later request. The value size_t(-1) is the library's error
		// result, not room.
		for (size_t room = pa_stream_writable_size(stream); room != size_t(-1) && room >= bytes; room -= bytes)
		{
			// The exchange reports an underflow with the first buffer made after it and not with
			// the following ones.
			s->fill(s->buffer.data(), s->request.bufferFrames, std::exchange(s->underflowed, false));
			if (pa_stream_write(stream, s->buffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
			{
				s->reportLost();
				return;
			}
		}
	}

	/// The name of the sink with `description`; empty when there is none.
	std::string sinkNamed(const std::string &description)
	{
		struct Answer
		{
			const std::string &description;
			std::string name;
			bool done = false;
			pa_threaded_mainloop *loop;
		} answer{description, {}, false, loop};
		auto onSink = [](pa_context *, const pa_sink_info *info, int last, void *user) {
			auto *a = static_cast<Answer *>(user);
			// Nonzero at the end of the list and also on an error, when `info` holds nothing. Of
			// several sinks with the same description the first listed wins.
			if (last)
				a->done = true;
			else if (info && a->name.empty() && info->description && a->description == info->description)
				a->name = info->name;
			pa_threaded_mainloop_signal(a->loop, 0);
		};
		pa_operation *operation = pa_context_get_sink_info_list(context, onSink, &answer);
		if (!operation)
			return {};
		bool answered = waitUntil([&] { return answer.done || pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
		// After a timeout the server may still answer; cancelling keeps the callback from writing
		// into `answer` once this call has returned.
		pa_operation_cancel(operation);
		pa_operation_unref(operation);
		return answered ? answer.name : std::string();
	}

	bool open(std::string &error)
	{
		loop = pa_threaded_mainloop_new();
		if (!loop)
		{
			error = "the sound server's main loop could not be made";
			return false;
		}
		context = pa_context_new(pa_threaded_mainloop_get_api(loop), "QOBA");
		if (!context)
		{
			error = "the sound server's connection could not be made";
			return false;
		}
		pa_context_set_state_callback(context, onContextState, this);
		// The loop isn't running yet, so no callback can interfere and the lock isn't needed until
		// just before the start.
		if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
		{
			error = reason();
			return false;
		}
		pa_threaded_mainloop_lock(loop);
		// A lambda, so that every early return passes the one unlock below. What a failed step
		// leaves behind is released by the caller's close.
		bool opened = [&] {
			if (pa_threaded_mainloop_start(loop) < 0)
			{
				error = "the sound server's main loop could not start";
				return false;
			}
			// A failed connection also ends the wait, so a refusal is reported at once instead of
			// after the full time.
			if (!waitUntil([&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || pa_context_get_state(context) == PA_CONTEXT_READY; }) ||
				pa_context_get_state(context) != PA_CONTEXT_READY)
			{
				error = PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ? "the sound server did not answer" : reason();
				return false;
			}
			std::string sink;
			if (!request.deviceDescription.empty() && (sink = sinkNamed(request.deviceDescription)).empty())
			{
				error = "the sound server has no output device \"" + request.deviceDescription + "\"";
				return false;
			}
			pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, request.sampleRate, uint8_t(request.channels)};
			pa_channel_map map;
			if (!pa_sample_spec_valid(&spec) || !pa_channel_map_init_extend(&map, request.channels, PA_CHANNEL_MAP_DEFAULT))
			{
				error = "the sound server takes no stream of " + std::to_string(request.channels) + " channels at " + std::to_string(request.sampleRate) + " Hz";
				return false;
			}
			stream = pa_stream_new(context, "QOBA", &spec, &map);
			if (!stream)
			{
				error = reason();
				return false;
			}
			buffer.assign(size_t(request.bufferFrames) * request.channels, 0.f);
			pa_stream_set_state_callback(stream, onStreamState, this);
			pa_stream_set_write_callback(stream, onWritable, this);
			pa_stream_set_underflow_callback(stream, onUnderflow, this);
			// What the server holds between a write and the ear: at most `buffers` buffers.
			uint32_t held = uint32_t(buffer.size() * sizeof(float)) * request.buffers;
			// With 512 frames, 2 channels and 8 buffers this is 32768 bytes, 4096 frames or about
			// 85 ms at 48 kHz. The fields set to -1 are left to the server.
			pa_buffer_attr attributes{held, held, uint32_t(-1), uint32_t(-1), uint32_t(-1)};
			if (pa_stream_connect_playback(stream, sink.empty() ? nullptr : sink.c_str(), &attributes, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
			{
				error = reason();
				return false;
			}
			auto settled = [&] { return pa_stream_get_state(stream) != PA_STREAM_CREATING && pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED; };
			if (!waitUntil(settled) || pa_stream_get_state(stream) != PA_STREAM_READY)
			{
				error = settled() ? reason() : "the sound server did not take the stream";
				return false;
			}
			// Must precede the direct call below, since `onWritable` ignores requests until then.
			// That call runs `fill` on the opening thread, before open returns.
			playing = true;
			// The server asked for its first sound while the stream was not ours yet.
			onWritable(stream, 0, this);
			return true;
		}();
		pa_threaded_mainloop_unlock(loop);
		return opened;
	}

	// Releases whatever open got made, in reverse order, and does nothing when there is no loop.
	// Once it returns, neither `fill` nor `lost` runs. Not to be called from either of them.
	void close()
	{
		if (!loop)
			return;
		pa_threaded_mainloop_lock(loop);
		playing = false;
		if (stream)
		{
			// Detached first, as disconnecting changes the state and would call back into this
			// object.
			pa_stream_set_state_callback(stream, nullptr, nullptr);
			pa_stream_set_write_callback(stream, nullptr, nullptr);
			pa_stream_set_underflow_callback(stream, nullptr, nullptr);
			if (pa_stream_get_state(stream) == PA_STREAM_READY)
				pa_stream_disconnect(stream);
			pa_stream_unref(stream);
			stream = nullptr;
		}
		if (context)
		{
			pa_context_set_state_callback(context, nullptr, nullptr);
			pa_context_disconnect(context);
			pa_context_unref(context);
			context = nullptr;
		}
		pa_threaded_mainloop_unlock(loop);
		// Waits for the loop's thread to end, which needs the lock to do so: hence the unlock
		// before it.
		pa_threaded_mainloop_stop(loop);
		pa_threaded_mainloop_free(loop);
		loop = nullptr;
		underflowed = lostReported = false;
	}
};

PulseOutput::PulseOutput(PulseOutputRequest request, Fill fill, Lost lost)
	: state_(std::make_unique<State>())
{
	state_->request = std::move(request);
	state_->fill = std::move(fill);
	state_->lost = std::move(lost);
}

PulseOutput::~PulseOutput()
{
	close();
}

bool PulseOutput::open(std::string &error)
{
	close();
	// Zero frames or channels would make a buffer of 0 bytes, and the loop in `onWritable` would
	// never use up its room.
	if (state_->request.bufferFrames == 0 || state_->request.channels == 0 || state_->request.buffers == 0)
	{
		error = "a stream needs channels, buffers and frames in a buffer";
		return false;
	}
	if (state_->open(error))
		return true;
	close();
	return false;
}

void PulseOutput::close()
{
	state_->close();
}

} // namespace zel::audio
