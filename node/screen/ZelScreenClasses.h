#pragma once
/**
 * Screen class: a screen value resolved to a real display, with its name,
 * position, size, resolution and mirroring. Stateless; the entry point follows
 * the node-class contract (ZelNodeClass.h). A screen that fits no display
 * gives its own fields as it came; when no display is reported at all (none
 * online, or a list that cannot be read) it gives a stand-in screen of
 * 1920x1080 at 72 dpi at the origin, with a log line. Display information is read from the
 * process's screen source (ZelScreen.h) on the calling thread.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelScreenEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelScreen.h"

