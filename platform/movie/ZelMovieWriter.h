#pragma once
/**
 * ZelMovieWriter: writes frames into a QuickTime movie with H.264 video.
 *
 * A writer is made for one file, one pixel size and one time scale (ticks
 * per second). Frames are handed over as 32-bit BGRA rows, top row first,
 * each in a buffer taken from the writer's pool (dequeueBuffer) and given back
 * by appendBuffer or returnBuffer. Appending only queues the frame: the
 * encoder runs on the writer's own thread, so a caller that must not wait
 * asks isReadyForMoreMediaData first and drops the frame when the encoder is
 * behind (the pool holds a few frames; a full pool means not ready).
 *
 * The movie is written in fragments (about one per fragment interval), so a
 * file cut short by a crash or a full disk still plays up to its last whole
 * fragment. Sizes of any parity work: a movie with an odd width or height is
 * encoded with full-resolution chroma (4:4:4), others in 4:2:0.
 *
 * Back ends: the Linux one encodes with libx264 through libavcodec and writes
 * with libavformat. The null one writes no file; it keeps the times it was
 * given and lets a test say how many frames the encoder may hold. The choice
 * is made once, before the first writer (ZelMovieWriter_setBackend).
 *
 * Ownership: make returns a writer owned by the caller, who calls finish (any
 * number of times; only the first does anything) and then destroy.
 *
 * Threads: one caller at a time per writer (the recorder's serial queue);
 * different writers are independent.
 *
 * Failure: make returns NULL and an error text when the file can't be opened
 * or the encoder can't start. A write error (an unwritable destination, a
 * full disk) fails that frame and every later one with a text; finish then
 * still closes the file and reports the first error.
 */

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

typedef struct ZelMovieWriterInternal *ZelMovieWriter;

enum ZelMovieWriterBackend
{
	ZelMovieWriterBackend_Linux,
	ZelMovieWriterBackend_Null,
};

struct ZelMovieWriterSettings
{
	std::string path;               ///< the movie file; replaced when it exists
	int32_t width = 0;              ///< pixels, at least 1
	int32_t height = 0;
	int32_t timeScale = 60;         ///< ticks per second of the presentation times
	double fragmentSeconds = 10;    ///< movie fragment interval
	size_t poolFrames = 8;          ///< frames the encoder may hold before it is "not ready"
};

/// Chooses the back end of writers made from now on (default: Linux).
void ZelMovieWriter_setBackend(ZelMovieWriterBackend backend);

/// A writer that has started writing, or NULL with `*error` set.
ZelMovieWriter ZelMovieWriter_make(const ZelMovieWriterSettings &settings, std::string *error);

/// Whether a frame appended now would be taken (false once finishing began or a write failed).
bool ZelMovieWriter_isReadyForMoreMediaData(ZelMovieWriter writer);

/// A frame buffer of width x height BGRA pixels from the pool, its stride in
/// `*bytesPerRow`; NULL with `*error` set when the pool is empty.
uint8_t *ZelMovieWriter_dequeueBuffer(ZelMovieWriter writer, size_t *bytesPerRow, std::string *error);
/// Gives a buffer back without appending it.
void ZelMovieWriter_returnBuffer(ZelMovieWriter writer, uint8_t *buffer);
/// Queues the frame in `buffer` (which goes back to the pool) at presentation
/// time `time` (in ticks). False with `*error` set when writing has failed or finished.
bool ZelMovieWriter_appendBuffer(ZelMovieWriter writer, uint8_t *buffer, int64_t time, std::string *error);

/// Encodes what is queued, finishes and closes the file; waits. False with
/// `*error` set when any write failed (the file is closed all the same).
bool ZelMovieWriter_finish(ZelMovieWriter writer, std::string *error);

/// The presentation times of the frames appended so far, in order.
std::vector<int64_t> ZelMovieWriter_getAppendedTimes(ZelMovieWriter writer);

/// Null back end: how many appended frames it holds "in the encoder" before it
/// is not ready (0: never full); held frames are released by finish or by
/// ZelMovieWriter_drainNull.
void ZelMovieWriter_setNullCapacity(ZelMovieWriter writer, size_t frames);
void ZelMovieWriter_drainNull(ZelMovieWriter writer);

/// Finishes when not yet finished, and frees the writer. NULL is ignored.
void ZelMovieWriter_destroy(ZelMovieWriter writer);
