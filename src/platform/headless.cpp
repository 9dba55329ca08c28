// The headless backend: no terminal at all. The grid lives only in the
// Console (and in the dumps); input comes from the key script.
#include "platform/backend.h"

namespace travo::platform {

std::unique_ptr<Backend> MakeHeadlessBackend() { return std::make_unique<Backend>(); }

}  // namespace travo::platform
