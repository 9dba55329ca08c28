#include "session/folder_claim.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/text.h"
#include "platform/system.h"
#include "session/screens.h"

namespace travo::session {

namespace {

constexpr int kPollMilliseconds = 200;

std::string Holder(long pid) {
  return pid > 0 ? "process " + std::to_string(pid) : "another process";
}

std::string CurrentFolder() {
  std::error_code ec;
  const std::string dir = std::filesystem::current_path(ec).string();
  return ec ? std::string(".") : dir;
}

bool IsQuit(const std::string& key) { return key == "Q" || key == "\x1b"; }

}  // namespace

std::string FolderTakenText(long holder) {
  return "Another session (" + Holder(holder) + ") is writing in this folder.";
}

FolderClaim ClaimWorkFolder(platform::Console& console, FolderLock& lock) {
  // Unavailable (a folder this user cannot write in): nothing can be written
  // here anyway, and each write that fails says why.
  if (lock.TryAcquire() != FolderLock::State::kTaken) return FolderClaim::kOwn;
  const std::string folder = CurrentFolder();
  EchoToStderr(console, FolderTakenText(lock.holder()) + " (" + folder + ")");
  console.SetColor(14, 1);
  console.Clear();
  console.PrintAt(8, 3, FolderTakenText(lock.holder()), 12, 1);
  // The folder's name as the file system has it (UTF-8); a long one is clipped.
  console.SetColor(14, 1);
  console.Locate(9, 3);
  console.PrintUtf8(folder);
  console.PrintAt(11, 3, "What this session writes here would replace what it writes.", 14, 1);
  console.PrintAt(13, 3, " Press W to wait until it ends, G to go on here anyway, Q to quit", 14, 1);
  for (;;) {
    const std::string key = Upper(console.WaitKey());
    if (key == "G") return FolderClaim::kShared;
    if (IsQuit(key)) return FolderClaim::kQuit;
    if (key != "W") continue;
    console.PrintAt(15, 3, "Waiting for " + Holder(lock.holder()) + " to end (G goes on, Q quits) ...", 11, 1);
    // Only keys pressed during the wait decide; a key script's next keys
    // stay queued for the session that follows.
    const double since = console.system().MonotonicSeconds();
    for (;;) {
      const FolderLock::State state = lock.TryAcquire();
      if (state != FolderLock::State::kTaken) return FolderClaim::kOwn;
      const std::string k = Upper(console.KeyPressedSince(since));
      if (k == "G") return FolderClaim::kShared;
      if (IsQuit(k)) return FolderClaim::kQuit;
      console.Sleep(kPollMilliseconds);
    }
  }
}

}  // namespace travo::session
