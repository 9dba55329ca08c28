// The core holds shared types; this unit keeps the library non-empty.
#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/errors.h"
#include "core/math_helpers.h"
#include "core/session_state.h"
