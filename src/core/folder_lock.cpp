#include "core/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace travo {

namespace {

long ReadHolder(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  return std::strtol(text, nullptr, 10);
}

}  // namespace

FolderLock::State FolderLock::TryAcquire(const std::string& dir) {
  if (state_ == State::kHeld) return state_;
  path_ = dir.empty() ? kFolderLockFile : (dir.back() == '/' ? dir : dir + "/") + kFolderLockFile;
  holder_ = 0;
  error_ = 0;
  // A holder that ends normally removes the file while it still holds the
  // lock: a lock won on a file no longer at the name is tried again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      error_ = errno;
      return state_ = State::kUnavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      if (e == EWOULDBLOCK) holder_ = ReadHolder(fd);
      ::close(fd);
      if (e == EWOULDBLOCK) return state_ = State::kTaken;
      error_ = e;
      return state_ = State::kUnavailable;
    }
    struct stat opened{}, named{};
    if (::fstat(fd, &opened) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
        opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // the number is only for the other session's message
      }
      fd_ = fd;
      return state_ = State::kHeld;
    }
    ::close(fd);
  }
  error_ = EAGAIN;
  return state_ = State::kUnavailable;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  state_ = State::kUnavailable;
}

}  // namespace travo
