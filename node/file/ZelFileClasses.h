#pragma once
/**
 * The file classes: list the contents of a folder by file type, and tell
 * whether a URL names a folder.
 *
 * Stateless; the entry point follows the node-class contract (ZelNodeClass.h):
 * the folder text is lent, the new list of file URLs is written unretained for
 * the port to keep. The listing is depth first, each folder's entries sorted
 * by name (ZelListSort_ZelText), hidden names (a leading ".") left out.
 * Symbolic links are never followed into: a link, whatever it points to,
 * counts as a file, so no link (nor a cycle of links) is ever descended; a
 * folder that leads back to one being listed (a bind mount of an ancestor) is
 * not entered again. A folder
 * that exists but cannot be opened is logged and contributes nothing; the
 * rest of the listing goes on.
 *
 * Logs (errors) for a remote folder and for each folder that cannot be opened;
 * nothing else. Runs on the calling thread, reading the file system.
 *
 * The entry points are declared from the classes' signatures in the generated
 * ZelFileEntries.h, which includes this header: their code and their callers include that.
 */

#include "ZelBoolean.h"
#include "ZelFileType.h"
#include "ZelList_ZelText.h"
#include "ZelText.h"

