// travo: high-precision solar-system ephemerides by numerical integration.
#include <string>
#include <vector>

#include "session/driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return travo::session::RunMain(args);
}
