#include "core/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace travo {

namespace {

std::atomic<int> injectedError{0};
std::atomic<long long> bytesBeforeFailure{0};

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kMode = 0644;  // the umask takes away what it must

int OpenExclusive(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), kCreateFlags, kMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Creates the temporary of target; returns its descriptor and name, or -1
// with errno.
int CreateTemporary(const std::string& target, std::string& name) {
  name = TemporaryName(target);
  int fd = OpenExclusive(name);
  if (fd >= 0 || errno != EEXIST) return fd;
  // A temporary left by a stopped run, or anything else planted at the name:
  // removing the name never touches what a link there points to.
  struct stat st{};
  if (::lstat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(name.c_str()) == 0) {
    fd = OpenExclusive(name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  // The name stays taken (a directory, or another writer won the race): no
  // replacement now; the caller reports it and the old file stays.
  errno = EEXIST;
  return -1;
}

}  // namespace

std::string TemporaryName(const std::string& target) { return target + ".tmp"; }

FileReplacement::FileReplacement(const std::string& target) : target_(target) {
  std::string name;
  fd_ = CreateTemporary(target, name);
  if (fd_ < 0) {
    error_ = errno != 0 ? errno : EIO;
    done_ = true;
    return;
  }
  temporary_ = name;
}

FileReplacement::FileReplacement(FileReplacement&& o) noexcept
    : target_(std::move(o.target_)), temporary_(std::move(o.temporary_)), fd_(o.fd_),
      error_(o.error_), done_(o.done_) {
  o.fd_ = -1;
  o.done_ = true;
  o.temporary_.clear();
}

FileReplacement& FileReplacement::operator=(FileReplacement&& o) noexcept {
  if (this != &o) {
    Abandon();
    target_ = std::move(o.target_);
    temporary_ = std::move(o.temporary_);
    fd_ = o.fd_;
    error_ = o.error_;
    done_ = o.done_;
    o.fd_ = -1;
    o.done_ = true;
    o.temporary_.clear();
  }
  return *this;
}

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Fail(int e) {
  if (error_ == 0) error_ = e != 0 ? e : EIO;
  return false;
}

bool FileReplacement::Write(std::string_view data) {
  if (done_ || error_ != 0) return false;
  if (fd_ < 0) {
    // Reopened by its name, which this object created and nobody else may
    // have turned into a link meanwhile.
    do {
      fd_ = ::open(temporary_.c_str(), kAppendFlags);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return Fail(errno);
  }
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    size_t chunk = left;
    const int inject = injectedError.load();
    if (inject != 0) {
      const long long allowed = bytesBeforeFailure.load();
      if (allowed <= 0) return Fail(inject);
      if (static_cast<long long>(chunk) > allowed) chunk = static_cast<size_t>(allowed);
    }
    const ssize_t w = ::write(fd_, p, chunk);
    if (w < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (w == 0) return Fail(EIO);
    if (inject != 0) bytesBeforeFailure.fetch_sub(w);
    p += w;
    left -= static_cast<size_t>(w);
  }
  return true;
}

bool FileReplacement::Suspend() {
  if (fd_ >= 0) {
    const int r = ::close(fd_);
    fd_ = -1;
    if (r != 0) return Fail(errno);
  }
  return error_ == 0;
}

bool FileReplacement::Commit() {
  if (done_) return false;
  if (fd_ >= 0) {
    if (::close(fd_) != 0) Fail(errno);
    fd_ = -1;
  }
  if (error_ == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) Fail(errno);
  if (error_ != 0) {
    Abandon();
    return false;
  }
  done_ = true;
  temporary_.clear();
  return true;
}

void FileReplacement::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!done_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  done_ = true;
}

bool ReplaceFile(const std::string& target, std::string_view content, int* error) {
  FileReplacement r(target);
  const bool ok = r.Write(content) && r.Commit();
  if (error != nullptr) *error = ok ? 0 : r.error();
  return ok;
}

int WriteErrorNumber(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ELOOP:
    case EISDIR:
    case EEXIST:
    case ENOENT:
    case ENOTDIR:
      return 70;
    default:
      return 57;
  }
}

std::string DescribeWriteError(int error) {
  // Short: the words go into one-line messages after "ERROR n is in PROC at line L".
  switch (error) {
    case ENOSPC:
      return "disk full";
    case EDQUOT:
      return "quota full";
    case EFBIG:
      return "size limit";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EROFS:
      return "read-only disk";
    default:
      return std::strerror(error);
  }
}

void InjectWriteFailureForTesting(int error, long long bytes) {
  bytesBeforeFailure.store(bytes);
  injectedError.store(error);
}

}  // namespace travo
