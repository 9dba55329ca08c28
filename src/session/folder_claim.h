// Two sessions in one folder: at start-up a session claims its working folder
// (core/folder_lock.h). When another live session holds it, this one says so
// at once, on the screen (and on stderr without a terminal), and writes
// nothing there until the user decides: wait until the other ends, go on
// here anyway, or quit.
#pragma once
#include "core/folder_lock.h"
#include "platform/console.h"

namespace travo::session {

enum class FolderClaim {
  kOwn,     // the folder is this session's (or no lock can be made there)
  kShared,  // another session writes there too: the user chose to go on
  kQuit,    // the user left the folder to the other session
};

// Tries the lock; when it is taken, asks
// " Press W to wait until it ends, G to go on here anyway, Q to quit".
FolderClaim ClaimWorkFolder(platform::Console& console, FolderLock& lock);

// The words of the question (rows from the top of an 80-column screen).
std::string FolderTakenText(long holder);

}  // namespace travo::session
