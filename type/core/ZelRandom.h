#pragma once
/**
 * The process-wide source of random numbers.
 *
 * Every unseeded random number of the program (ZelInteger_random, ZelReal_random,
 * the list shuffle) comes from ZelRandom_draw32. By default it draws from the
 * system's cryptographic generator (arc4random), so shuffles differ per launch.
 * Tests replace the source to count or script draws.
 *
 * Thread safety: drawing is safe from any thread. Replacing the source is meant
 * for tests; a draw that races with a replacement uses the old or the new source.
 */

#include <cstdint>

extern "C" {

/// A source of uniformly distributed 32-bit values.
typedef uint32_t (*ZelRandomSource)(void);

/// One 32-bit value from the current source.
uint32_t ZelRandom_draw32(void);

/// Makes `source` the current source; NULL restores the system generator.
/// Returns the previous source (NULL when it was the system generator).
ZelRandomSource ZelRandom_setSource(ZelRandomSource source);

}
