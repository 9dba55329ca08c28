// Replacing a file without ever losing the old one.
//
// The new content goes to a temporary created next to the target (same
// directory, so the final rename stays on one file system) with
// O_CREAT | O_EXCL | O_NOFOLLOW: the temporary is always a new file of this
// program, never an existing file or whatever a symbolic link planted at its
// name points to. Commit renames it over the target, which itself is
// replaced as a name (a link there is replaced, not followed). Until then the
// target is untouched; a failed write or a killed program leaves at most the
// temporary.
//
// A temporary's name carries its writer's process id and a counter
// ("FINAL.SLF.4711.3.tmp"), so two programs replacing the same file in one
// folder never share one. A temporary is stale only when the process its name
// gives is gone: a replacement in a folder removes those (the folder is read
// through at most every 2 seconds), never a live writer's, and the plain
// "NAME.tmp" an older version left for its own target. The new file
// takes the permission bits of the file it replaces (a FINAL.SLF made 0600
// stays 0600); a new name gets 0644 less the umask.
//
// This guards against a stopped program and a full disk, not against a power
// cut (the data are not forced to the disk before the rename).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace travo {

// Classic run-time error number of a full disk (the others are in errors.h).
constexpr int kErrDiskFull = 61;

// The name the next temporary of target made by this process would try:
// target + "." + pid + "." + counter + ".tmp".
std::string TemporaryName(const std::string& target);

// How the target's own name is treated.
enum class LinkAtTarget {
  kReplace,  // a symbolic link there is replaced by the new file (never followed)
  kRefuse,   // a symbolic link there is left alone and the write fails (ELOOP)
};

class FileReplacement {
 public:
  FileReplacement() = default;
  // Creates the temporary at once; ok() tells whether that worked.
  explicit FileReplacement(const std::string& target, LinkAtTarget link = LinkAtTarget::kReplace);
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&& other) noexcept;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Abandons an uncommitted replacement.
  ~FileReplacement();

  bool ok() const { return error_ == 0 && !temporary_.empty(); }
  // errno of the first failure (0 none).
  int error() const { return error_; }
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }

  // Appends to the temporary; false (and error() set) when not all was written.
  bool Write(std::string_view data);
  // Closes the descriptor and keeps the temporary (many files at once stay
  // inside the descriptor limit); Write reopens it for appending.
  bool Suspend();
  // Closes the temporary and renames it over the target. On failure the
  // temporary is removed and the target stays as it was.
  bool Commit();
  // Removes the temporary; the target stays as it was.
  void Abandon();

 private:
  bool Fail(int e);
  std::string target_, temporary_;
  int fd_ = -1;
  int error_ = 0;
  bool done_ = false;
};

// The whole replacement in one call. False (with *error the errno) when it
// could not be done; the old file then stays as it was.
bool ReplaceFile(const std::string& target, std::string_view content, int* error = nullptr);

// Several files replaced together: every content is written to its own
// temporary first, and only when all of them are whole are they renamed over
// their targets. A failure leaves every target as it was.
class ReplacementSet {
 public:
  explicit ReplacementSet(LinkAtTarget link = LinkAtTarget::kReplace) : link_(link) {}
  // Writes content to a new temporary of target (suspended until Commit).
  // False on the first failure; later Adds then do nothing.
  bool Add(const std::string& target, std::string_view content);
  // Renames every temporary over its target; false (nothing renamed when the
  // writing failed) with failedTarget() and error() set.
  bool Commit();
  int error() const { return error_; }
  const std::string& failedTarget() const { return failed_; }

 private:
  LinkAtTarget link_;
  std::vector<FileReplacement> files_;
  int error_ = 0;
  std::string failed_;
};

// Appends data to path, creating it (0644 less the umask) when it is missing.
// A symbolic link at path is refused (ELOOP), as is anything but a regular
// file. False with *error the errno when not all was written.
bool AppendToFile(const std::string& path, std::string_view data, int* error = nullptr);
// Creates path with data; refused (EEXIST) when anything, a link included,
// is already there. A file that could not be written whole is removed.
bool CreateNewFile(const std::string& path, std::string_view data, int* error = nullptr);

// Run-time error number for an errno of a failed write: kErrDiskFull for a
// full disk, a quota or the file-size limit; 70 (permission denied) for
// permissions, read-only file systems, a missing directory and a temporary
// name that stays taken; 57 (device I/O error) otherwise.
int WriteErrorNumber(int error);
// Words for the screen: "disk full", "quota full", "size limit" (the
// file-size limit), "permission denied", "read-only disk", "a link (not
// followed)", "not a plain file", otherwise strerror's text.
std::string DescribeWriteError(int error);

// Tests only: after `bytes` more bytes have gone through FileReplacement
// writes, every further write fails with `error` (0 turns this off).
void InjectWriteFailureForTesting(int error, long long bytes);
// Tests only: no temporary can be made for a target of this file name (any
// folder); its replacement fails with `error`. "" turns this off.
void RefuseTemporaryForTesting(const std::string& fileName, int error);

}  // namespace travo
