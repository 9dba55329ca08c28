// The screen side of the saved-state files: the data-file selection of the
// start menu, and the messages of reading a state file and of converting an
// element file, shown where the cursor is (files/ computes them, prints nothing).
#pragma once
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "files/saved_state.h"
#include "platform/console.h"

namespace travo::session {

// SelectDataFile: lists "*.SLX" (or "*.SLF" when fullFiles) of `directory`
// at column 67 from row 4 (comet mode: the given comet names, 20 columns
// further right), prompts " Data File Name ? " (" Comet ? ") at row, col with
// the default answer. Typing edits the answer and narrows the list to the
// names it starts (Enter on text that names no file takes the first of them);
// PgUp / PgDn scroll a long list; a click on a listed name puts it in the
// answer; Enter accepts; Esc gives "". File mode: a name without "." gets ".SLX" (".SLF");
// names longer than 12 or shorter than 6 characters, names with a path, and
// names of files that do not exist give "". The accepted name is shown as
// " Data File:     " (" Comet:         ") + name. When refusal is given it
// receives why an answer taken with Enter gave "" (files::AcceptDataFileName's
// text); it is "" after Esc, in comet mode and when a name was accepted.
std::string SelectDataFile(platform::Console& console, int row, int col, bool cometMode,
                           const std::string& defaultName, bool fullFiles = false,
                           const std::string& directory = ".",
                           const std::vector<std::string>* cometNames = nullptr,
                           std::string* refusal = nullptr);

// What files::ReadFile reports, on the lines after the cursor: the warning,
// then the error message when the reading stopped.
void ShowReadFileMessages(platform::Console& console, const files::ReadFileResult& result);
// What files::ConvertElementFile reports: "Too many Iterations ! " on a line of
// its own (with a beep) for each body whose solver nearly ran out of rounds,
// then the error message when the conversion failed on a file it could open.
void ShowConvertMessages(platform::Console& console, const files::ConvertResult& result);

// files::ReadFile, and its messages shown on the console when there is one.
files::ReadFileResult ReadFileShown(SessionState& s, BodySet& b, const std::string& path,
                                    std::vector<int>& bodyColours, platform::Console* console);
// files::ConvertElementFile, and its messages shown on the console when there is one.
files::ConvertResult ConvertElementFileShown(const SessionState& s, bool fullFile,
                                             const std::string& path, const std::string& outputPath,
                                             Real sessionSunMass,
                                             const frame::PrecessionTable* precession,
                                             platform::Console* console);

}  // namespace travo::session
