/*
 * Hands out frame buffers from a fixed pool and passes filled ones, each with its time, to the
 * back end chosen when the writer was made. A buffer goes from dequeue to the caller, then through
 * append to the back end, or straight back through giveBack. The null back end here encodes
 * nothing: it records times and can hold buffers to imitate a slow consumer. Destroying a writer
 * finishes it first.
 */
#include "ZelMovieWriterInternal.h"

#include <atomic>
#include <deque>

namespace {
// Read only when a writer is made, so a change leaves existing writers on their back end.
std::atomic<ZelMovieWriterBackend> chosenBackend{ZelMovieWriterBackend_Linux};
}

ZelMovieWriterInternal::ZelMovieWriterInternal(const ZelMovieWriterSettings &s)
	: settings(s), bytesPerRow(size_t(s.width) * 4)
{
	// A pool size of 0 still gets one buffer. At 1920x1080 each takes 7680 * 1080 = 8294400 bytes.
	size_t frames = s.poolFrames ? s.poolFrames : 1;
	size_t frameBytes = bytesPerRow * size_t(s.height);
	for (size_t i = 0; i < frames; ++i)
	{
		buffers.emplace_back(new uint8_t[frameBytes]);
		// `buffers` owns the memory; `freeBuffers` only lists the pointers not handed out.
		freeBuffers.push_back(buffers.back().get());
	}
}

uint8_t *ZelMovieWriterInternal::dequeue(void)
{
	std::lock_guard<std::mutex> lock(poolMutex);
	if (freeBuffers.empty())
		return nullptr;
	uint8_t *buffer = freeBuffers.back();
	freeBuffers.pop_back();
	return buffer;
}

void ZelMovieWriterInternal::giveBack(uint8_t *buffer)
{
	if (!buffer)
		return;
	std::lock_guard<std::mutex> lock(poolMutex);
	// No check for duplicates: a buffer given back twice would be handed to two callers.
	freeBuffers.push_back(buffer);
}

bool ZelMovieWriterInternal::hasFreeBuffer(void)
{
	std::lock_guard<std::mutex> lock(poolMutex);
	return !freeBuffers.empty();
}

// ---------------------------------------------------------------- the null back end

namespace {
class NullWriter : public ZelMovieWriterInternal
{
public:
	using ZelMovieWriterInternal::ZelMovieWriterInternal;

	bool isReady(void) override
	{
		std::lock_guard<std::mutex> lock(mutex);
		// Takes poolMutex while holding `mutex`; code holding poolMutex must therefore never wait
		// for `mutex`.
		return !finished && (capacity == 0 || held.size() < capacity) && hasFreeBuffer();
	}
	bool append(uint8_t *buffer, int64_t time, std::string *error) override
	{
		std::unique_lock<std::mutex> lock(mutex);
		if (finished)
		{
			lock.unlock();
			// The buffer is taken even on this failure, so the caller must not return it again.
			giveBack(buffer);
			if (error)
				*error = "the movie is finished";
			return false;
		}
		{
			std::lock_guard<std::mutex> timesLock(timesMutex);
			times.push_back(time);
		}
		// Capacity 0 holds nothing. With 2, two appended buffers stay in `held` and isReady is
		// false until drainNull; append itself doesn't enforce the limit.
		if (capacity == 0)
		{
			lock.unlock();
			giveBack(buffer);
		}
		else
			held.push_back(buffer);
		return true;
	}
	bool finish(std::string *) override
	{
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Set before draining, so that a later append gives its buffer back instead of leaving
			// it in `held`.
			finished = true;
		}
		drainNull();
		return true;
	}
	void setNullCapacity(size_t frames) override
	{
		std::lock_guard<std::mutex> lock(mutex);
		capacity = frames;
	}
	void drainNull(void) override
	{
		std::deque<uint8_t *> taken;
		{
			std::lock_guard<std::mutex> lock(mutex);
			// Emptied in one step under the lock, so two drains at once can't give the same buffer
			// back twice.
			taken.swap(held);
		}
		for (uint8_t *buffer : taken)
			giveBack(buffer);
	}

private:
	std::mutex mutex;
	bool finished = false;
	size_t capacity = 0;
	std::deque<uint8_t *> held;
};
}  // namespace

ZelMovieWriter zel::movie::makeNullWriter(const ZelMovieWriterSettings &settings)
{
	return new NullWriter(settings);
}

// ---------------------------------------------------------------- the interface

void ZelMovieWriter_setBackend(ZelMovieWriterBackend backend)
{
	chosenBackend = backend;
}

ZelMovieWriter ZelMovieWriter_make(const ZelMovieWriterSettings &settings, std::string *error)
{
	if (settings.width < 1 || settings.height < 1 || settings.timeScale < 1)
	{
		if (error)
			*error = "a movie needs a size of at least 1x1 and a positive time scale (asked for "
				+ std::to_string(settings.width) + "x" + std::to_string(settings.height) + " at "
				+ std::to_string(settings.timeScale) + ")";
		return nullptr;
	}
	if (chosenBackend.load() == ZelMovieWriterBackend_Null)
		return zel::movie::makeNullWriter(settings);
	return zel::movie::makeLinuxWriter(settings, error);
}

bool ZelMovieWriter_isReadyForMoreMediaData(ZelMovieWriter writer)
{
	return writer && writer->isReady();
}

uint8_t *ZelMovieWriter_dequeueBuffer(ZelMovieWriter writer, size_t *bytesPerRow, std::string *error)
{
	uint8_t *buffer = writer ? writer->dequeue() : nullptr;
	if (!buffer)
	{
		if (error)
			*error = "no free frame buffer";
		return nullptr;
	}
	if (bytesPerRow)
		*bytesPerRow = writer->bytesPerRow;
	return buffer;
}

void ZelMovieWriter_returnBuffer(ZelMovieWriter writer, uint8_t *buffer)
{
	if (writer)
		writer->giveBack(buffer);
}

bool ZelMovieWriter_appendBuffer(ZelMovieWriter writer, uint8_t *buffer, int64_t time, std::string *error)
{
	if (!writer || !buffer)
	{
		if (error)
			*error = "no writer or no buffer";
		return false;
	}
	return writer->append(buffer, time, error);
}

bool ZelMovieWriter_finish(ZelMovieWriter writer, std::string *error)
{
	return writer && writer->finish(error);
}

std::vector<int64_t> ZelMovieWriter_getAppendedTimes(ZelMovieWriter writer)
{
	if (!writer)
		return {};
	// The list is copied under the lock, so appends may go on while the caller reads its copy.
	std::lock_guard<std::mutex> lock(writer->timesMutex);
	return writer->times;
}

void ZelMovieWriter_setNullCapacity(ZelMovieWriter writer, size_t frames)
{
	if (writer)
		writer->setNullCapacity(frames);
}

void ZelMovieWriter_drainNull(ZelMovieWriter writer)
{
	if (writer)
		writer->drainNull();
}

void ZelMovieWriter_destroy(ZelMovieWriter writer)
{
	if (!writer)
		return;
	writer->finish(nullptr);
	delete writer;
}
