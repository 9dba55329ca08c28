// The run timer's tick counter. On Linux a monotonic clock in nanoseconds
// stands in for the processor's time-stamp counter: it never goes backwards,
// does not change with the CPU's frequency and is the same on every core.
// SessionState::clockScale (milliseconds per tick) is measured against the
// wall clock at the title screen.
#pragma once
#include <chrono>

#include "core/real.h"

namespace travo {

inline Real ReadTimestampCounter() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<Real>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

}  // namespace travo
