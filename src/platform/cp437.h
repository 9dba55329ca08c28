// Code page 437 <-> Unicode. Screens store CP437 codes; terminals, dumps and
// text files use UTF-8.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace travo::platform {

// The Unicode character drawn for a CP437 code (0 is drawn as a blank).
char32_t Cp437ToUnicode(uint8_t code);
// The CP437 code of a Unicode character; -1 when code page 437 has none.
int UnicodeToCp437(char32_t ch);

// The UTF-8 codec of core/utf8.h, under its platform names.
using ::travo::AppendUtf8;
using ::travo::DecodeUtf8;

std::string Cp437ToUtf8(std::string_view cp437);
// Decodes UTF-8 and maps each character to CP437; characters outside the code
// page (and malformed bytes) become '?'.
std::string Utf8ToCp437(std::string_view utf8);

}  // namespace travo::platform
