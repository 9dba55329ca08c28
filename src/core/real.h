// Numeric types of the state. Every state quantity is 80-bit x87 extended
// precision (64-bit mantissa); output copies and files use doubles.
#pragma once
#include <cfloat>

namespace travo {

using Real = long double;
static_assert(LDBL_MANT_DIG == 64, "Travo needs the 80-bit x87 long double (64-bit mantissa)");

// Switches that a file keeps, or that follow what a file holds, hold 0 (off)
// or -1 (on); three-state switches hold -1, 0, 1. Other switches are bool.
using Flag = int;
constexpr Flag kOn = -1;
constexpr Flag kOff = 0;

}  // namespace travo
