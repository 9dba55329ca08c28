// An in-memory sink for the engine's logs: every line the engine hands over,
// in order, with the log it went to and whether it started the log.
#pragma once
#include <string>
#include <vector>

#include "engine/run_logs.h"

namespace log_recorder {

using travo::engine::RunLog;
using travo::engine::RunLogs;

struct Entry {
  RunLog log;
  bool header;  // started the log afresh (the log's previous lines dropped)
  std::string line;
  bool operator==(const Entry&) const = default;
};

struct LogRecorder {
  std::vector<Entry> entries;

  // A sink filling `entries`; the recorder must outlive the engine's use of it.
  RunLogs Sink() {
    RunLogs logs;
    logs.start = [this](RunLog log, const std::string& line) { entries.push_back({log, true, line}); };
    logs.append = [this](RunLog log, const std::string& line) { entries.push_back({log, false, line}); };
    return logs;
  }
  // The records appended to `log`, in order.
  std::vector<std::string> Records(RunLog log) const {
    std::vector<std::string> out;
    for (const Entry& e : entries)
      if (e.log == log && !e.header) out.push_back(e.line);
    return out;
  }
};

}  // namespace log_recorder
