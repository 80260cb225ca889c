#pragma once
/**
 * Font classes: a font value made of its seven parts. Stateless; the entry
 * point follows the node-class contract (ZelNodeClass.h); the font holds no
 * reference to its name (the port retains it).
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelFontEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelFont.h"

