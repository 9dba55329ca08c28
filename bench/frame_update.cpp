// Cost of the epoch-frame refresh and of the rotations of the integration
// state. Prints what it measured: nanoseconds per RefreshEpochFrame call (with
// the force-model terms for a body set) and per rotated body.
// Usage: bench_frame_update   (no arguments)
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_args.h"
#include "engine/force_coefficients.h"
#include "frame/epoch_frame.h"

using namespace travo;
using namespace travo::frame;
using travo::engine::ForceCoefficients;

namespace {

// Mean wall time of one work(r) call in nanoseconds. The loop and the clock reads are included,
// and there is no warm-up call, so repeats should be large; it is also the divisor and must not be
// zero. The index r is passed in so that each call can work on a different input.
template <typename F>
double NanosecondsPer(int repeats, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) work(r);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() / repeats;
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_frame_update\n"
    "Nanoseconds per RefreshEpochFrame and UpdateEpochRotation call, and per body rotated\n"
    "to the frame of date and back (80-bit and double). Takes no arguments.\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  constexpr int kBodies = 8000;
  BodySet bodies;
  bodies.Allocate(kBodies);
  bodies.bodyCount = kBodies;
  ForceCoefficients force;
  force.solarTermPolynomial.assign(10, {9e-11, 5e-12, 3e-12, 9e-13, 8e-14});
  PrecessionTable table;
  EpochFrame frame;
  InitEpochFrame(frame);

  // Volatile, so each store must really happen and the compiler cannot drop the timed calls as
  // having no effect.
  volatile double sink = 0;
  const int updates = 200000;
  // The first argument moves on by 0.5 per call (0, 0.5, 1, ...), so no call repeats the one
  // before it. This run passes 20 bodies and the next one all 8000; the gap between the two
  // results is the cost that grows with the body count.
  const double perUpdateFew = NanosecondsPer(updates, [&](int r) {
    engine::RefreshEpochFrame(r * 0.5, NutationModel::kSingleTerm, 3, 20, table, frame, force, bodies,
                     SolarMassLoss::kDefault, kOff);
    sink = sink + double(frame.cosTheta);
  });
  const double perUpdateAll = NanosecondsPer(20000, [&](int r) {
    engine::RefreshEpochFrame(r * 0.5, NutationModel::kSingleTerm, 3, kBodies, table, frame, force, bodies,
                     SolarMassLoss::kDefault, kOff);
    sink = sink + double(frame.cosTheta);
  });
  const double perFullNutation = NanosecondsPer(100000, [&](int r) {
    UpdateEpochRotation(r * 0.5, NutationModel::kFullSeries, table, frame);
    sink = sink + double(frame.cosTheta);
  });

  // Indices 0 to kBodies are rotated, hence the divisor kBodies + 1 below. Each repeat rotates
  // there and back, so one repeat counts as 2 * 8001 = 16002 body rotations, and the coordinates
  // return to their start apart from rounding instead of drifting over the 2000 repeats. The frame
  // used is the one left by the last UpdateEpochRotation call, at 49999.5.
  std::vector<Real> x(kBodies + 2, 1.5L), y(kBodies + 2, -0.5L), z(kBodies + 2, 0.25L);
  std::vector<double> dx(kBodies + 2, 1.5), dy(kBodies + 2, -0.5), dz(kBodies + 2, 0.25);
  const int rotations = 2000;
  const double perRotationExtended = NanosecondsPer(rotations, [&](int) {
    RotateToDate(frame, 0, kBodies, x, y, z, DatePlane::kEquator);
    RotateToJ2000(frame, kBodies, x, y, z);
  }) / (2.0 * (kBodies + 1));
  const double perRotationDouble = NanosecondsPer(rotations, [&](int) {
    RotateToDate(frame, 0, kBodies, dx, dy, dz, DatePlane::kEquator);
    RotateToJ2000(frame, kBodies, dx, dy, dz);
  }) / (2.0 * (kBodies + 1));
  // Reading one element of each set makes the rotated arrays count as used.
  sink = sink + double(x[1]) + dx[1];

  std::printf("RefreshEpochFrame, single-term nutation, 20 bodies:   %8.1f ns/call\n", perUpdateFew);
  std::printf("RefreshEpochFrame, single-term nutation, %d bodies: %8.1f ns/call\n", kBodies,
              perUpdateAll);
  std::printf("UpdateEpochRotation, 63-term nutation:              %8.1f ns/call\n",
              perFullNutation);
  std::printf("RotateToDate/RotateToJ2000, 80-bit:                 %8.2f ns/body\n",
              perRotationExtended);
  std::printf("RotateToDate/RotateToJ2000, double:                 %8.2f ns/body\n",
              perRotationDouble);
  return sink == 12345.678 ? 1 : 0;
}
