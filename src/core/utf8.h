// UTF-8, the encoding of the text files and of the terminal.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace travo {

void AppendUtf8(std::string& out, char32_t ch);
// Decodes one UTF-8 character at text[pos], advancing pos; returns U+FFFD for
// a malformed sequence (pos then advances by one byte).
char32_t DecodeUtf8(std::string_view text, size_t& pos);

}  // namespace travo
