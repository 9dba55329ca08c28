// What each planetary data set holds: bodies in file order, span and spacing.
// Epochs are whole days E (JD = E + 2451545.5, 0h TT), multiples of the spacing,
// so every set has a record at E = 0 (2000 January 1.0 TT).
#pragma once
#include <vector>

#include "reference.h"

namespace mkdata {

struct DataSetKind {
  int kind;
  std::vector<RefBody> bodies;  // file order
  int firstE, lastE;            // record epochs, days from JD 2451545.5
  int spacing;                  // days
};

const std::vector<DataSetKind>& DataSetKinds();

}  // namespace mkdata
