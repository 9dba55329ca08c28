// Key scripts (--keys FILE, --keys-text TEXT), in both syntaxes.
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "platform/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool fileSyntax : {false, true}) {
    try {
      travo::platform::ParseKeyScript(text, fileSyntax);
    } catch (const travo::platform::KeyScriptError&) {
    }
  }
  return 0;
}
