// Replacing files: every writer of the saved states, the engine logs and the
// pictures creates its temporary exclusively beside the target and renames
// it over the target. A link planted at the temporary's name (or at the
// target) never leads a write elsewhere; a temporary left by a killed run is
// replaced; a full disk (injected: no file system here can be filled without
// mounting one) and the file-size limit (a real RLIMIT_FSIZE in a child)
// leave the old file as it was and say what happened.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/errors.h"
#include "core/safe_write.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "platform/canvas.h"
#include "platform/system.h"
#include "scratch_files.h"
#include "timescale/delta_t.h"

namespace fs = std::filesystem;
using namespace travo;

namespace {

// A small full state of three bodies, enough for the FINAL files and the autosave.
struct SmallState {
  SessionState s;
  BodySet b;
  std::vector<int> colours;
  files::StateCopies copies;
  SmallState() {
    s.dataSetKind = 3;
    s.bodyCapacity = 20;
    s.stepSize = 1;
    s.nominalStep = 1;
    s.direction = 1;
    b.Allocate(20);
    // The count leaves out entry 0, the Sun: entries 0 to 2 are filled, so the loops below run to
    // i <= 2 and the copies are sized 3.
    b.bodyCount = 2;
    b.majorCount = s.majorCount = 2;
    b.earthIndex = s.earthIndex = 2;
    // Index 20 lies above bodyCount, so none of the three filled entries is marked as the Moon.
    b.moonIndex = s.moonIndex = 20;
    const char* names[] = {"SUN", "MARS", "EARTH"};
    for (int i = 0; i <= 2; ++i) {
      b.name[i] = names[i];
      // Positions and speeds scale with i, so the Sun rests at the origin and the other two differ
      // from each other; their masses come out as 0.6 and 1.2.
      b.mass[i] = i == 0 ? 1989100.0L : 0.6L * i;
      b.x[i] = 100.0L * i, b.y[i] = -40.0L * i, b.z[i] = 3.0L * i;
      b.vx[i] = 0.01L * i, b.vy[i] = 0.02L * i, b.vz[i] = 0;
    }
    copies.Resize(3);
    for (int i = 0; i <= 2; ++i) {
      copies.x[i] = static_cast<double>(b.x[i]), copies.y[i] = static_cast<double>(b.y[i]);
      copies.z[i] = static_cast<double>(b.z[i]), copies.vx[i] = 20.0 * i;
    }
  }
  // The context holds pointers to this object's state and bodies, so the SmallState has to outlive
  // every use of the result. The directory is passed on as given.
  files::WriteContext Context(const std::string& dir) const {
    files::WriteContext w;
    w.state = &s;
    w.bodies = &b;
    w.directory = dir;
    return w;
  }
};

// One file-replacing routine behind a common call, so that a test can run the same scenario over
// the whole list. Failure may show as a false result or as a thrown RunError; a caller that
// provokes one has to handle both.
struct Writer {
  const char* what;
  std::vector<std::string> targets;  // names in the directory the writer replaces
  std::function<bool(const std::string& dir)> write;
};

std::vector<Writer> Writers() {
  // Static because the lambdas use it without capturing it and run after this function has
  // returned; the pointers in their WriteContext stay valid too. The directory string must end in
  // a separator, since names are appended to it directly.
  static SmallState st;
  return {
      {"ReplaceFile", {"PLAIN.TXT"},
       [](const std::string& d) { return ReplaceFile(d + "PLAIN.TXT", "new\n"); }},
      {"engine log (platform::ReplaceFileContent)", {"ENERMOM.LOG"},
       [](const std::string& d) { return platform::ReplaceFileContent(d + "ENERMOM.LOG", "hdr\n"); }},
      {"element converter's output (WriteFileAtomically)", {"DAT.TMP"},
       [](const std::string& d) {
         // The call gives no result to pass on, so a failure can reach the test only as an
         // exception; returning true means merely that nothing was thrown.
         files::WriteFileAtomically(d + "DAT.TMP", "2451545\n");
         return true;
       }},
      {"FINAL files", {"FINAL.SLF", "FINAL.ELE"},
       [](const std::string& d) {
         return files::WriteFinalFiles(st.Context(d), 2, 100, 1, st.copies).ok;
       }},
      {"autosave pair", {"FINSTAT.SLF", "FINSTAT.BIN"},
       [](const std::string& d) {
         files::Autosave a;
         return files::WriteAutosave(st.Context(d), a, 100).ok;
       }},
      {"picture (BMP)", {"PIC.BMP"},
       [](const std::string& d) { return platform::Canvas(8, 6).SaveBmp(d + "PIC.BMP"); }},
      {"picture (PNG)", {"PIC.PNG"},
       [](const std::string& d) { return platform::Canvas(8, 6).SavePng(d + "PIC.PNG"); }},
      {"custom Delta-T coefficients", {"DELTAT.COF"},
       [](const std::string& d) {
         timescale::DeltaTSettings dt;
         dt.a = 69.36, dt.b = 0.5, dt.c = 0.01;
         // Turning the exception into false means the disk-full test checks this writer by its
         // result and its files, not by the error number and text in its own handler.
         try {
           timescale::WriteDeltaTCoefficients(d + "DELTAT.COF", dt);
         } catch (const RunError&) {
           return false;
         }
         return true;
       }},
  };
}

class SafeWrite : public ::testing::Test {
 protected:
  // A failing ASSERT leaves the test body at once, possibly with an injected failure still armed.
  // Clearing it here keeps it from reaching the next test.
  void TearDown() override { InjectWriteFailureForTesting(0, 0); }
  scratch::TempDir dir{"travo-sw"};
  scratch::TempDir elsewhere{"travo-sw-victim"};
  fs::path Victim() const { return elsewhere.path / "victim.txt"; }
};

// The match is case-sensitive, so the target DAT.TMP is not counted as a leftover, while a name
// such as PLAIN.TXT.tmp is.
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> t;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos)
      t.push_back(e.path().filename().string());
  return t;
}

TEST_F(SafeWrite, ALinkAtTheTemporaryNameLeadsNoWriterElsewhere) {
  for (const Writer& w : Writers()) {
    // Written afresh for each writer, so that damage done by one is not reported against the next.
    scratch::WriteWholeFile(Victim(), "the victim's own text\n");
    for (const std::string& t : w.targets) {
      fs::remove(dir.path / t);
      // The link sits exactly where the writer wants its temporary. Opening that name without
      // exclusive creation would follow the link and overwrite the victim.
      fs::create_symlink(Victim(), dir.path / (t + ".tmp"));
    }
    ASSERT_TRUE(w.write(dir.str())) << w.what;
    EXPECT_EQ(scratch::ReadWholeFile(Victim()), "the victim's own text\n") << w.what;
    for (const std::string& t : w.targets) {
      // symlink_status looks at the entry itself. Following it would let a link to the victim pass
      // as a regular file, which is what renaming the planted link over the target would leave.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / t))) << w.what << " " << t;
      EXPECT_GT(fs::file_size(dir.path / t), 0u) << w.what << " " << t;
    }
    EXPECT_TRUE(Temporaries(dir.path).empty()) << w.what;
  }
}

TEST_F(SafeWrite, ALinkAtTheTargetIsReplacedNotFollowed) {
  scratch::WriteWholeFile(Victim(), "the victim's own text\n");
  fs::create_symlink(Victim(), dir.path / "FINAL.SLF");
  SmallState st;
  ASSERT_TRUE(files::WriteFinalFiles(st.Context(dir.str()), 2, 100, 1, st.copies).ok);
  EXPECT_EQ(scratch::ReadWholeFile(Victim()), "the victim's own text\n");
  // A rename replaces the directory entry, not what it points to, so the link gives way to a real
  // file and the victim keeps its text.
  EXPECT_FALSE(fs::is_symlink(dir.path / "FINAL.SLF"));
  EXPECT_NE(scratch::ReadWholeFile(dir.path / "FINAL.SLF").find("MARS"), std::string::npos);
}

TEST_F(SafeWrite, AStaleTemporaryOfAKilledRunIsReplaced) {
  scratch::WriteWholeFile(dir.path / "PLAIN.TXT", "old\n");
  scratch::WriteWholeFile(dir.path / "PLAIN.TXT.tmp", "half a line of a killed ru");
  ::chmod((dir.path / "PLAIN.TXT.tmp").c_str(), 0400);
  // Mode 0400 stops an ordinary user from reopening the leftover for writing. Removing it needs
  // write permission on the directory only, so the replacement can still succeed by deleting and
  // creating anew.
  ASSERT_TRUE(ReplaceFile((dir.path / "PLAIN.TXT").string(), "new\n"));
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "PLAIN.TXT"), "new\n");
  EXPECT_TRUE(Temporaries(dir.path).empty());
}

TEST_F(SafeWrite, NewFilesGetTheUmasksShareOf0644) {
  // The expected modes are 0644, 0640 and 0600. From the second pass on M.TXT already exists, so
  // the check also shows that the mode comes from the new file, not from the one replaced.
  for (mode_t mask : {022, 027, 077}) {
    const mode_t old = ::umask(mask);
    ASSERT_TRUE(ReplaceFile((dir.path / "M.TXT").string(), "x"));
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat((dir.path / "M.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << std::oct << mask;
  }
}

// A name that stays taken (a directory there) is refused, not worked around:
// the old file stays and the error says why.
TEST_F(SafeWrite, ATemporaryNameThatCannotBeFreedLeavesTheOldFile) {
  scratch::WriteWholeFile(dir.path / "PLAIN.TXT", "old\n");
  fs::create_directory(dir.path / "PLAIN.TXT.tmp");
  int error = 0;
  EXPECT_FALSE(ReplaceFile((dir.path / "PLAIN.TXT").string(), "new\n", &error));
  // A directory cannot be unlinked like a file, so the name stays occupied and exclusive creation
  // reports EEXIST.
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(WriteErrorNumber(error), 70);
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "PLAIN.TXT"), "old\n");
}

TEST_F(SafeWrite, AFullDiskLeavesEveryOldFileAndSaysTheDiskIsFull) {
  for (const Writer& w : Writers()) {
    // Each old text carries its own file name, so an exchanged or rewritten member of a pair shows
    // up in the comparison below.
    for (const std::string& t : w.targets) scratch::WriteWholeFile(dir.path / t, "old " + t + "\n");
    // The disk fills after 2 more bytes.
    InjectWriteFailureForTesting(ENOSPC, 2);
    bool ok = true;
    // Writers that throw and writers that return false are brought to the same ok flag; those that
    // throw must also carry the disk-full number and text.
    try {
      ok = w.write(dir.str());
    } catch (const RunError& e) {
      ok = false;
      EXPECT_EQ(e.number(), kErrDiskFull) << w.what;
      EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
    }
    // Disarmed before the checks and the next pass, so that only the writer under test meets the
    // failure.
    InjectWriteFailureForTesting(0, 0);
    EXPECT_FALSE(ok) << w.what;
    for (const std::string& t : w.targets)
      EXPECT_EQ(scratch::ReadWholeFile(dir.path / t), "old " + t + "\n") << w.what << " " << t;
    EXPECT_TRUE(Temporaries(dir.path).empty()) << w.what;
  }
  EXPECT_EQ(DescribeWriteError(ENOSPC), "disk full");
  EXPECT_EQ(WriteErrorNumber(ENOSPC), kErrDiskFull);

  SmallState st;
  // With no bytes left even the first write fails. WriteFinalFiles reports this in its result, so
  // the message can be compared directly.
  InjectWriteFailureForTesting(ENOSPC, 0);
  const files::WriteFileResult r = files::WriteFinalFiles(st.Context(dir.str()), 2, 100, 1, st.copies);
  InjectWriteFailureForTesting(0, 0);
  EXPECT_EQ(r.message, "Error is in WriteFile 61");
}

// The real limit: a child process with RLIMIT_FSIZE of 4 KB writes 10 KB.
TEST_F(SafeWrite, TheFileSizeLimitLeavesTheOldFile) {
  const fs::path target = dir.path / "BIG.TXT";
  scratch::WriteWholeFile(target, "old\n");
  // The limit applies to a whole process and a lowered hard limit cannot normally be raised again,
  // so it is set in a child and the test process stays unrestricted.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit, which runs no destructors; otherwise it would delete the
  // scratch directories the parent still has to inspect.
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);  // EFBIG instead of the signal
    rlimit lim{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    int error = 0;
    // 10000 bytes exceed the 4096 allowed, so the file can take only the first part before a
    // further write fails with EFBIG.
    const bool ok = ReplaceFile(target.string(), std::string(10000, 'x'), &error);
    ::_exit(ok ? 0 : (error == EFBIG ? 42 : 43));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 42 stands for a refusal with EFBIG; 0 would mean the write succeeded and 43 that it failed for
  // another reason.
  EXPECT_EQ(WEXITSTATUS(status), 42);
  EXPECT_EQ(scratch::ReadWholeFile(target), "old\n");
  EXPECT_TRUE(Temporaries(dir.path).empty());
  EXPECT_EQ(WriteErrorNumber(EFBIG), kErrDiskFull);
  EXPECT_EQ(DescribeWriteError(EFBIG), "size limit");
}

// Many files at once: a suspended temporary is reopened by its name for
// appending, and a link put there meanwhile is refused, not followed.
TEST_F(SafeWrite, ASuspendedTemporaryIsReopenedWithoutFollowingALink) {
  const std::string target = (dir.path / "A.OUT").string();
  FileReplacement r(target);
  ASSERT_TRUE(r.ok());
  // Each Write after a Suspend has to continue at the end of the temporary; truncating on
  // reopening would leave only "two".
  ASSERT_TRUE(r.Write("one\n") && r.Suspend() && r.Write("two\n") && r.Suspend());
  ASSERT_TRUE(r.Commit());
  EXPECT_EQ(scratch::ReadWholeFile(target), "one\ntwo\n");

  scratch::WriteWholeFile(Victim(), "the victim's own text\n");
  FileReplacement s(target);
  ASSERT_TRUE(s.Write("three\n") && s.Suspend());
  // While suspended the object finds its temporary by name alone, so the entry can be exchanged
  // between the two writes.
  fs::remove(s.temporary());
  fs::create_symlink(Victim(), s.temporary());
  EXPECT_FALSE(s.Write("four\n"));
  // The failed write must also block the commit, since a rename now would put the link itself in
  // the target's place.
  EXPECT_FALSE(s.Commit());
  EXPECT_EQ(scratch::ReadWholeFile(Victim()), "the victim's own text\n");
  EXPECT_EQ(scratch::ReadWholeFile(target), "one\ntwo\n");
}

TEST_F(SafeWrite, AnAbandonedReplacementLeavesTheOldFile) {
  const std::string target = (dir.path / "A.OUT").string();
  scratch::WriteWholeFile(target, "old\n");
  {
    FileReplacement r(target);
    ASSERT_TRUE(r.Write("a record\n"));
    // Shows that a temporary really existed, so the empty list at the end proves that the
    // destructor removed it.
    EXPECT_TRUE(fs::exists(r.temporary()));
  }  // never committed
  EXPECT_EQ(scratch::ReadWholeFile(target), "old\n");
  EXPECT_TRUE(Temporaries(dir.path).empty());
}

}  // namespace
