#pragma once
/**
 * Where a finished window recording goes, in place of a save panel.
 *
 * The folder: the one set by the process entry from the command line
 * (ZelRecordingDestination_setFolder), else the environment variable
 * QOBA_RECORDINGS_FOLDER when set and not empty, else the user's videos
 * folder (XDG_VIDEOS_DIR, else $HOME/Videos). A relative folder from the
 * environment is read from the directory the program was started in (the
 * process itself runs in "/"). The name: the application's
 * name and the local date and time, "<name> <YYYY-MM-DD> at <HH.MM.SS>.mov",
 * with " 2", " 3"... before the extension when that name is taken.
 *
 * Saving never loses a recording: when the movie cannot be moved there, it
 * stays where it was written and the log says where.
 *
 * Threads: any thread; setFolder and the reads are locked.
 */

#include <ctime>
#include <string>

/// The folder set on the command line ("" forgets it).
void ZelRecordingDestination_setFolder(const std::string &folder);
/// The folder recordings go to (see above).
std::string ZelRecordingDestination_getFolder(void);
/// A path in `folder` for a recording made by `appName` at `when` (local time) that names no existing file.
std::string ZelRecordingDestination_makePath(const std::string &folder, const std::string &appName, time_t when);
/// Moves the movie at `temporaryPath` into the recordings folder (making it
/// when missing) under a dated name. Returns the new path, or "" when it
/// couldn't (logged; the movie stays at `temporaryPath`).
std::string ZelRecordingDestination_save(const std::string &temporaryPath);
