#pragma once
/**
 * ZelWindowRecorder: records what a graphics window shows into a QuickTime
 * movie with H.264 video (ZelMovieWriter.h).
 *
 * The window starts a recorder with the path of a temporary file and stops it
 * with finish before moving the movie where recordings go. While it runs, the
 * window's drawing layer hands it every new frame (saveImage). The recorder
 * copies the frame on the GPU while the drawing waits, then reads the pixels
 * back and appends them later, on its own serial queue. The movie keeps the
 * window's pixel size at the start; frames of another size are fitted into it
 * (aspect kept, centred, the margins transparent: black once encoded).
 * Presentation times are in sixtieths of a second from the first frame, each
 * later than the one before.
 *
 * Ownership: shared (std::shared_ptr); the window owns its running recorder.
 * The movie file stays at its path after finish, for the owner to move.
 *
 * Threads: saveImage is called on the drawing layer's draw queue (and once by
 * the maker, with the frame the window shows); finish from any thread but the
 * recorder's queue. Nothing on the recorder's queue waits for the main thread
 * or the draw queue. `stopping` is atomic: once finish begins, no frame is
 * taken or appended; frames queued before it are read back but not appended.
 *
 * Failure: a recorder that cannot start writing is not made (logged). Each
 * per-frame failure logs its line and drops that frame only. A write failure
 * (an unwritable destination, a full disk) is logged once; finish still
 * closes the file, which plays up to its last whole fragment.
 */

#include "ZelIoSurfacePool.h"
#include "ZelMovieWriter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct ZelDispatchQueueInternal *ZelDispatchQueue;
typedef struct ZelImageShaderPair *ZelImageResize;

/// What the recorder reads of the window it records.
class ZelWindowRecorderSource
{
public:
	virtual ~ZelWindowRecorderSource() = default;
	/// The content view's size in backing pixels.
	virtual void getContentPixelSize(int32_t *width, int32_t *height) = 0;
	/// Runs `block` with the surface the window shows now (NULL when none),
	/// holding the surface until `block` returns.
	virtual void withShownSurface(const std::function<void(ZelIoSurfacePoolHandle)> &block) = 0;
};

class ZelWindowRecorder : public std::enable_shared_from_this<ZelWindowRecorder>
{
public:
	/// Seconds, as ZelLogGetTime gives them; tests pass their own clock.
	typedef std::function<double(void)> Clock;

	/// A recorder writing to `path` that has taken the frame `window` shows,
	/// or NULL when writing cannot start (logged).
	static std::shared_ptr<ZelWindowRecorder> make(ZelWindowRecorderSource *window, const std::string &path, Clock clock = nullptr);
	~ZelWindowRecorder();
	ZelWindowRecorder(const ZelWindowRecorder &) = delete;
	ZelWindowRecorder &operator=(const ZelWindowRecorder &) = delete;

	/// Takes one frame; returns once it has been copied (the caller may then reuse the surface).
	void saveImage(ZelIoSurfacePoolHandle surface);
	/// Appends one frame of BGRA rows, bottom row first (width x 4 bytes per row). On the recorder's queue.
	void appendBuffer(const uint8_t *pixels, int32_t width, int32_t height);
	/// Stops taking frames, finishes the file and logs the average times. Waits.
	void finish(void);

	int32_t getOriginalWidth(void) const { return originalWidth; }
	int32_t getOriginalHeight(void) const { return originalHeight; }
	/// Frames read back and passed to appending.
	int32_t getFrameCount(void) const { return frameCount.load(); }
	/// The presentation time of the last appended frame (sixtieths of a second; -1 before the first).
	int64_t getPriorFrameTime(void) const { return priorFrameTime.load(); }
	bool isStopping(void) const { return stopping.load(); }
	ZelDispatchQueue getQueue(void) const { return queue; }
	/// The writer (for tests of what was appended).
	ZelMovieWriter getWriter(void) const { return writer; }

private:
	ZelWindowRecorder() = default;
	void readBack(struct _ZelImage *image);

	ZelDispatchQueue queue = nullptr;
	bool first = true;                       ///< queue only
	std::atomic<bool> stopping{false};
	bool finished = false;                   ///< finish's caller only
	double startTime = 0;                    ///< queue only
	std::atomic<int64_t> priorFrameTime{-1};
	int32_t originalWidth = 0, originalHeight = 0;
	int32_t priorWidth = 0, priorHeight = 0; ///< queue only
	std::atomic<int32_t> frameCount{0};
	double totalSyncTime = 0;                ///< queue only
	double totalAsyncTime = 0;               ///< queue only
	ZelMovieWriter writer = nullptr;
	ZelImageResize resize = nullptr;
	Clock clock;
	bool writeFailureLogged = false;         ///< queue only
};
