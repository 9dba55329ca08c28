// Start-up cost of the program: the time from launch to the main menu and the
// resident memory at the menu, for the default body capacity and a larger one.
//
// Each run starts the real `travo` built beside this benchmark, headless, in a
// fresh temporary directory, with the data directories found beside the
// executable. The script presses a key at once (no title animation wait),
// then an ignored key, holds the menu for 300 ms and quits. (While a {Wait}
// holds a script the screens' prescribed pauses run at full length; before
// it they are cut short as for any scripted run, so the figures below leave
// out the 2 x 250 ms frame pauses a person would see.)
//   - "to menu": launch until the menu's screen dump appears (--dump: this
//     includes writing the title's dump and picture);
//   - "whole run": launch to exit without dumps ({Enter}{Esc});
//   - VmRSS / VmHWM read from /proc/PID/status while the menu waits.
//
// Usage: bench_startup [RUNS]   (runs per configuration, default 15)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string TravoPath() {
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "travo";
  return (fs::path(std::string(buffer, static_cast<size_t>(n))).parent_path() / "travo").string();
}

pid_t Launch(const std::string& travo, const fs::path& cwd, const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::unsetenv("TRAVO11DIR");
    std::FILE* null = std::freopen("/dev/null", "w", stderr);
    (void)null;
    std::vector<std::string> all = {travo, "--headless"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(travo.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

long StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

struct Sample {
  double toMenuMs = 0, wholeRunMs = 0;
  long rssKb = 0, hwmKb = 0;
  bool ok = false;
};

Sample Measure(const std::string& travo, const std::vector<std::string>& tail, int index) {
  Sample s;
  const fs::path dir = fs::temp_directory_path() /
                       ("travo-bench-startup-" + std::to_string(::getpid()) + "-" + std::to_string(index));
  fs::remove_all(dir);
  fs::create_directories(dir);

  // Launch to the menu, and the memory while the menu waits.
  std::vector<std::string> args = {"--dump", (dir / "d").string(), "--keys-text",
                                   "{Enter}{F1}{Wait 300}{Esc}"};
  args.insert(args.end(), tail.begin(), tail.end());
  const auto t0 = Clock::now();
  pid_t pid = Launch(travo, dir, args);
  const fs::path menu = dir / "d/screen-0002.txt";
  while (!fs::exists(menu)) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return s;  // ended before the menu
    if (Clock::now() - t0 > std::chrono::seconds(30)) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return s;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  s.toMenuMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  s.rssKb = StatusField(pid, "VmRSS");
  s.hwmKb = StatusField(pid, "VmHWM");
  int status = 0;
  ::waitpid(pid, &status, 0);

  // The whole run without dumps.
  std::vector<std::string> plain = {"--keys-text", "{Enter}{Esc}"};
  plain.insert(plain.end(), tail.begin(), tail.end());
  const auto t1 = Clock::now();
  pid = Launch(travo, dir, plain);
  int status2 = 0;
  ::waitpid(pid, &status2, 0);
  s.wholeRunMs = std::chrono::duration<double, std::milli>(Clock::now() - t1).count();
  s.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && WIFEXITED(status2) &&
         WEXITSTATUS(status2) == 0;
  fs::remove_all(dir);
  return s;
}

void Report(const char* name, std::vector<double> v, const char* unit) {
  std::sort(v.begin(), v.end());
  std::printf("  %-22s median %8.2f %s   min %8.2f   max %8.2f\n", name, v[v.size() / 2], unit,
              v.front(), v.back());
}

}  // namespace

constexpr char kUsage[] =
    "usage: bench_startup [RUNS]\n"
    "Launch-to-menu time and resident memory of the travo beside this program (headless),\n"
    "RUNS runs (default 15) for the default body capacity and for 20000.\n";

int main(int argc, char** argv) {
  bench::CheckArgs(argc, argv, kUsage, true);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::string travo = TravoPath();
  std::printf("startup benchmark: %s, %d runs per configuration\n", travo.c_str(), runs);
  const struct {
    const char* name;
    std::vector<std::string> tail;
  } configs[] = {{"default capacity (8016)", {}}, {"capacity 20000", {"20001"}}};
  int index = 0;
  for (const auto& c : configs) {
    std::vector<double> toMenu, whole, rss, hwm;
    for (int i = 0; i < runs; ++i) {
      const Sample s = Measure(travo, c.tail, index++);
      if (!s.ok) {
        std::printf("%s: run %d failed (are the data directories built beside travo?)\n", c.name, i);
        return 1;
      }
      toMenu.push_back(s.toMenuMs);
      whole.push_back(s.wholeRunMs);
      rss.push_back(static_cast<double>(s.rssKb) / 1024.0);
      hwm.push_back(static_cast<double>(s.hwmKb) / 1024.0);
    }
    std::printf("%s\n", c.name);
    Report("launch to menu", toMenu, "ms");
    Report("whole run, no dumps", whole, "ms");
    Report("VmRSS at the menu", rss, "MiB");
    Report("VmHWM at the menu", hwm, "MiB");
  }
  return 0;
}
