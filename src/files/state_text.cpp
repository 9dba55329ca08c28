/*
 * Cuts free-format text into numbers, names and lines, and turns values into the fixed fields the
 * files are written with. The reader holds the whole text in memory and moves one cursor through
 * it, so calls must follow the order of the entries. ReadNumber also records whether it consumed
 * the line end, and ReadName uses that to tell an absent name from one still ahead. Reading faults
 * leave through TRAVO_FAIL, while the formatters share no state with the reader.
 */
#include "files/state_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/errors.h"

namespace travo::files {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
}  // namespace

StateTextReader StateTextReader::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, "file not found: " + path);
  std::ostringstream buf;
  buf << in.rdbuf();
  return StateTextReader(buf.str());
}

// Looks ahead on a copy of the cursor, so asking consumes nothing. A leftover comma counts as
// content.
bool StateTextReader::AtEnd() const {
  for (size_t p = pos_; p < text_.size(); ++p)
    if (!IsBlank(text_[p]) && !IsLineEnd(text_[p])) return false;
  return true;
}

Real StateTextReader::ReadNumber() {
  const size_t n = text_.size();
  while (pos_ < n && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
  if (pos_ >= n) TRAVO_FAIL(kErrInputPastEnd, "input past end");
  const size_t start = pos_;
  // A comma met at once gives an empty field: "1,,2" reads as 1, 0, 2.
  while (pos_ < n && text_[pos_] != ',' && !IsBlank(text_[pos_]) && !IsLineEnd(text_[pos_]))
    ++pos_;
  std::string field = text_.substr(start, pos_ - start);
  while (pos_ < n && IsBlank(text_[pos_])) ++pos_;
  lineEnded_ = false;
  if (pos_ < n && text_[pos_] == ',') {
    ++pos_;
  } else if (pos_ < n && IsLineEnd(text_[pos_])) {
    // CR LF must go as one line end; a leftover LF would make the next ReadLine return an empty
    // line.
    if (text_[pos_] == '\r') ++pos_;
    if (pos_ < n && text_[pos_] == '\n') ++pos_;
    lineEnded_ = true;
  } else if (pos_ >= n) {
    lineEnded_ = true;
  }
  if (field.empty()) return 0;
  // strtold knows no "D" exponent, so a copy is changed ("1.5D3" gives 1500) and the error still
  // quotes the field as written.
  std::string parsed = field;
  for (char& c : parsed)
    if (c == 'D' || c == 'd') c = 'E';
  char* end = nullptr;
  const Real v = std::strtold(parsed.c_str(), &end);
  // inf and nan parse, but no state file holds them.
  if (end == parsed.c_str() || *end != '\0' || !std::isfinite(v)) {
    lastField_ = field;
    TRAVO_FAIL(kErrTypeMismatch, "not a number: " + field);
  }
  return v;
}

std::string StateTextReader::ReadName() {
  // The cursor already stands on the next line here. Clearing the flag means a second call would
  // read from that line.
  if (lineEnded_) {
    lineEnded_ = false;
    return std::string();
  }
  const size_t n = text_.size();
  while (pos_ < n && IsBlank(text_[pos_])) ++pos_;
  const size_t start = pos_;
  while (pos_ < n && !IsLineEnd(text_[pos_])) ++pos_;
  std::string name = text_.substr(start, pos_ - start);
  if (pos_ < n && text_[pos_] == '\r') ++pos_;
  if (pos_ < n && text_[pos_] == '\n') ++pos_;
  return name;
}

std::string StateTextReader::ReadLine() {
  const size_t n = text_.size();
  if (pos_ >= n) TRAVO_FAIL(kErrInputPastEnd, "input past end");
  const size_t start = pos_;
  while (pos_ < n && !IsLineEnd(text_[pos_])) ++pos_;
  std::string line = text_.substr(start, pos_ - start);
  if (pos_ < n && text_[pos_] == '\r') ++pos_;
  if (pos_ < n && text_[pos_] == '\n') ++pos_;
  lineEnded_ = false;
  return line;
}

std::string FormatExponent(Real value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*LE", decimals, value);
  std::string s = buf;
  if (s[0] == '-') {
    // A value that rounds to zero has no sign.
    bool zero = true;
    // Stops at "E", since exponent digits do not make the value non-zero.
    for (size_t k = 1; k < s.size() && s[k] != 'E'; ++k)
      if (s[k] >= '1' && s[k] <= '9') zero = false;
    if (zero) s[0] = ' ';
    return s;
  }
  return " " + s;
}

std::string FormatFixed(Real value, int intDigits, int decimals) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, value);
  std::string s = buf;
  // With 3 integer digits and 2 decimals, -0.004 prints as "-0.00", loses its sign and is padded
  // to 6 characters.
  if (s[0] == '-' && s.find_first_of("123456789") == std::string::npos) s.erase(0, 1);
  const size_t width = static_cast<size_t>(intDigits + 1 + decimals);
  if (s.size() < width) s.insert(0, width - s.size(), ' ');
  return s;
}

std::string FormatInteger(long long value, int width) {
  std::string s = std::to_string(value);
  if (s.size() < static_cast<size_t>(width)) s.insert(0, width - s.size(), ' ');
  return s;
}

double LeadingValue(const std::string& text) {
  size_t p = 0;
  while (p < text.size() && IsBlank(text[p])) ++p;
  const char* begin = text.c_str() + p;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // strtod leaves end at begin when it finds no number; "12abc" gives 12.
  return end == begin ? 0 : v;
}

}  // namespace travo::files
