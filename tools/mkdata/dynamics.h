// The planetary data sets on the program's own dynamics.
//
// A record holds what a session starts from: heliocentric equatorial J2000
// positions (Gm) and velocities (km/s) of a kind's bodies, the Moon
// geocentric. Records taken straight from the reference ephemeris carry its
// compression ripples in the velocities (0.3 to 4 mm/s), which the
// integration turns into 70 to 230 km a year. So every record is made on the
// engine instead:
//
//  - anchors: at a few epochs of each kind, the state whose integration (the
//    kind's force model and constants, a session's step, order and frame
//    refresh) best follows the reference positions over an arc of days either
//    side, by least squares (FitAnchor);
//  - every record is then the state a session reaches when it loads the
//    nearest anchor and jumps to the record's epoch (FillRecords).
//
// The fitted anchors are a generated table (tools/mkdata/anchor_states.txt,
// remade by `travo-mkdata --fit-anchors FILE`), because fitting them all takes
// several minutes of CPU time that every build would otherwise repeat.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "data_set_kinds.h"

namespace mkdata {

// One state of a kind's bodies in file order: x y z (Gm) vx vy vz (km/s) per body.
using RecordState = std::vector<double>;

// The bodies of a kind as the loader fills them (masses, radii, solar terms,
// names, indices), read with the program's own loader from the kind's
// parameter file in ascDir and a one-record state file made in scratchDir.
struct KindBodies {
  DataSetKind kind;
  travo::SessionState state;  // binDir / ascDir set, kind defaults applied
  travo::BodySet bodies;      // state arrays zero
};
KindBodies LoadKindBodies(const DataSetKind& k, const std::string& ascDir,
                          const std::string& scratchDir);
// Writes the kind's parameter file (and its colour file, where the kind owns
// one) under ctx.outDir/ASC and loads its bodies from them.
struct Context;
KindBodies WriteKindParameters(const Context& ctx, const DataSetKind& k);

// The reference ephemeris' state of every body of a kind at record epoch E.
RecordState ReferenceRecord(const DataSetKind& k, int e);

// The anchor epochs of a kind (record epochs, multiples of the spacing), and
// the fit arc: days either side of an anchor whose positions the fit follows.
std::vector<int> AnchorEpochs(const DataSetKind& k);
// The outer planets and the minor planets are fitted over longer arcs: their
// motions need more of their periods to be pinned down.
int AnchorArcDays(const DataSetKind& k);
int BodyArcDays(const DataSetKind& k, RefBody body);

struct FitResult {
  RecordState state;
  // Root-mean-square and largest distance (km) of each body's fitted track
  // from the reference positions over the arc, file order.
  std::vector<double> rmsKm, maxKm;
  int iterations = 0;
  // Largest change of a position (Gm) and of a velocity (km/s) component in
  // the last iteration: how far the solution is from its fixed point.
  double lastUpdateGm = 0, lastUpdateKms = 0;
};
// Least-squares state at anchor epoch E: Gauss-Newton on each body's six
// components (numerical partials), starting from the reference state.
// threads > 1 runs the tracks of one iteration side by side.
FitResult FitAnchor(const KindBodies& kb, int e, int arcDays, int iterations, int threads);

// Every record of a kind, E = firstE, firstE + spacing, ... lastE: the state a
// session reaches from the nearest anchor (the earlier one on a tie).
// anchors[i] is the state at anchorEpochs[i]. Runs on `threads` threads; the
// result does not depend on their number.
std::vector<RecordState> FillRecords(const KindBodies& kb, const std::vector<int>& anchorEpochs,
                                     const std::vector<RecordState>& anchors, int threads);

// Whether the kind's records come from anchors of the table (kinds 1 to 5).
// Kind 6, the set of geocentric-orbit files, lacks Mercury, Uranus and
// Neptune: its model leaves the reference by hundreds of km within a year,
// so no anchor of its own would serve; its records are kind 5's states of
// its bodies (the same constants, the same epochs).
bool AnchorsInTable(const DataSetKind& k);

// The anchor table: "anchor kind E" lines followed by one line per body in
// file order, each the fitted state minus the reference's (m, mm/s), so the
// table stays small and shows how far the fit moved every body.
struct AnchorTable {
  struct Anchor {
    int kind = 0, epoch = 0;
    RecordState offset;  // m and mm/s
  };
  std::vector<Anchor> anchors;
  // States of one kind in epoch order (the reference opened); throws when the
  // table does not hold every anchor AnchorEpochs names for it.
  std::vector<RecordState> StatesOf(const DataSetKind& k) const;
};
AnchorTable::Anchor AnchorFromState(const DataSetKind& k, int e, const RecordState& state);
AnchorTable ReadAnchorTable(const std::string& path);
std::string FormatAnchorTable(const AnchorTable& t);

// --fit-anchors: fits every anchor of every kind and writes the table.
void FitAnchorTable(const std::string& path, const std::string& ephePath, int threads);

// Runs fn(0..count-1) on up to `threads` threads (the first failure is
// rethrown once all have stopped).
void ForEachParallel(int count, int threads, const std::function<void(int)>& fn);

// Where the builder finds the committed table (the source tree's copy).
std::string DefaultAnchorTablePath();

}  // namespace mkdata
