// The engine's logs as files in the session's working folder: ENERMOM.LOG,
// COLLIS.LOG, and for the ejections the header in EJECTED.LOG with the
// records in EJECTED.DAT. A log is started by replacing its file and
// extended by appending to it, never through a symbolic link planted at its
// name (core/safe_write.h); a line that cannot be written is lost and the
// run goes on.
#pragma once
#include <string>

#include "engine/run_logs.h"

namespace travo::session {

// The file a log's header starts (header = true) or its records go to.
const char* RunLogFileName(engine::RunLog log, bool header);

// The sink writing those files in workDir ("" = the current directory).
engine::RunLogs RunLogFiles(const std::string& workDir);

}  // namespace travo::session
