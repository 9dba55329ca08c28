// Provisional designations of minor planets, in the Minor Planet Center's
// readable form ("2022 OU15", "2040 P-L", "3138 T-1") and packed form
// ("K22O15U", "PLS2040", "T1S3138").
//
// Packed provisional form (7 characters): century letter (I 18, J 19, K 20,
// L 21), two digits of the year, the half-month letter (A..Y without I), the
// cycle count in two characters (00..99, then A0 = 100 .. Z9 = 359, a0 = 360
// .. z9 = 619), and the second letter. Survey designations: "PLS", "T1S",
// "T2S" or "T3S" and four digits. The extended form ("_" and six base-62
// digits, cycles from 620) is kept as it stands: its label is the packed text.
//
// The asteroid library stores a provisional designation as its packed form in
// the 9-character name field, which no name of a numbered asteroid has (their
// unnamed ones carry readable designations, with a blank).
#pragma once
#include <string>

namespace travo::catalog {

// True when text is a packed provisional designation as the library stores it
// (trailing blanks allowed).
bool IsPackedDesignation(const std::string& text);

// The packed form of a designation typed or read in either form ("2022 OU15",
// "2022OU15", "K22O15U", "2040 P-L"; case is ignored for the readable form),
// empty when the text is no provisional designation.
std::string PackDesignation(const std::string& text);

// The readable form of a packed designation ("K22O15U" -> "2022 OU15"); the
// packed text itself when it cannot be unpacked (the extended form).
std::string UnpackDesignation(const std::string& packed);

// The name a provisional body carries in a session: its readable designation
// when that fits the 9-character name field, else the readable form without
// its blank ("2014QA433"), else the packed form.
std::string DesignationLabel(const std::string& packed);

}  // namespace travo::catalog
