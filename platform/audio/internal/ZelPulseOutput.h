#pragma once
/**
 * A playback stream on a PulseAudio server, written from the thread that
 * takes the server's requests.
 *
 * The server asks for sound as its buffer drains; the stream's one thread
 * (libpulse's threaded main loop) answers each request at once: it fills as
 * many whole device buffers as the request has room for, through `Fill`, and
 * writes them. So a buffer takes no thread of its own and no hand-over
 * between threads, where a blocking write (as the audio library's PulseAudio
 * back end does) keeps a writer thread and the main loop's thread waking
 * each other for every buffer.
 *
 * Ownership: the owner opens and closes the stream; closing (or destroying)
 * returns once no `Fill` and no `Lost` runs and none will.
 *
 * Threads: `open` and `close` from one owning thread at a time. `Fill` and
 * `Lost` run on the stream's thread; neither may open or close the stream.
 *
 * Failure: `open` returns false with a message when the server can't be
 * reached, has no such device, or refuses the stream, within a few seconds.
 * A stream lost once open (the server went away, its device was removed)
 * calls `Lost` once with the library's reason and asks for no more sound.
 */

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zel::audio {

struct PulseOutputRequest
{
	/// The server's description of the device, as device lists show it;
	/// empty for the server's default output.
	std::string deviceDescription;
	uint32_t channels = 2;
	uint32_t sampleRate = 48000;
	/// Frames per buffer `Fill` makes.
	uint32_t bufferFrames = 512;
	/// How many buffers the server holds at most between a write and what is heard.
	uint32_t buffers = 8;
};

class PulseOutput
{
public:
	/// Fills `interleaved` (channels × frames floats) with the next buffer.
	/// `underflowed` is true when the server ran out of sound since the last call.
	using Fill = std::function<void(float *interleaved, uint32_t frames, bool underflowed)>;
	using Lost = std::function<void(const std::string &reason)>;

	PulseOutput(PulseOutputRequest request, Fill fill, Lost lost);
	~PulseOutput();
	PulseOutput(const PulseOutput &) = delete;
	PulseOutput &operator=(const PulseOutput &) = delete;

	/// Connects and starts playing; false with `error` set when it can't.
	bool open(std::string &error);
	/// Stops and disconnects (nothing when not open).
	void close();

	struct State;

private:
	std::unique_ptr<State> state_;
};

} // namespace zel::audio
