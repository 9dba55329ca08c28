// The dialogs themselves, driven by typed keys: the date, output step, scale
// factor and reference-year dialogs, the asteroid and comet prompts, the
// Delta-T menu, the site dialog, the search set-up (keys Y and I), the
// dynamical options panel, the centre-body box and the hide/show list. The
// first byte picks the dialog; every further byte is a key (printable
// characters as typed, line feed = Enter, 0x1B = Esc, 0x08 = Backspace,
// 0x01..0x04 = the arrow keys). The fixtures (small libraries, site list,
// search bodies) are made once; what a dialog writes goes to a scratch
// directory, the user's settings included (XDG_CONFIG_HOME points there).
// Nothing depends on the folder the fuzzer is started from: it may hold any
// files, and the corpus paths given relative to it stay valid.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalog/asteroids.h"
#include "catalog/comets.h"
#include "catalog/sites.h"
#include "catalog/stars.h"
#include "core/body_set.h"
#include "core/dynamical_options.h"
#include "core/session_state.h"
#include "fuzz_input.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/key_script.h"
#include "reduce/body_dialogs.h"
#include "reduce/delta_t_menu.h"
#include "reduce/site_dialog.h"
#include "reduce/ephemeris_options.h"
#include "search/setup.h"
#include "session/catalog_dialogs.h"
#include "session/dialogs.h"
#include "session/options_panel.h"
#include "timescale/delta_t.h"

using namespace travo;

namespace {

struct Fixtures {
  SessionState state;
  std::vector<catalog::GeoPlace> places;
  std::vector<std::string> names = {"Sun      ", "Mercury  ", "Venus    ", "Earth    ",
                                    "Mars     ", "Jupiter  ", "Saturn   ", "Uranus   ",
                                    "Neptune  ", "Pluto    ", "Moon     ", "Ceres    "};
  catalog::StarCatalogue stars;
  timescale::DeltaTSettings deltaT;
  bool deltaTAutomatic = false;

  BodySet bodies;

  Fixtures() {
    const fuzz::Scratch& dir = fuzz::Scratch::Get();
    ::setenv("XDG_CONFIG_HOME", (dir.Dir() + "config").c_str(), 1);
    bodies.Allocate(40);
    bodies.bodyCount = static_cast<int>(names.size()) - 1;
    for (size_t i = 0; i < names.size(); ++i) bodies.name[i] = names[i];
    state.binDir = state.cfgDir = state.ascDir = dir.Dir();
    state.bodyCapacity = 40;

    // Two asteroids, the first with uncertainties.
    std::vector<catalog::AsteroidRecord> records;
    for (int n = 1; n <= 2; ++n) {
      catalog::AsteroidSource src;
      src.number = n;
      src.name = n == 1 ? "Ceres" : "Pallas";
      src.H = 3.3 + n;
      src.diameterKm = 500;
      src.albedo = 0.1;
      src.elements = catalog::AsteroidElements{0.08 * n, 10.0 * n, 73, 80, 2.77, 291};
      records.push_back(catalog::MakeAsteroidRecord(src));
    }
    dir.Put(catalog::kAsteroidLibraryFile, catalog::EncodeAsteroidLibrary(-2459800.5, records, 2));
    std::vector<catalog::UncertaintyRecord> u(3);
    u[1].flag = 1;
    u[1].sigma.fill(1000);
    dir.Put(catalog::kUncertaintyFile, catalog::EncodeUncertaintyFile(u));
    dir.Put("FILTER.AST", catalog::AsteroidFilterText(catalog::DefaultAsteroidFilter()));

    // Two comets.
    std::string comets;
    for (int k = 0; k < 2; ++k) {
      catalog::CometRecord r;
      catalog::SetCometNames(k ? "2P" : "1P", k ? "Encke" : "Halley", r);
      r.epoch = 2446470;
      r.h100 = 550;
      r.slope100 = 1000;
      r.e = k ? 0.85 : 0.967;
      r.i = k ? 11.8 : 162.3;
      r.argPerihelion = 111.3;
      r.node = 58.4;
      r.q = k ? 0.34 : 0.587;
      r.tp = 2446470.9;
      comets += catalog::EncodeCometRecord(r);
    }
    dir.Put(catalog::kCometLibraryFile, comets);

    dir.Put("DELTAT.COF", "62.92\n0.32217\n0.005589\n");
    dir.Put("GEOLOC.CRD", " 51.477811  -0.001475     46.0\nGreenwich\n");
    dir.Put("OBSCODES.DIS", "000  0.778730  0.624110   0.00000\n568  0.337250  0.941710 204.52780\n");
    dir.Put("OBSCODES.NAM", "000 Greenwich\n568 Mauna Kea\n");
    places = {{"Greenwich", "England", 51.48, 0.0, 46}, {"Aachen", "Germany", 50.77, 6.1, 177},
              {"Aalborg", "Jylland, Denmark", 57.1, 9.85, 2}};

    stars.count = 2;
    stars.slots = 3;
    for (auto* v : {&stars.xi, &stars.yi, &stars.zi, &stars.ordinal, &stars.catalogueNumber,
                    &stars.motion1, &stars.motion2, &stars.motion3, &stars.magnitudeCode,
                    &stars.errorCode, &stars.starCode})
      v->assign(4, 0);
    for (auto* v : {&stars.x, &stars.y, &stars.z}) v->assign(4, 0.0);
    stars.catalogueNumber = {0, 48915, 124897, 0};
  }
};

// The keys of the input as a script that always parses.
std::string KeysOf(const uint8_t* data, size_t size) {
  // Bytes with no key assigned, such as 0x05 or 0x80, are dropped, so any input gives a valid
  // script. For example the bytes 'A', 0x0A, '{' become "A{Enter}{{".
  std::string keys;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = data[i];
    if (c == '\n') keys += "{Enter}";
    else if (c == 0x1b) keys += "{Esc}";
    else if (c == 0x08) keys += "{Backspace}";
    else if (c == 0x01) keys += "{Up}";
    else if (c == 0x02) keys += "{Down}";
    else if (c == 0x03) keys += "{Left}";
    else if (c == 0x04) keys += "{Right}";
    else if (c == '{') keys += "{{";
    else if (c >= 0x20 && c < 0x7f) keys += static_cast<char>(c);
  }
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixtures f;
  if (size < 1) return 0;
  const int dialog = data[0] % 13;
  platform::Console console(platform::MakeHeadlessBackend());
  console.Resize(dialog == 8 || dialog == 9 ? 180 : 99, 26);
  console.SetScript(platform::ParseKeyScript(KeysOf(data + 1, size - 1), false));
  const fuzz::Scratch& dir = fuzz::Scratch::Get();
  SessionState state = f.state;
  try {
    fuzz::Guard([&] {
      switch (dialog) {
        case 0: {
          session::AskDateOptions o;
          o.searchConfigured = size % 2;
          session::AskDate(console, o);
          break;
        }
        case 1: session::AskTabStep(console, 81); break;
        case 2: session::AskScaleFactor(console, 61, size % 2); break;
        case 3: session::AskReferenceYear(console); break;
        case 4: {
          session::AsteroidDialogOptions o;
          o.workDir = dir.Dir();
          o.seed = 1;
          o.runEditor = [](const std::string&) { return 0; };
          session::SelectAsteroids(console, state, 13, o);
          break;
        }
        case 5: {
          session::CometDialogOptions o;
          o.workDir = dir.Dir();
          session::SelectComet(console, state, o);
          break;
        }
        case 6: {
          timescale::DeltaTSettings settings = f.deltaT;
          reduce::DeltaTMenu(console, settings, dir.Dir(), 3, 62);
          break;
        }
        case 7: reduce::SiteDialog(console, state, f.places); break;
        case 10: {
          DynamicalOptions options;
          int order = 0;
          double tidal = 0;
          session::ShowDynamicalOptions(console, options, order, tidal, size % 2 ? -1 : 0, 3, 62, dir.Dir());
          break;
        }
        case 11: {
          BodySet bodies = f.bodies;
          reduce::ChooseCentreBody(console, state, bodies);
          break;
        }
        case 12: {
          reduce::EphemerisOptions options;
          reduce::HideShowBodies(console, f.bodies, options, 3, 78, 0);
          break;
        }
        default: {
          search::SetupContext context;
          context.bodyCount = static_cast<int>(f.names.size()) - 1;
          context.names = &f.names;
          context.stars = &f.stars;
          context.topocentric = size % 2;
          timescale::DeltaTSettings deltaT;
          bool automatic = false;
          context.deltaT = &deltaT;
          context.deltaTAutomatic = &automatic;
          search::SearchSettings settings;
          search::SetUpSearch(console, dialog == 8 ? 'Y' : 'I', context, settings, dir.Dir());
          break;
        }
      }
    });
  } catch (const platform::ScriptExhausted&) {
    // The keys ran out: the dialog was waiting for more.
  }
  return 0;
}
