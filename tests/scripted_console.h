// A headless console that answers from a key script, for screen tests.
#pragma once
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"

namespace scripted {

inline std::unique_ptr<travo::platform::Console> ScriptedConsole(const std::string& keys,
                                                                 int width = 81, int rows = 26) {
  auto console =
      std::make_unique<travo::platform::Console>(travo::platform::MakeHeadlessBackend());
  console->Resize(width, rows);
  console->SetScript(travo::platform::ParseKeyScript(keys, false));
  return console;
}

// Whether any row of the grid holds the text.
inline bool ScreenHas(const travo::platform::Console& c, const std::string& text) {
  for (int r = 1; r <= c.Height(); ++r)
    if (c.RowText(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace scripted
