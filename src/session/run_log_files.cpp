/*
 * Builds callbacks that turn a log kind into a path under the working folder and write one
 * newline-terminated line there, replacing the file on start and adding to it afterwards.
 */
#include "session/run_log_files.h"

#include "core/safe_write.h"
#include "core/text.h"

namespace travo::session {

const char* RunLogFileName(engine::RunLog log, bool header) {
  switch (log) {
    case engine::RunLog::kEnergyMomentum: return "ENERMOM.LOG";
    case engine::RunLog::kCollisions: return "COLLIS.LOG";
    case engine::RunLog::kEjections: return header ? "EJECTED.LOG" : "EJECTED.DAT";
  }
  return "";
}

engine::RunLogs RunLogFiles(const std::string& workDir) {
  engine::RunLogs logs;
  // workDir is captured by value, so the sink may outlive the caller's string.
  logs.start = [workDir](engine::RunLog log, const std::string& header) {
    ReplaceFile(JoinPath(workDir, RunLogFileName(log, true)), header + "\n");
  };
  logs.append = [workDir](engine::RunLog log, const std::string& record) {
    AppendToFile(JoinPath(workDir, RunLogFileName(log, false)), record + "\n");
  };
  return logs;
}

}  // namespace travo::session
