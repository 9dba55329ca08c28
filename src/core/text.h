// Small text helpers shared by every layer: one definition each.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace travo {

// s without leading and trailing white space (blank, tab, CR, LF, FF, VT).
inline std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// s with the ASCII letters a-z in capitals; every other byte (CP437 or UTF-8
// letters included) unchanged.
inline std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// dir/name with one separator; an empty dir or "." gives name alone.
inline std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// s blank-padded on the right to width; a longer s stays whole.
inline std::string PadRight(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// s cut or blank-padded to exactly width bytes (the 9-character name fields).
inline std::string FitWidth(std::string_view s, size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// True when s (white space around it allowed) is one decimal number and
// nothing else: an optional sign, digits with at most one point, and an
// optional exponent, one of the letters given followed by digits ("12",
// "-0.5", "1.5e2"). "abc", "nan", "inf", "0x10", "12 m" and "1e" are not.
inline bool IsDecimalNumber(std::string_view s, std::string_view exponentLetters = "eE") {
  const std::string t = Trim(s);
  size_t i = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  bool digits = false, point = false;
  for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || (t[i] == '.' && !point)); ++i)
    (t[i] == '.' ? point : digits) = true;
  if (!digits) return false;
  if (i < t.size() && exponentLetters.find(t[i]) != std::string_view::npos) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t start = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == start) return false;
  }
  return i == t.size();
}

// One number through a printf format ("%9.3f"); the text is cut at 63 bytes.
inline std::string FormatNumber(const char* format, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// The last two finite numbers among the blank-separated words of a line
// (a label before them may hold anything, digits included); false when the
// line has fewer than two.
bool LastTwoNumbers(const std::string& line, double& a, double& b);

}  // namespace travo
