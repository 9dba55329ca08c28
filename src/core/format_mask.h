// Fixed-mask number formatting for screens, reports and files.
//
// A mask holds one numeric field with literal text around it:
//   "#"    a digit position, blank when the digit is not needed;
//   "0"    a digit position always shown (leading zero);
//   "*x"   two digit positions filled with the character x when not needed
//          ("* * * " is a six-character right-aligned integer);
//   "."    the decimal point; the "#" or "0" after it are the decimals, each
//          always shown;
//   "^^^^" after the field: an exponent "E+dd", the mantissa keeping one
//          leading position for the sign;
//   "\x"   outside the field: the literal character x.
// A value below 1 in magnitude shows a leading "0" when the field has an
// integer position ("##.##" gives " 0.50"). The sign takes a digit position;
// a value that rounds to zero has no sign. A value too wide for the field is
// written whole with a leading "%", so a number is never shown wrong.
#pragma once
#include <string>
#include <string_view>

namespace travo {

std::string FormatMask(std::string_view mask, double value);

}  // namespace travo
