#pragma once
/**
 * Screen class: a screen value resolved to a real display, with its name,
 * position, size, resolution and mirroring. Stateless; the entry point follows
 * the node-class contract (ZelNodeClass.h). A screen that fits no display
 * gives its own fields as it came; when no display is reported at all (none
 * online, or a list that cannot be read) it gives a stand-in screen of
 * 1920x1080 at 72 dpi at the origin, with a log line. Display information is read from the
 * process's screen source (ZelScreen.h) on the calling thread.
 */

#include "ZelScreen.h"

extern "C" {

void zel_screen_get__nodeEvent(ZelScreen screen, ZelText *name, ZelPoint2d *topLeft, ZelInteger *width, ZelInteger *height,
							   ZelInteger *dpiHorizontal, ZelInteger *dpiVertical, ZelBoolean *mirrored);

}
