// DEMO.SLX: a minor-body state file of a few real asteroids and a comet, so
// the main menu's file start works on a fresh machine.
//
// Source: kstars-data's asteroids.dat and comets.dat (JSON exports of the JPL
// Small-Body Database query API: a "fields" list naming the columns and a
// "data" list of rows, numbers mostly as strings). The asteroid elements share
// the epoch MJD 59800 (JD 2459800.5), which becomes the file's epoch. The
// comet's elements have their own epoch; its state at JD 2459800.5 is the
// two-body motion on them (mean anomaly from the time of perihelion), which
// the program then integrates with the planets like the rest.
//
// Elements are heliocentric, ecliptic and equinox J2000; the states are
// written equatorial J2000 in Gm and km/s by the program's own conversion and
// file writer.
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/session_state.h"
#include "core/time_origins.h"
#include "files/kepler.h"
#include "files/saved_state.h"
#include "mkdata.h"
#include "output.h"

namespace mkdata {

namespace {

using travo::Real;
namespace files = travo::files;

constexpr double kDemoEpochMjd = 59800;  // the asteroids' common element epoch
constexpr double kMjdToJd = 2400000.5;

// Asteroid numbers (Ceres, Pallas and Vesta are major bodies of the full sets).
const int kAsteroids[] = {3, 10, 16, 433};  // Juno, Hygiea, Psyche, Eros
const char* const kComet = "67P/Churyumov-Gerasimenko";
const char* const kCometName = "67P/C-G";  // 9 characters at most
// Comet brightness slope 2.5 n with the customary n = 4 (JPL lists none here).
constexpr double kCometSlope = 10;
// The comet library's scale of the non-gravitational line (none are known here).
constexpr double kCometScale = 0.1111;
// The comet radius field, negative: the mark the program gives comets.
constexpr double kCometRadius = -0.03125;

nlohmann::json LoadTable(const std::string& path) {
  RequireSource(path, "kstars-data");
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

std::map<std::string, size_t> Columns(const nlohmann::json& t) {
  std::map<std::string, size_t> c;
  const auto& f = t.at("fields");
  for (size_t i = 0; i < f.size(); ++i) c[f[i].get<std::string>()] = i;
  return c;
}

double Number(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return std::stod(v.get<std::string>());
  throw std::runtime_error("missing value in the small-body table");
}

std::string Trimmed(const std::string& t) {
  const size_t a = t.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(' ') - a + 1);
}

}  // namespace

void BuildDemoFile(const Context& ctx) {
  const nlohmann::json ast = LoadTable("/usr/share/kstars/asteroids.dat");
  const nlohmann::json com = LoadTable("/usr/share/kstars/comets.dat");
  const auto ac = Columns(ast), cc = Columns(com);

  travo::SessionState s;
  s.dataSetKind = 3;
  travo::SetAstronomicalUnit(s);
  s.majorCount = 0;  // every body of the file is a minor body
  travo::BodySet b;
  b.Allocate(16);
  std::vector<int> colours(b.x.size(), 0);
  files::StateCopies copies;
  copies.Resize(b.x.size());
  const Real epochJd = kDemoEpochMjd + kMjdToJd;

  int n = 0;
  auto add = [&](const std::string& name, files::OrbitalElements el, double mass, double radius,
                 double magnitude, const double ng[4]) {
    files::KeplerContext k;
    k.AU = s.AU;
    const files::StateVector sv = files::ElementsToState(el, k);
    if (k.tooManyIterations) throw std::runtime_error("Kepler solver failed for " + name);
    ++n;
    b.name[n] = name;
    b.mass[n] = mass;
    b.fileMass[n] = mass;
    b.radius[n] = std::fabs(radius);
    b.radiusFlag[n] = radius < 0 ? travo::kOn : travo::kOff;
    b.magnitudeParameter[n] = magnitude;
    b.solarTermCorrectionBase[n] = 0;  // computed from the orbit when the file is read
    b.ngA1[n] = ng[0], b.ngA2[n] = ng[1], b.ngA3[n] = ng[2], b.ngScale[n] = ng[3];
    copies.x[n] = static_cast<double>(sv.x), copies.y[n] = static_cast<double>(sv.y);
    copies.z[n] = static_cast<double>(sv.z), copies.vx[n] = static_cast<double>(sv.vx);
    copies.vy[n] = static_cast<double>(sv.vy), copies.vz[n] = static_cast<double>(sv.vz);
  };

  for (int number : kAsteroids) {
    const nlohmann::json* row = nullptr;
    const std::string prefix = std::to_string(number) + " ";
    for (const auto& r : ast.at("data"))
      if (Trimmed(r[ac.at("full_name")].get<std::string>()).rfind(prefix, 0) == 0) {
        row = &r;
        break;
      }
    if (row == nullptr) throw std::runtime_error("asteroid " + std::to_string(number) + " not in asteroids.dat");
    const auto& r = *row;
    if (Number(r[ac.at("epoch_mjd")]) != kDemoEpochMjd)
      throw std::runtime_error("asteroid " + std::to_string(number) + " has another element epoch");
    files::OrbitalElements el;
    el.e = Number(r[ac.at("e")]);
    el.a = Number(r[ac.at("a")]);
    el.i = Number(r[ac.at("i")]);
    el.node = Number(r[ac.at("om")]);
    el.argPerihelion = Number(r[ac.at("w")]);
    el.meanAnomaly = Number(r[ac.at("ma")]);
    el.epoch = epochJd;
    // "     3 Juno (A804 RA)": the name after the number.
    std::string full = Trimmed(r[ac.at("full_name")].get<std::string>());
    std::string name = full.substr(prefix.size());
    name = name.substr(0, name.find(" ("));
    const double diameterKm = r[ac.at("diameter")].is_null() ? 0 : Number(r[ac.at("diameter")]);
    // Massless test bodies; A1 0, A2 and A3 (the orbit-uncertainty figures) 0, the number.
    const double ng[4] = {0, 0, 0, static_cast<double>(number)};
    add(name.substr(0, 9), el, 0, diameterKm * 1e-6 / 2, Number(r[ac.at("H")]), ng);
  }

  {
    const nlohmann::json* row = nullptr;
    for (const auto& r : com.at("data"))
      if (Trimmed(r[cc.at("full_name")].get<std::string>()) == kComet) {
        row = &r;
        break;
      }
    if (row == nullptr) throw std::runtime_error(std::string(kComet) + " not in comets.dat");
    const auto& r = *row;
    files::OrbitalElements el;
    el.q = Number(r[cc.at("q")]);
    el.e = Number(r[cc.at("e")]);
    el.i = Number(r[cc.at("i")]);
    el.argPerihelion = Number(r[cc.at("w")]);
    el.node = Number(r[cc.at("om")]);
    el.tp = Number(r[cc.at("tp")]);
    el.meanAnomaly = 0;  // from the time of perihelion, at the file's epoch
    el.epoch = epochJd;
    // The comet library's layout: the total magnitude M1 in the mass field
    // (a flagged body heavier than 1 becomes massless), the slope as the
    // magnitude parameter.
    const double ng[4] = {0, 0, 0, kCometScale};
    add(kCometName, el, Number(r[cc.at("M1")]), kCometRadius, kCometSlope, ng);
  }

  files::WriteContext w;
  w.state = &s;
  w.bodies = &b;
  const std::string text =
      files::MinorStateFileText(w, n, static_cast<double>(epochJd - travo::kJulianDayJ2000), copies);
  WriteOutputFile(ctx, ".", "DEMO.SLX",
                  text, "4 asteroids and comet 67P, JD 2459800.5 (kstars-data, JPL SBDB)");
}

}  // namespace mkdata
