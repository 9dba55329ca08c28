// Builders not written yet. Each one moves to its own file when it is built.
#include <cstdio>

#include "mkdata.h"

namespace mkdata {
}  // namespace mkdata
