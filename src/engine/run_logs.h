// The engine's logs: the energy/momentum record at every autosave and the
// collision trap's records. The engine hands each log its lines and knows
// neither file names nor folders; the owner gives the sink when it binds the
// engine and decides where the lines land (the session: files in its working
// folder). An empty function takes nothing, so an engine in a test, a
// benchmark or the data builder writes no file.
#pragma once
#include <functional>
#include <string>

namespace travo::engine {

enum class RunLog {
  kEnergyMomentum,  // barycentre, energy and angular momentum of the major bodies
  kCollisions,      // bodies the trap found touching another one
  kEjections,       // bodies the trap found unbound from the Sun
};

// Lines are handed over without their newline. A line the sink cannot store
// is its own affair: the run goes on.
struct RunLogs {
  // Starts `log` afresh with its header line (what it held before is dropped).
  std::function<void(RunLog log, const std::string& header)> start;
  // Appends one record to `log`.
  std::function<void(RunLog log, const std::string& record)> append;

  void Start(RunLog log, const std::string& header) const {
    if (start) start(log, header);
  }
  void Append(RunLog log, const std::string& record) const {
    if (append) append(log, record);
  }
};

}  // namespace travo::engine
