// A comet record with fixed elements under the given names, for the comet
// library and dialog tests.
#pragma once
#include <string>

#include "catalog/comets.h"

namespace comet_library {

using namespace travo::catalog;

inline CometRecord Comet(const std::string& designation, const std::string& name, double q = 1.0) {
  CometRecord r;
  SetCometNames(designation, name, r);
  r.epoch = 2460000;
  r.h100 = 1050;
  r.slope100 = 1000;
  r.e = 0.6;
  r.i = 12.5;
  r.argPerihelion = 200.25;
  r.node = 80.5;
  r.q = q;
  r.tp = 2460100.25;
  r.nonGrav = {1.5e-9f, -2.5e-10f, 0};
  return r;
}

}  // namespace comet_library
