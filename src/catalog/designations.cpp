/*
 * Converts minor-planet designations between readable and seven-character packed text, with no
 * shared state. Three pattern tests, one for each packed kind, steer both directions: packing
 * returns text that already matches one, and unpacking uses them to choose how to take the text
 * apart. Packing answers a failure with an empty string, unpacking with its input less trailing
 * blanks.
 */
#include "catalog/designations.h"

#include <cctype>

namespace travo::catalog {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
// Half-month letters (A..Y) and second letters (A..Z) skip I.
bool DesignationLetter(char c) { return Upper(c) && c != 'I'; }
bool HalfMonthLetter(char c) { return DesignationLetter(c) && c != 'Z'; }

// 0..61 for 0-9, A-Z, a-z; -1 otherwise.
int Base62(char c) {
  if (Digit(c)) return c - '0';
  if (Upper(c)) return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 36;
  return -1;
}

char Base62Char(int v) {
  if (v < 10) return static_cast<char>('0' + v);
  if (v < 36) return static_cast<char>('A' + v - 10);
  return static_cast<char>('a' + v - 36);
}

std::string TrimmedRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return s.substr(0, n);
}

bool IsSurveyPacked(const std::string& t) {
  if (t.size() != 7) return false;
  const std::string head = t.substr(0, 3);
  if (head != "PLS" && head != "T1S" && head != "T2S" && head != "T3S") return false;
  for (size_t k = 3; k < 7; ++k)
    if (!Digit(t[k])) return false;
  return true;
}

bool IsProvisionalPacked(const std::string& t) {
  return t.size() == 7 && t[0] >= 'I' && t[0] <= 'L' && Digit(t[1]) && Digit(t[2]) &&
         HalfMonthLetter(t[3]) && Base62(t[4]) >= 0 && Digit(t[5]) && DesignationLetter(t[6]);
}

bool IsExtendedPacked(const std::string& t) {
  if (t.size() != 7 || t[0] != '_') return false;
  for (size_t k = 1; k < 7; ++k)
    if (Base62(t[k]) < 0) return false;
  return true;
}

}  // namespace

bool IsPackedDesignation(const std::string& text) {
  const std::string t = TrimmedRight(text);
  return IsProvisionalPacked(t) || IsSurveyPacked(t) || IsExtendedPacked(t);
}

std::string PackDesignation(const std::string& text) {
  std::string t;
  for (char c : text)
    if (c != ' ' && c != '\t') t += c;
  // Packed text must be recognised before the upper-casing below, since case counts in base 62:
  // "K14Qh3A" is cycle 433, but "K14QH3A" is 173.
  if (IsProvisionalPacked(t) || IsSurveyPacked(t) || IsExtendedPacked(t)) return t;
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Four digits and two more characters are the minimum, which also makes rest[0] and rest[1]
  // exist.
  if (t.size() < 6) return "";
  for (size_t k = 0; k < 4; ++k)
    if (!Digit(t[k])) return "";
  const std::string year = t.substr(0, 4);
  const std::string rest = t.substr(4);
  // Survey designations: "2040P-L", "3138T-1".
  if (rest == "P-L") return "PLS" + year;
  if (rest == "T-1" || rest == "T-2" || rest == "T-3") return std::string("T") + rest[2] + "S" + year;
  const int y = std::stoi(year);
  if (y < 1800 || y > 2199) return "";
  if (!HalfMonthLetter(rest[0]) || !DesignationLetter(rest[1])) return "";
  int cycle = 0;
  if (rest.size() > 2) {
    if (rest.size() > 5) return "";
    for (size_t k = 2; k < rest.size(); ++k) {
      if (!Digit(rest[k])) return "";
      cycle = cycle * 10 + (rest[k] - '0');
    }
    if (rest[2] == '0') return "";  // no leading zeros in a cycle count
  }
  if (cycle > 619) return "";  // the extended form, which has no readable rule here
  std::string packed;
  packed += static_cast<char>('I' + (y / 100 - 18));
  packed += year.substr(2, 2);
  packed += rest[0];
  // Cycle 433 has 43 tens, written 'h', and then the digit '3'. The limit of 619 keeps the tens
  // within the 61 that Base62Char can write.
  packed += Base62Char(cycle / 10);
  packed += static_cast<char>('0' + cycle % 10);
  packed += rest[1];
  return packed;
}

std::string UnpackDesignation(const std::string& packedText) {
  const std::string t = TrimmedRight(packedText);
  if (IsSurveyPacked(t)) {
    const std::string survey = t[0] == 'P' ? "P-L" : std::string("T-") + t[1];
    return t.substr(3) + " " + survey;
  }
  if (!IsProvisionalPacked(t)) return t;
  const int century = 18 + (t[0] - 'I');
  std::string out = std::to_string(century) + t.substr(1, 2) + " " + t[3] + t[6];
  // A cycle of 0 stays unwritten: "K22O00U" reads "2022 OU".
  const int cycle = Base62(t[4]) * 10 + (t[5] - '0');
  if (cycle > 0) out += std::to_string(cycle);
  return out;
}

std::string DesignationLabel(const std::string& packed) {
  std::string readable = UnpackDesignation(packed);
  if (readable.size() <= 9) return readable;
  const size_t blank = readable.find(' ');
  if (blank != std::string::npos) readable.erase(blank, 1);
  if (readable.size() <= 9) return readable;
  // Provisional forms never get here, as they need at most 4 + 2 + 3 = 9 characters without the
  // blank.
  return TrimmedRight(packed);
}

}  // namespace travo::catalog
