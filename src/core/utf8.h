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
// Characters of UTF-8 text (bytes that start a character).
size_t CharacterCount(std::string_view utf8);
// Removes the last character (all of its bytes).
void DropLastCharacter(std::string& utf8);
// The first `count` characters of utf8 (all of it when shorter), never a
// character cut in two.
std::string FirstCharacters(std::string_view utf8, size_t count);
// utf8 cut or blank-padded to exactly `width` characters: the fixed-width
// fields a user's text is shown in, one cell per character.
std::string FitCharacters(std::string_view utf8, size_t width);

}  // namespace travo
