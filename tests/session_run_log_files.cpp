// The engine's logs as the session keeps them: files in the session's working
// folder, given as a folder (no change of the current directory), with the
// names and bytes the program has always written, never through a link.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/collisions.h"
#include "engine/whole_set.h"
#include "scratch_files.h"
#include "session/run_log_files.h"

namespace travo::session {
namespace {

namespace fs = std::filesystem;
using engine::RunLog;
using scratch::ReadWholeFile;
using scratch::TempDir;
using scratch::WriteWholeFile;

struct LogCase {
  RunLog log;
  const char* headerFile;
  const char* recordFile;
  const char* header;
};
const LogCase kLogs[] = {
    {RunLog::kEnergyMomentum, "ENERMOM.LOG", "ENERMOM.LOG", engine::kEnergyMomentumHeader},
    {RunLog::kCollisions, "COLLIS.LOG", "COLLIS.LOG", engine::kCollisionLogHeader},
    {RunLog::kEjections, "EJECTED.LOG", "EJECTED.DAT", engine::kEjectionLogHeader},
};

TEST(RunLogFiles, EachLogHasItsFilesInTheGivenFolder) {
  for (const LogCase& c : kLogs) {
    TempDir dir("travo-logs");
    EXPECT_STREQ(RunLogFileName(c.log, true), c.headerFile);
    EXPECT_STREQ(RunLogFileName(c.log, false), c.recordFile);
    const engine::RunLogs logs = RunLogFiles(dir.path.string());
    WriteWholeFile(dir.path / c.headerFile, "an older run\n");
    logs.Start(c.log, c.header);
    logs.Append(c.log, "  first record");
    logs.Append(c.log, "  second record");
    const std::string header = std::string(c.header) + "\n";
    const std::string records = "  first record\n  second record\n";
    if (std::string(c.headerFile) == c.recordFile) {
      EXPECT_EQ(ReadWholeFile(dir.path / c.headerFile), header + records) << c.headerFile;
    } else {
      // Ejections: the header file is started, the records go to their own file.
      EXPECT_EQ(ReadWholeFile(dir.path / c.headerFile), header);
      EXPECT_EQ(ReadWholeFile(dir.path / c.recordFile), records);
    }
    // Nothing else is left in the folder (no temporary, no other log).
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == c.headerFile || name == c.recordFile) << name;
      ++files;
    }
    EXPECT_EQ(files, std::string(c.headerFile) == c.recordFile ? 1 : 2);
  }
}

// A symbolic link planted at a log's name is never followed: starting the log
// replaces the link by the program's own file, appending to it is refused and
// the line is lost (the run goes on). The link's target stays as it was.
TEST(RunLogFiles, ALinkAtALogIsNotFollowed) {
  for (const LogCase& c : kLogs) {
    TempDir dir("travo-logs"), elsewhere("travo-logs-victim");
    const fs::path victim = elsewhere.path / "victim";
    WriteWholeFile(victim, "not the program's file\n");
    const engine::RunLogs logs = RunLogFiles(dir.str());
    fs::create_symlink(victim, dir.path / c.recordFile);
    logs.Append(c.log, "record");
    EXPECT_TRUE(fs::is_symlink(dir.path / c.recordFile)) << c.recordFile;
    fs::remove(dir.path / c.recordFile);
    fs::create_symlink(victim, dir.path / c.headerFile);
    logs.Start(c.log, c.header);
    EXPECT_FALSE(fs::is_symlink(dir.path / c.headerFile)) << c.headerFile;
    EXPECT_EQ(ReadWholeFile(dir.path / c.headerFile), std::string(c.header) + "\n");
    EXPECT_EQ(ReadWholeFile(victim), "not the program's file\n") << c.headerFile;
  }
}

// A log that cannot be written (a directory at its name) costs its lines,
// nothing else.
TEST(RunLogFiles, AnUnwritableLogLosesItsLinesQuietly) {
  TempDir dir("travo-logs");
  fs::create_directories(dir.path / "COLLIS.LOG");
  const engine::RunLogs logs = RunLogFiles(dir.str());
  EXPECT_NO_THROW(logs.Start(RunLog::kCollisions, engine::kCollisionLogHeader));
  EXPECT_NO_THROW(logs.Append(RunLog::kCollisions, "record"));
  EXPECT_TRUE(fs::is_directory(dir.path / "COLLIS.LOG"));
  logs.Append(RunLog::kEjections, "record");
  EXPECT_EQ(ReadWholeFile(dir.path / "EJECTED.DAT"), "record\n");
}

}  // namespace
}  // namespace travo::session
