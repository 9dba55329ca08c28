// The numeric value of typed text, the way the dialogs and the small text
// files read numbers: leading blanks skipped, an optional sign, digits with an
// optional decimal point and an optional exponent (E or D); reading stops at
// the first character that does not fit. Text that does not start with a
// number has the value 0. A number too large for the type gives +-infinity:
// the callers turn that into an overflow error where it matters.
#pragma once
#include <string>
#include <string_view>

#include "core/real.h"

namespace travo::session {

Real TextValue(std::string_view text);

// A value for a double field: beyond the double range (or not finite) it is an
// overflow, RunError 6 raised with the caller's line.
double ToDouble(Real value, int line);

// Blanks and tabs trimmed at both ends.
std::string TrimBlanks(std::string_view text);
std::string UpperCase(std::string_view text);

}  // namespace travo::session
