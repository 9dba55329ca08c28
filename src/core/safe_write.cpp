#include "core/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace travo {

namespace {

std::atomic<int> injectedError{0};
std::atomic<long long> bytesBeforeFailure{0};

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t kMode = 0644;  // the umask takes away what it must
constexpr int kNameTries = 64;  // names tried before a temporary is given up

std::atomic<unsigned> temporaryCounter{0};

// RefuseTemporaryForTesting: set only by tests, before their writers run.
std::string refusedName;
int refusedError = 0;

int OpenExclusive(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), kCreateFlags, kMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::string TemporaryNameWith(const std::string& target, unsigned counter) {
  return target + "." + std::to_string(::getpid()) + "." + std::to_string(counter) + ".tmp";
}

// The folder of a path ("." for a bare name) and its last component.
void SplitPath(const std::string& path, std::string& dir, std::string& base) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    base = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
}

bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 10) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The writer's process id of a temporary ("NAME.PID.N.tmp"), -1 for any
// other name.
long TemporaryWriter(std::string_view name) {
  if (name.size() < 9 || name.substr(name.size() - 4) != ".tmp") return -1;
  const std::string_view rest = name.substr(0, name.size() - 4);
  const size_t counterDot = rest.find_last_of('.');
  if (counterDot == std::string_view::npos || counterDot == 0) return -1;
  const size_t pidDot = rest.find_last_of('.', counterDot - 1);
  if (pidDot == std::string_view::npos || pidDot == 0) return -1;
  const std::string_view pid = rest.substr(pidDot + 1, counterDot - pidDot - 1);
  if (!AllDigits(pid) || !AllDigits(rest.substr(counterDot + 1))) return -1;
  return std::stol(std::string(pid));
}

bool ProcessGone(long pid) {
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A folder is searched for the temporaries of writers that are gone at most
// once every few seconds: a folder of thousands of screen dumps would
// otherwise be read through for every file replaced in it.
constexpr double kRescanSeconds = 2.0;
std::mutex scannedMutex;
std::unordered_map<std::string, std::chrono::steady_clock::time_point> scannedFolders;
pid_t scannedBy = 0;  // a forked child is a writer of its own

bool ScanDue(const std::string& dir) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(scannedMutex);
  if (scannedBy != ::getpid()) {
    scannedFolders.clear();
    scannedBy = ::getpid();
  }
  auto [it, fresh] = scannedFolders.try_emplace(dir, now);
  if (fresh) return true;
  if (std::chrono::duration<double>(now - it->second).count() < kRescanSeconds) return false;
  it->second = now;
  return true;
}

// Removes the plain "NAME.tmp" an older version left for target, and, when
// the folder is due, every temporary ("ANY.PID.N.tmp") whose writer is gone.
// Removing a name never touches what a link there points to.
void RemoveStaleTemporaries(const std::string& target) {
  std::string dir, base;
  SplitPath(target, dir, base);
  const std::string legacy = target + ".tmp";
  struct stat st{};
  if (::lstat(legacy.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(legacy.c_str());
  if (!ScanDue(dir)) return;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const int dfd = ::dirfd(d);
  while (const dirent* e = ::readdir(d)) {
    const long writer = TemporaryWriter(e->d_name);
    if (writer <= 0 || !ProcessGone(writer)) continue;
    if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
      ::unlinkat(dfd, e->d_name, 0);
  }
  ::closedir(d);
}

// Creates a temporary of target; returns its descriptor and name, or -1
// with errno. A name already taken (a live writer's temporary, or anything
// planted there) is passed over for the next one.
int CreateTemporary(const std::string& target, std::string& name) {
  if (!refusedName.empty()) {
    std::string dir, base;
    SplitPath(target, dir, base);
    if (base == refusedName) {
      errno = refusedError;
      return -1;
    }
  }
  RemoveStaleTemporaries(target);
  for (int i = 0; i < kNameTries; ++i) {
    name = TemporaryNameWith(target, temporaryCounter.fetch_add(1));
    const int fd = OpenExclusive(name);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes all of data to fd, honouring an injected failure.
bool WriteAll(int fd, std::string_view data, int& error) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    size_t chunk = left;
    const int inject = injectedError.load();
    if (inject != 0) {
      const long long allowed = bytesBeforeFailure.load();
      if (allowed <= 0) {
        error = inject;
        return false;
      }
      if (static_cast<long long>(chunk) > allowed) chunk = static_cast<size_t>(allowed);
    }
    const ssize_t w = ::write(fd, p, chunk);
    if (w < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    if (w == 0) {
      error = EIO;
      return false;
    }
    if (inject != 0) bytesBeforeFailure.fetch_sub(w);
    p += w;
    left -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

std::string TemporaryName(const std::string& target) {
  return TemporaryNameWith(target, temporaryCounter.load());
}

FileReplacement::FileReplacement(const std::string& target, LinkAtTarget link) : target_(target) {
  struct stat old{};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (exists && S_ISLNK(old.st_mode) && link == LinkAtTarget::kRefuse) {
    error_ = ELOOP;
    done_ = true;
    return;
  }
  std::string name;
  fd_ = CreateTemporary(target, name);
  if (fd_ < 0) {
    error_ = errno != 0 ? errno : EIO;
    done_ = true;
    return;
  }
  temporary_ = name;
  // The replaced file's permission bits, so that a file its user closed
  // (0600) does not open up again with the next save.
  if (exists && S_ISREG(old.st_mode)) ::fchmod(fd_, old.st_mode & 0777);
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
  int e = 0;
  if (!WriteAll(fd_, data, e)) return Fail(e);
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

bool ReplacementSet::Add(const std::string& target, std::string_view content) {
  if (error_ != 0) return false;
  FileReplacement r(target, link_);
  if (!r.Write(content) || !r.Suspend()) {
    error_ = r.error();
    failed_ = target;
    return false;
  }
  files_.push_back(std::move(r));
  return true;
}

bool ReplacementSet::Commit() {
  if (error_ != 0) {
    files_.clear();  // abandoned: every target stays as it was
    return false;
  }
  for (FileReplacement& r : files_) {
    if (!r.Commit()) {
      error_ = r.error();
      failed_ = r.target();
      files_.clear();
      return false;
    }
  }
  files_.clear();
  return true;
}

bool AppendToFile(const std::string& path, std::string_view data, int* error) {
  int e = 0;
  int fd;
  // O_NONBLOCK: a FIFO planted at the name fails at once instead of waiting
  // for a reader.
  do {
    fd = ::open(path.c_str(), kAppendFlags | O_CREAT | O_NONBLOCK, kMode);
  } while (fd < 0 && errno == EINTR);
  bool ok = fd >= 0;
  if (!ok) e = errno;
  struct stat st{};
  if (ok && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ok = false;
    e = ENXIO;
  }
  if (ok) ok = WriteAll(fd, data, e);
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (error != nullptr) *error = ok ? 0 : e;
  return ok;
}

bool CreateNewFile(const std::string& path, std::string_view data, int* error) {
  int e = 0;
  const int fd = OpenExclusive(path);
  bool ok = fd >= 0;
  if (!ok) e = errno;
  if (ok) ok = WriteAll(fd, data, e);
  if (fd >= 0) {
    if (::close(fd) != 0 && ok) {
      ok = false;
      e = errno;
    }
    if (!ok) ::unlink(path.c_str());
  }
  if (error != nullptr) *error = ok ? 0 : e;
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
    case ENXIO:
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
    case ELOOP:
      return "a link (not followed)";
    case ENXIO:
      return "not a plain file";
    default:
      return std::strerror(error);
  }
}

void RefuseTemporaryForTesting(const std::string& fileName, int error) {
  refusedName = fileName;
  refusedError = error;
}

void InjectWriteFailureForTesting(int error, long long bytes) {
  bytesBeforeFailure.store(bytes);
  injectedError.store(error);
}

}  // namespace travo
