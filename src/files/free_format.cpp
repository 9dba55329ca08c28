/*
 * Cuts numbers and lines out of a text held whole in memory. ReadReal and ReadLine advance one
 * shared position and never step back, so calls must follow the layout of the table.
 */
#include "files/free_format.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/errors.h"

namespace travo::files {

FreeFormatReader FreeFormatReader::FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, "file not found: " + path);
  std::ostringstream buf;
  buf << in.rdbuf();
  return FreeFormatReader(buf.str());
}

// Looks at the position only: blank lines left at the end still count as text, though ReadReal
// would find no number there.
bool FreeFormatReader::AtEnd() const { return pos_ >= text_.size(); }

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }
static bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

Real FreeFormatReader::ReadReal() {
  const size_t n = text_.size();
  while (pos_ < n && (IsBlank(text_[pos_]) || IsLineEnd(text_[pos_]))) ++pos_;
  if (pos_ >= n) TRAVO_FAIL(kErrInputPastEnd, "input past end");
  size_t start = pos_;
  while (pos_ < n && text_[pos_] != ',' && !IsBlank(text_[pos_]) && !IsLineEnd(text_[pos_])) ++pos_;
  std::string field = text_.substr(start, pos_ - start);
  // One separator after the field: blanks, then a comma or a line end.
  while (pos_ < n && IsBlank(text_[pos_])) ++pos_;
  // At most one separator is taken, so in "1,,2" the second comma remains and the next call
  // returns 0 for the empty field.
  if (pos_ < n && text_[pos_] == ',') {
    ++pos_;
  } else if (pos_ < n && text_[pos_] == '\r') {
    ++pos_;
    if (pos_ < n && text_[pos_] == '\n') ++pos_;
  } else if (pos_ < n && text_[pos_] == '\n') {
    ++pos_;
  }
  if (field.empty()) return 0;  // an empty field between two commas
  // Fortran-style exponents ("1.5D-3") read like "1.5E-3".
  for (char& c : field)
    if (c == 'D' || c == 'd') c = 'E';
  char* end = nullptr;
  Real v = std::strtold(field.c_str(), &end);
  // Only a field without any leading number ends here; "12abc" still gives 12.
  if (end == field.c_str()) return 0;  // not a number: value 0
  return v;
}

std::string FreeFormatReader::ReadLine() {
  const size_t n = text_.size();
  if (pos_ >= n) TRAVO_FAIL(kErrInputPastEnd, "input past end");
  size_t start = pos_;
  while (pos_ < n && !IsLineEnd(text_[pos_])) ++pos_;
  std::string line = text_.substr(start, pos_ - start);
  // Taking both characters of "\r\n" keeps the next call from seeing an extra empty line.
  if (pos_ < n && text_[pos_] == '\r') ++pos_;
  if (pos_ < n && text_[pos_] == '\n') ++pos_;
  return line;
}

}  // namespace travo::files
