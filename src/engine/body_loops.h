// Loops over the bodies of a step, split into fixed ranges run on the
// engine's pool when there are many bodies. Every range writes only its own
// bodies' slots, so the results never depend on the thread count.
#pragma once
#include <algorithm>

#include "engine/engine.h"

namespace travo::engine {

// Bodies per task of ForBodies: small enough that every core gets a few
// ranges of an 8000-body set, large enough that a task outweighs its claim.
constexpr int kBodyChunk = 128;

// Runs f(first, last) over first..last = 0..n in fixed ranges, on the pool
// when n is large (inline otherwise).
template <class F>
void ForBodies(Engine& e, int n, F&& f) {
  if (n + 1 < 4 * kBodyChunk || e.pool.ThreadCount() <= 1) {
    f(0, n);
    return;
  }
  struct Ctx {
    F* f;
    int n;
  } ctx{&f, n};
  const int tasks = (n + kBodyChunk) / kBodyChunk;
  e.pool.Run(
      tasks,
      [](void* p, int t) {
        Ctx& c = *static_cast<Ctx*>(p);
        const int a = t * kBodyChunk;
        (*c.f)(a, std::min(a + kBodyChunk - 1, c.n));
      },
      &ctx);
}

}  // namespace travo::engine
