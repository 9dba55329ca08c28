/*
 * Packs and unpacks fixed-size comet records, looks a comet up by designation or name, and writes
 * its elements as text. LoadCometLibrary keeps the file as raw bytes, and Record decodes one entry
 * per call. FindComet gives the 1-based number that Record takes, or 0 for no match. The encoder
 * and decoder list the fields separately and must keep the same order.
 */
#include "catalog/comets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "catalog/asteroids.h"
#include "core/errors.h"
#include "core/text.h"

namespace travo::catalog {

namespace {

std::string PathIn(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  return dir.back() == '/' ? dir + name : dir + "/" + name;
}

std::string Fit(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

template <typename T>
void Put(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));  // x86-64 is little-endian, as the file
  out.append(b, sizeof(T));
}
template <typename T>
T Get(const uint8_t* p) {
  T v;
  // memcpy also works where p is not aligned for T, as can happen inside a byte buffer.
  std::memcpy(&v, p, sizeof(T));
  return v;
}

// BASIC's VAL on the digits at the start (blanks skipped): 0 when none.
double LeadingNumber(const std::string& s) {
  size_t p = 0;
  while (p < s.size() && s[p] == ' ') ++p;
  size_t q = p;
  if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
  const size_t digits = q;
  while (q < s.size() && (std::isdigit(static_cast<unsigned char>(s[q])) || s[q] == '.')) ++q;
  if (q == digits) return 0;
  // Only the scanned digits reach strtod, so "2E5" gives 2 and not 200000. "2P" gives 2, and
  // "C/1995 O1" gives 0.
  return std::strtod(s.substr(p, q - p).c_str(), nullptr);
}

}  // namespace

std::string EncodeCometRecord(const CometRecord& r) {
  std::string out = Fit(r.designation, kCometDesignationLength) + Fit(r.name, kCometNameLength);
  Put<int32_t>(out, r.epoch);
  Put<int16_t>(out, r.h100);
  Put<int16_t>(out, r.slope100);
  // The doubles start at byte 40 and the three floats at byte 88. This order has to match the
  // fields array in DecodeCometRecord.
  for (double v : {r.e, r.i, r.argPerihelion, r.node, r.q, r.tp}) Put<double>(out, v);
  for (float v : r.nonGrav) Put<float>(out, v);
  return out;
}

CometRecord DecodeCometRecord(const uint8_t* p) {
  CometRecord r;
  r.designation.assign(reinterpret_cast<const char*>(p), kCometDesignationLength);
  r.name.assign(reinterpret_cast<const char*>(p + 9), kCometNameLength);
  r.epoch = Get<int32_t>(p + 32);
  r.h100 = Get<int16_t>(p + 36);
  r.slope100 = Get<int16_t>(p + 38);
  double* fields[6] = {&r.e, &r.i, &r.argPerihelion, &r.node, &r.q, &r.tp};
  for (int k = 0; k < 6; ++k) *fields[k] = Get<double>(p + 40 + 8 * k);
  for (int k = 0; k < 3; ++k) r.nonGrav[k] = Get<float>(p + 88 + 4 * k);
  return r;
}

void SetCometNames(const std::string& designation, const std::string& name, CometRecord& r) {
  const std::string d = Trim(designation);
  const std::string n = Trim(name);
  // "C/2014 UN271" has 12 characters, so this field keeps only "C/2014 UN" and the name field
  // starts with the full designation, followed by the name in brackets.
  r.designation = Fit(d, kCometDesignationLength);
  if (d.size() <= static_cast<size_t>(kCometDesignationLength)) {
    r.name = Fit(n, kCometNameLength);
  } else {
    // The whole designation stays findable in the name field.
    r.name = Fit(n.empty() ? d : d + " (" + n + ")", kCometNameLength);
  }
}

CometRecord CometLibrary::Record(int k) const {
  if (k < 1 || k > recordCount) TRAVO_FAIL(kErrSubscriptOutOfRange, "comet record");
  return DecodeCometRecord(bytes.data() + static_cast<size_t>(k - 1) * kCometRecordBytes);
}

CometLibrary LoadCometLibrary(const std::string& binDir) {
  std::ifstream in(PathIn(binDir, kCometLibraryFile), std::ios::binary);
  if (!in) TRAVO_FAIL(kErrFileNotFound, kCometLibraryFile);
  CometLibrary lib;
  lib.bytes.assign(std::istreambuf_iterator<char>(in), {});
  // The division leaves out an incomplete record at the end; an empty file gives a count of 0, not
  // an error.
  lib.recordCount = static_cast<int>(lib.bytes.size() / kCometRecordBytes);
  return lib;
}

int FindComet(const CometLibrary& lib, const std::string& entry) {
  const std::string e = Trim(Upper(entry));
  if (e.empty() || e == "0") return 0;
  const double n = LeadingNumber(e);
  // An entry that starts with a number must equal a whole designation: "2" does not find "2P", and
  // there is no search for partial matches.
  if (n > 0) {
    for (int k = 1; k <= lib.recordCount; ++k) {
      const std::string d = Trim(Upper(lib.Record(k).designation));
      if (LeadingNumber(d) == n && d == e) return k;
    }
    return 0;
  }
  // A number from the third character on ("C/1995 O1") names a designation.
  const bool byDesignation = e.size() > 2 && LeadingNumber(e.substr(2)) > 0;
  auto key = [&](int k) {
    const CometRecord r = lib.Record(k);
    return Trim(Upper(byDesignation ? r.designation : r.name));
  };
  // Exact matches get a full pass first, so an exact name late in the library wins over an earlier
  // one that merely contains the entry.
  for (int k = 1; k <= lib.recordCount; ++k)
    if (key(k) == e) return k;
  for (int k = 1; k <= lib.recordCount; ++k)
    if (key(k).find(e) != std::string::npos) return k;
  return 0;
}

std::string CometTmpText(const CometRecord& r) {
  std::string out;
  char buf[256];
  // Negative: an element file.
  std::snprintf(buf, sizeof buf, "%.1f\n", -(r.epoch - 0.5));
  // An epoch of 2450000 is written as -2449999.5.
  out += buf;
  // The magnitude sits in the mass field, where a negative value would mean
  // "elements of date": a (rare) negative H is written as 0.
  std::snprintf(buf, sizeof buf, "%6.2f  -0.03125 %6.2f 0  ", std::max(0.0, r.h100 / 100.0),
                r.slope100 / 100.0);
  out += buf + Fit(r.designation, kCometDesignationLength) + " " + Fit(r.name, kCometNameLength) + "\n";
  std::snprintf(buf, sizeof buf, "%.12f %.10f %.10f\n", r.e, r.i, r.argPerihelion);
  out += buf;
  // a and M0 "not given" (0): the orbit follows from q and Tp.
  std::snprintf(buf, sizeof buf, "%.10f 0 0 %.12f %.8f\n", r.node, r.q, r.tp);
  out += buf;
  std::snprintf(buf, sizeof buf, "%.8g %.8g %.8g 0.1111\n", r.nonGrav[0], r.nonGrav[1], r.nonGrav[2]);
  out += buf;
  return out;
}

std::string CometShortName(const CometRecord& r) {
  return Trim(r.name.substr(0, kCometShortNameLength));
}

void NameLibraryComet(BodySet& bodies, int index, std::string& shortName) {
  std::string name = Trim(shortName).substr(0, 9);
  // Cleared before the checks, so a name is used up by one call even when the index does not fit.
  // The copy above has to be taken first.
  shortName.clear();
  if (name.empty() || index < 1 || index > bodies.bodyCount ||
      static_cast<size_t>(index) >= bodies.name.size())
    return;
  // "C/1995 O1" becomes "C_1995 O1"; shorter names are then padded with blanks to 9 characters.
  std::replace(name.begin(), name.end(), '/', '_');
  name.resize(9, ' ');
  bodies.name[static_cast<size_t>(index)] = name;
}

}  // namespace travo::catalog
