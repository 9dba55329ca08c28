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

#include <algorithm>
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

// Links at the plain "NAME.tmp" of older versions and at the very name this
// process would try next: neither leads a write elsewhere. The older name is
// removed as stale; the other is passed over and stays (its "writer", this
// process, is alive).
TEST_F(SafeWrite, ALinkAtTheTemporaryNameLeadsNoWriterElsewhere) {
  for (const Writer& w : Writers()) {
    scratch::WriteWholeFile(Victim(), "the victim's own text\n");
    std::vector<std::string> planted;
    for (const std::string& t : w.targets) {
      fs::remove(dir.path / t);
      fs::create_symlink(Victim(), dir.path / (t + ".tmp"));
      const std::string next = TemporaryName((dir.path / t).string());
      fs::create_symlink(Victim(), next);
      planted.push_back(fs::path(next).filename().string());
    }
    ASSERT_TRUE(w.write(dir.str())) << w.what;
    EXPECT_EQ(scratch::ReadWholeFile(Victim()), "the victim's own text\n") << w.what;
    for (const std::string& t : w.targets) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path / t))) << w.what << " " << t;
      EXPECT_GT(fs::file_size(dir.path / t), 0u) << w.what << " " << t;
    }
    std::vector<std::string> left = Temporaries(dir.path);
    std::sort(left.begin(), left.end());
    std::sort(planted.begin(), planted.end());
    EXPECT_EQ(left, planted) << w.what;
    for (const std::string& p : planted) fs::remove(dir.path / p);
  }
}

// Every writer keeps the permission bits of the file it replaces.
TEST_F(SafeWrite, AReplacedFileKeepsItsMode) {
  for (const Writer& w : Writers()) {
    for (const std::string& t : w.targets) {
      scratch::WriteWholeFile(dir.path / t, "old\n");
      ::chmod((dir.path / t).c_str(), 0600);
    }
    ASSERT_TRUE(w.write(dir.str())) << w.what;
    for (const std::string& t : w.targets) {
      struct stat st{};
      ASSERT_EQ(::stat((dir.path / t).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << w.what << " " << t;
      EXPECT_NE(scratch::ReadWholeFile(dir.path / t), "old\n") << w.what << " " << t;
    }
  }
}

// A temporary is stale only when its writer is gone: a dead process's is
// removed by the next replacement, a live one's is left alone.
TEST_F(SafeWrite, OnlyTheTemporariesOfWritersThatAreGoneAreRemoved) {
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const pid_t live = ::fork();
  ASSERT_GE(live, 0);
  if (live == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string target = (dir.path / "PLAIN.TXT").string();
  const std::string deadTemp = target + "." + std::to_string(dead) + ".0.tmp";
  const std::string liveTemp = target + "." + std::to_string(live) + ".0.tmp";
  const std::string otherFile = (dir.path / "PLAIN.TXT.notes.tmp").string();  // not a temporary's name
  for (const std::string& p : {deadTemp, liveTemp, otherFile}) scratch::WriteWholeFile(p, "half a li");
  const bool ok = ReplaceFile(target, "new\n");
  ::kill(live, SIGKILL);
  ::waitpid(live, nullptr, 0);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(fs::exists(deadTemp));
  EXPECT_TRUE(fs::exists(liveTemp));
  EXPECT_TRUE(fs::exists(otherFile));
  // Now that its writer is gone, the next session's write removes it too.
  const pid_t next = ::fork();
  ASSERT_GE(next, 0);
  if (next == 0) ::_exit(ReplaceFile(target, "newer\n") ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(next, &status, 0), next);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(fs::exists(liveTemp));
}

// Two processes replacing the same file in one folder at once: every
// replacement succeeds and the file is always one writer's whole text.
TEST_F(SafeWrite, TwoWritersOfOneFileNeverTakeEachOthersTemporary) {
  const std::string target = (dir.path / "FINAL.SLF").string();
  const std::string a(20000, 'a'), b(30000, 'b');
  std::vector<pid_t> children;
  for (const std::string* text : {&a, &b}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int i = 0; i < 300; ++i) failures += ReplaceFile(target, *text) ? 0 : 1;
      ::_exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  int wrong = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string now = scratch::ReadWholeFile(target);
    if (!now.empty() && now != a && now != b) ++wrong;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a replacement failed";
  }
  EXPECT_EQ(wrong, 0);
  const std::string last = scratch::ReadWholeFile(target);
  EXPECT_TRUE(last == a || last == b);
  EXPECT_TRUE(Temporaries(dir.path).empty());
}

// Appending (reports, logs) and first-use files never go through a link.
TEST_F(SafeWrite, AppendsAndNewFilesRefuseALinkAtTheName) {
  scratch::WriteWholeFile(Victim(), "the victim's own text\n");
  const fs::path log = dir.path / "COLLIS.LOG";
  fs::create_symlink(Victim(), log);
  int error = 0;
  EXPECT_FALSE(AppendToFile(log.string(), "a line\n", &error));
  EXPECT_EQ(error, ELOOP);
  EXPECT_EQ(DescribeWriteError(error), "a link (not followed)");
  EXPECT_FALSE(CreateNewFile(log.string(), "a filter\n", &error));
  EXPECT_EQ(error, EEXIST);
  EXPECT_EQ(scratch::ReadWholeFile(Victim()), "the victim's own text\n");
  // A FIFO at the name fails at once rather than waiting for a reader.
  const fs::path fifo = dir.path / "ENERMOM.LOG";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_FALSE(AppendToFile(fifo.string(), "a line\n", &error));
  EXPECT_EQ(DescribeWriteError(error), "not a plain file");
  // A plain file is appended to; a missing one is made.
  EXPECT_TRUE(AppendToFile((dir.path / "NEW.LOG").string(), "one\n"));
  EXPECT_TRUE(AppendToFile((dir.path / "NEW.LOG").string(), "two\n"));
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "NEW.LOG"), "one\ntwo\n");
}

// A set is replaced together: a failure in any file keeps every old one.
TEST_F(SafeWrite, ASetIsReplacedWholeOrNotAtAll) {
  for (const char* n : {"A.DAT", "B.DAT", "C.DAT"}) scratch::WriteWholeFile(dir.path / n, "old\n");
  InjectWriteFailureForTesting(ENOSPC, 6);  // the second file fills the disk
  ReplacementSet set;
  set.Add((dir.path / "A.DAT").string(), "new A\n");
  set.Add((dir.path / "B.DAT").string(), "new B\n");
  set.Add((dir.path / "C.DAT").string(), "new C\n");
  EXPECT_FALSE(set.Commit());
  InjectWriteFailureForTesting(0, 0);
  EXPECT_EQ(set.error(), ENOSPC);
  EXPECT_EQ(set.failedTarget(), (dir.path / "B.DAT").string());
  for (const char* n : {"A.DAT", "B.DAT", "C.DAT"}) EXPECT_EQ(scratch::ReadWholeFile(dir.path / n), "old\n") << n;
  EXPECT_TRUE(Temporaries(dir.path).empty());

  ReplacementSet refusing(LinkAtTarget::kRefuse);
  scratch::WriteWholeFile(Victim(), "the victim's own text\n");
  fs::create_symlink(Victim(), dir.path / "D.DAT");
  refusing.Add((dir.path / "A.DAT").string(), "new A\n");
  refusing.Add((dir.path / "D.DAT").string(), "new D\n");
  EXPECT_FALSE(refusing.Commit());
  EXPECT_EQ(refusing.error(), ELOOP);
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "A.DAT"), "old\n");
  EXPECT_TRUE(fs::is_symlink(dir.path / "D.DAT"));
  EXPECT_EQ(scratch::ReadWholeFile(Victim()), "the victim's own text\n");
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

TEST_F(SafeWrite, AStaleTemporaryOfAnOlderVersionIsRemoved) {
  scratch::WriteWholeFile(dir.path / "PLAIN.TXT", "old\n");
  scratch::WriteWholeFile(dir.path / "PLAIN.TXT.tmp", "half a line of a killed ru");
  ::chmod((dir.path / "PLAIN.TXT.tmp").c_str(), 0400);
  ASSERT_TRUE(ReplaceFile((dir.path / "PLAIN.TXT").string(), "new\n"));
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "PLAIN.TXT"), "new\n");
  EXPECT_TRUE(Temporaries(dir.path).empty());
}

TEST_F(SafeWrite, NewFilesGetTheUmasksShareOf0644) {
  for (mode_t mask : {022, 027, 077}) {
    fs::remove(dir.path / "M.TXT");  // a file replaced keeps its own mode
    const mode_t old = ::umask(mask);
    ASSERT_TRUE(ReplaceFile((dir.path / "M.TXT").string(), "x"));
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat((dir.path / "M.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask) << std::oct << mask;
  }
}

// A name that is taken (a directory there, or another writer's temporary)
// is passed over for the next one; what is there stays.
TEST_F(SafeWrite, ATakenTemporaryNameIsPassedOver) {
  scratch::WriteWholeFile(dir.path / "PLAIN.TXT", "old\n");
  const std::string taken = TemporaryName((dir.path / "PLAIN.TXT").string());
  fs::create_directory(taken);
  int error = 0;
  EXPECT_TRUE(ReplaceFile((dir.path / "PLAIN.TXT").string(), "new\n", &error));
  EXPECT_EQ(scratch::ReadWholeFile(dir.path / "PLAIN.TXT"), "new\n");
  EXPECT_TRUE(fs::is_directory(taken));
}

// No temporary can be made (the folder is gone): the error says why.
TEST_F(SafeWrite, ATemporaryThatCannotBeMadeSaysWhy) {
  int error = 0;
  EXPECT_FALSE(ReplaceFile((dir.path / "NO" / "PLAIN.TXT").string(), "new\n", &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(WriteErrorNumber(error), 70);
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
