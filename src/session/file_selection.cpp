#include "session/file_selection.h"

#include <algorithm>
#include <cctype>

#include "core/errors.h"
#include "core/file_system.h"
#include "core/text.h"
#include "core/utf8.h"
#include "files/kepler.h"
#include "session/text_value.h"

namespace travo::session {

namespace {

// One message on the line after the cursor.
void PrintOnNextLine(platform::Console& console, const std::string& text) {
  console.Locate(console.CursorRow() + 1, 1);
  console.Print(text);
}

// Text holding a file name, at (row, col) white or yellow on blue: a name
// stored in UTF-8 shows each character as itself.
void PrintName(platform::Console& con, int row, int col, const std::string& text, int fg) {
  con.SetColor(fg, 1);
  con.Locate(row, col);
  con.PrintUtf8(text);
}

}  // namespace

std::string SelectDataFile(platform::Console& con, int row, int col, bool cometMode,
                           const std::string& defaultName, bool fullFiles,
                           const std::string& directory,
                           const std::vector<std::string>* cometNames, std::string* refusal) {
  if (refusal != nullptr) refusal->clear();
  std::vector<std::string> names;
  if (cometMode) {
    if (cometNames != nullptr) names = *cometNames;
  } else {
    names = ListFiles(directory, fullFiles ? "*.SLF" : "*.SLX");
  }
  if (names.size() > 1023) names.resize(1023);
  for (std::string& n : names)
    while (CharacterCount(n) > 12) DropLastCharacter(n);
  const int listCol = 67 + (cometMode ? 20 : 0);
  const int firstRow = 4;
  const std::string prompt = cometMode ? " Comet ? " : " Data File Name ? ";
  const int oldFg = con.Foreground(), oldBg = con.Background();

  std::string answer = defaultName;
  bool fresh = true;  // the default is still shown: the first character replaces it
  std::vector<std::string> shown;
  size_t top = 0;  // first listed name shown (PgUp / PgDn scroll long lists)
  while (true) {
    // The list, narrowed to the names the typed text starts.
    shown.clear();
    const std::string prefix = fresh ? std::string() : Upper(TrimBlanks(answer));
    for (const std::string& n : names)
      if (Upper(n).compare(0, prefix.size(), prefix) == 0) shown.push_back(n);
    const int lastRow = std::max(firstRow, con.Height() - 1);
    const size_t visible = static_cast<size_t>(lastRow - firstRow + 1);
    top = std::min(top, shown.size() > visible ? shown.size() - visible : 0);
    for (int r = firstRow; r <= lastRow; ++r) {
      const size_t k = top + static_cast<size_t>(r - firstRow);
      std::string cell = k < shown.size() ? shown[k] : std::string();
      cell.resize(cell.size() + 12 - CharacterCount(cell), ' ');
      // The first name the typed text starts is the one Enter takes.
      PrintName(con, r, listCol, cell, (k == 0 && !fresh && !shown.empty()) ? 14 : 15);
    }
    std::string field = prompt + answer;
    PrintName(con, row, col, field + std::string(14, ' '), 15);
    con.Locate(row, col + static_cast<int>(CharacterCount(field)));

    platform::InputEvent ev = con.WaitEvent();
    if (ev.kind == platform::InputEvent::Kind::Click && !ev.graphics) {
      const int k = ev.row - firstRow;
      if (ev.col >= listCol && ev.col < listCol + 12 && k >= 0 && ev.row <= lastRow &&
          top + static_cast<size_t>(k) < shown.size()) {
        answer = shown[top + static_cast<size_t>(k)];
        fresh = false;
        top = 0;
      }
      continue;
    }
    if (ev.kind != platform::InputEvent::Kind::Key) continue;
    const std::string& key = ev.key;
    if (key == "\x1b") {
      con.SetColor(oldFg, oldBg);
      return std::string();
    }
    if (key == "\r") break;
    if (key == std::string("\0Q", 2)) {  // PgDn
      top += visible;
      continue;
    }
    if (key == std::string("\0I", 2)) {  // PgUp
      top = top > visible ? top - visible : 0;
      continue;
    }
    if (key == "\b") {
      if (fresh) answer.clear();
      else DropLastCharacter(answer);
      fresh = false;
      top = 0;
      continue;
    }
    // A typed character: ASCII letters in capitals, any other (a UTF-8
    // letter from the terminal) as typed.
    const std::string typed = Upper(platform::TypedText(key));
    if (!typed.empty()) {
      if (fresh) answer.clear();
      fresh = false;
      top = 0;
      if (CharacterCount(answer) < 40) answer += typed;
    }
  }
  std::string result;
  if (cometMode) {
    result = TrimBlanks(answer);
    if (!fresh && !shown.empty() && Upper(shown[0]) != Upper(result) &&
        std::find_if(shown.begin(), shown.end(), [&](const std::string& n) {
          return Upper(n) == Upper(result);
        }) == shown.end())
      result = shown[0];
  } else {
    result = files::AcceptDataFileName(answer, fullFiles, directory, refusal);
    // Typed text that names no file takes the first listed name it starts
    // (its refusal, when it has one, is the one to report).
    if (result.empty() && !fresh && !shown.empty() && !TrimBlanks(answer).empty())
      result = files::AcceptDataFileName(shown[0], fullFiles, directory, refusal);
  }
  if (!result.empty()) {
    const std::string shownText = (cometMode ? " Comet:         " : " Data File:     ") + result;
    const size_t shownLength = CharacterCount(shownText), answerLength = CharacterCount(answer);
    PrintName(con, row, col,
              shownText + std::string(prompt.size() + 14 > shownLength
                                          ? prompt.size() + 14 - shownLength + answerLength
                                          : 0,
                                      ' '),
              15);
  }
  con.SetColor(oldFg, oldBg);
  return result;
}

void ShowReadFileMessages(platform::Console& console, const files::ReadFileResult& result) {
  if (!result.warning.empty()) PrintOnNextLine(console, result.warning);
  if (!result.ok) PrintOnNextLine(console, result.message);
  if (!result.ok && !result.reason.empty()) PrintOnNextLine(console, result.reason);
}

void ShowConvertMessages(platform::Console& console, const files::ConvertResult& result) {
  for (int k = 0; k < result.tooManyIterationsCount; ++k) {
    console.Beep();
    PrintOnNextLine(console, files::kTooManyIterationsText);
    console.Locate(console.CursorRow() + 1, 1);
  }
  // A file that could not be opened is the caller's to report: nothing was read.
  if (!result.ok && result.errorNumber != kErrFileNotFound) PrintOnNextLine(console, result.message);
}

files::ReadFileResult ReadFileShown(SessionState& s, BodySet& b, const std::string& path,
                                    std::vector<int>& bodyColours, platform::Console* console) {
  const files::ReadFileResult result = files::ReadFile(s, b, path, bodyColours);
  if (console != nullptr) ShowReadFileMessages(*console, result);
  return result;
}

files::ConvertResult ConvertElementFileShown(const SessionState& s, bool fullFile,
                                             const std::string& path, const std::string& outputPath,
                                             Real sessionSunMass,
                                             const frame::PrecessionTable* precession,
                                             platform::Console* console) {
  const files::ConvertResult result =
      files::ConvertElementFile(s, fullFile, path, outputPath, sessionSunMass, precession);
  if (console != nullptr) ShowConvertMessages(*console, result);
  return result;
}

}  // namespace travo::session
