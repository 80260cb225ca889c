#pragma once
// Private to platform/movie: the writer record both back ends derive from,
// and its pool of frame buffers.

#include "ZelMovieWriter.h"

#include <memory>
#include <mutex>
#include <vector>

struct ZelMovieWriterInternal
{
	explicit ZelMovieWriterInternal(const ZelMovieWriterSettings &settings);
	virtual ~ZelMovieWriterInternal() = default;

	virtual bool isReady(void) = 0;
	/// Takes `buffer` (which must go back to the pool once used).
	virtual bool append(uint8_t *buffer, int64_t time, std::string *error) = 0;
	virtual bool finish(std::string *error) = 0;
	virtual void setNullCapacity(size_t) {}
	virtual void drainNull(void) {}

	uint8_t *dequeue(void);
	void giveBack(uint8_t *buffer);
	bool hasFreeBuffer(void);

	const ZelMovieWriterSettings settings;
	const size_t bytesPerRow;
	std::mutex timesMutex;
	std::vector<int64_t> times;

private:
	std::mutex poolMutex;
	std::vector<std::unique_ptr<uint8_t[]>> buffers;
	std::vector<uint8_t *> freeBuffers;
};

namespace zel::movie {
ZelMovieWriter makeLinuxWriter(const ZelMovieWriterSettings &settings, std::string *error);
ZelMovieWriter makeNullWriter(const ZelMovieWriterSettings &settings);
}
