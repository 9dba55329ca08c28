/*
 * Turns code points into UTF-8 and back, and counts or cuts text by character without decoding,
 * taking each byte other than a continuation byte (10xxxxxx) as a character's start.
 */
#include "core/utf8.h"

namespace travo {

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

char32_t DecodeUtf8(std::string_view text, size_t& pos) {
  // pos must be below text.size(), since this byte is read before any check.
  const auto b0 = static_cast<uint8_t>(text[pos]);
  int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2
            : (b0 & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || pos + extra >= text.size()) {
    ++pos;
    return extra == 0 ? b0 : 0xFFFD;
  }
  // Masks off the length bits: 0x1F, 0x0F or 0x07 stays for 1, 2 or 3 extra bytes.
  char32_t ch = extra == 0 ? b0 : b0 & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    const auto b = static_cast<uint8_t>(text[pos + i]);
    if ((b & 0xC0) != 0x80) { ++pos; return 0xFFFD; }
    ch = (ch << 6) | (b & 0x3F);
  }
  pos += extra + 1;
  return ch;
}

size_t CharacterCount(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

void DropLastCharacter(std::string& utf8) {
  while (!utf8.empty() && (static_cast<unsigned char>(utf8.back()) & 0xC0) == 0x80) utf8.pop_back();
  if (!utf8.empty()) utf8.pop_back();
}

std::string FirstCharacters(std::string_view utf8, size_t count) {
  size_t n = 0, end = 0;
  // Stops at the start of character count + 1, so the last one kept has all its bytes: "éa" with
  // count 1 gives end 2.
  for (; end < utf8.size(); ++end)
    if ((static_cast<unsigned char>(utf8[end]) & 0xC0) != 0x80 && n++ == count) break;
  return std::string(utf8.substr(0, end));
}

std::string FitCharacters(std::string_view utf8, size_t width) {
  std::string out = FirstCharacters(utf8, width);
  // The subtraction cannot wrap below zero: out holds at most width characters.
  out.append(width - CharacterCount(out), ' ');
  return out;
}

}  // namespace travo
