// The claim of one session on the folder it writes in.
//
// A session holds an advisory lock (flock) on the file ".travo.lock" in its
// working folder for as long as it runs. The kernel releases the lock when
// the process ends, however it ends (a kill, a crash), so a lock is never
// stale. The file holds the holder's process id for the message of the
// session that finds the folder taken; the holder removes it when it ends
// normally. Creating it never follows a symbolic link.
#pragma once
#include <string>

namespace travo {

inline constexpr const char* kFolderLockFile = ".travo.lock";

class FolderLock {
 public:
  enum class State {
    kHeld,         // this process holds the folder
    kTaken,        // another process holds it (holder() tells which)
    kUnavailable,  // no lock can be made here (read-only folder...): error() tells why
  };
  FolderLock() = default;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() { Release(); }

  // Tries once, without waiting. dir "" = the current directory.
  State TryAcquire(const std::string& dir = "");
  State state() const { return state_; }
  long holder() const { return holder_; }  // 0 when unknown
  int error() const { return error_; }
  // Removes the file and lets the lock go (only when held).
  void Release();

 private:
  std::string path_;
  int fd_ = -1;
  State state_ = State::kUnavailable;
  long holder_ = 0;
  int error_ = 0;
};

}  // namespace travo
