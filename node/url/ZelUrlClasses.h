#pragma once
/**
 * The URL class: splits a file URL into its path, folder, file name and
 * extension (ZelUrl_getFileParts).
 *
 * Stateless; the entry point follows the node-class contract (ZelNodeClass.h):
 * the url is lent, the four new texts are written unretained for the ports to
 * keep. Every event writes all four: no text for a part a path lacks, and for
 * all four when the url is empty or not a "file:" URL. Never logs.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelUrlEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelText.h"

