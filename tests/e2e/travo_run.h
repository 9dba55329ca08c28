// Running the real travo binary headless with a key script, and reading the
// screens it dumps. Each run gets its own temporary directory holding
//   prog/  a minimal program directory (BIN ASC IMG CFG) given as TRAVO11DIR,
//   run/   the current directory of the program (files it writes land here),
//   dump/  the --dump directory.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// ---------------------------------------------------------------- tiny PNG

inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char ch : data) {
    crc ^= ch;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

inline void PutBig32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// An RGB PNG of one colour, the image data in a stored (uncompressed) zlib block.
inline std::string SolidPng(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) raw += {static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
  }
  uint32_t a = 1, c = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    c = (c + a) % 65521;
  }
  std::string z = "\x78\x01";
  z += '\x01';
  const uint16_t len = static_cast<uint16_t>(raw.size());
  z += static_cast<char>(len & 0xFF);
  z += static_cast<char>(len >> 8);
  z += static_cast<char>(~len & 0xFF);
  z += static_cast<char>((~len >> 8) & 0xFF);
  z += raw;
  PutBig32(z, (c << 16) | a);
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string out;
    PutBig32(out, static_cast<uint32_t>(data.size()));
    out += type + data;
    PutBig32(out, Crc32(type + data));
    return out;
  };
  std::string ihdr;
  PutBig32(ihdr, static_cast<uint32_t>(w));
  PutBig32(ihdr, static_cast<uint32_t>(h));
  ihdr += {8, 2, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) +
         chunk("IEND", "");
}

// ---------------------------------------------------------------- a run

struct Screen {
  std::vector<std::u32string> text;  // rows, one code point per cell
  std::vector<std::string> colours;  // rows, two hex digits per cell

  int Rows() const { return static_cast<int>(text.size()); }
  int Columns() const { return text.empty() ? 0 : static_cast<int>(text[0].size()); }
  // The cells from (row, col), both from 1, as UTF-8.
  std::string At(int row, int col, int length) const;
  std::string Row(int row) const { return At(row, 1, Columns()); }
  int Fg(int row, int col) const { return Hex(colours[row - 1][2 * (col - 1)]); }
  int Bg(int row, int col) const { return Hex(colours[row - 1][2 * (col - 1) + 1]); }
  static int Hex(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }
  // True when every cell from (row, col) for length cells has these colours.
  bool Coloured(int row, int col, int length, int fg, int bg) const {
    for (int c = col; c < col + length; ++c)
      if (Fg(row, c) != fg || Bg(row, c) != bg) return false;
    return true;
  }
};

inline std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4));
    char32_t v = n == 1 ? c : (c & (0x7F >> n));
    for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
      v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out += v;
    i += static_cast<size_t>(n);
  }
  return out;
}

inline std::string EncodeUtf8(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

inline std::string Screen::At(int row, int col, int length) const {
  if (row < 1 || row > Rows()) return "";
  const std::u32string& r = text[static_cast<size_t>(row - 1)];
  if (col < 1 || col > static_cast<int>(r.size())) return "";
  return EncodeUtf8(r.substr(static_cast<size_t>(col - 1), static_cast<size_t>(length)));
}

// A screen built from what it should show: blanks in yellow on blue, then
// texts put at their cells. Diff() names the first cells that differ.
struct ExpectedScreen {
  std::vector<std::u32string> text;
  std::vector<std::vector<int>> fg, bg;
  ExpectedScreen(int columns, int rows)
      : text(static_cast<size_t>(rows), std::u32string(static_cast<size_t>(columns), U' ')),
        fg(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns), 14)),
        bg(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(columns), 1)) {}
  void Put(int row, int col, const std::u32string& t, int f, int b = 1) {
    for (size_t i = 0; i < t.size(); ++i) {
      const size_t r = static_cast<size_t>(row - 1), c = static_cast<size_t>(col - 1) + i;
      text[r][c] = t[i];
      fg[r][c] = f;
      bg[r][c] = b;
    }
  }
  // The double-line frame in yellow on blue.
  void Frame() {
    const int rows = static_cast<int>(text.size()), cols = static_cast<int>(text[0].size());
    Put(1, 1, U"╔" + std::u32string(static_cast<size_t>(cols - 2), U'═') + U"╗", 14);
    Put(rows, 1, U"╚" + std::u32string(static_cast<size_t>(cols - 2), U'═') + U"╝", 14);
    for (int r = 2; r < rows; ++r) {
      Put(r, 1, U"║", 14);
      Put(r, cols, U"║", 14);
    }
  }
  template <class ScreenT>
  std::string Diff(const ScreenT& s) const {
    std::string out;
    int shown = 0;
    if (s.text.size() != text.size()) return "rows differ";
    for (size_t r = 0; r < text.size(); ++r) {
      if (s.text[r].size() != text[r].size()) return "columns differ in row " + std::to_string(r + 1);
      for (size_t c = 0; c < text[r].size(); ++c) {
        const int f = s.Fg(static_cast<int>(r + 1), static_cast<int>(c + 1));
        const int b = s.Bg(static_cast<int>(r + 1), static_cast<int>(c + 1));
        if (s.text[r][c] != text[r][c] || f != fg[r][c] || b != bg[r][c]) {
          if (shown++ < 5)
            out += "cell " + std::to_string(r + 1) + "," + std::to_string(c + 1) + ": got '" +
                   EncodeUtf8(std::u32string(1, s.text[r][c])) + "' " + std::to_string(f) + "/" +
                   std::to_string(b) + ", want '" + EncodeUtf8(std::u32string(1, text[r][c])) +
                   "' " + std::to_string(fg[r][c]) + "/" + std::to_string(bg[r][c]) + "\n";
        }
      }
    }
    return out;
  }
};

inline std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines;
  std::istringstream in(s);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct TravoRun {
  fs::path root, prog, cwd, dump;
  int status = -1;        // exit status (-1: killed or did not exit)
  std::string stderrText;

  // Number of screens dumped.
  int Dumps() const {
    int n = 0;
    while (fs::exists(ScreenPath(n + 1, ".txt"))) ++n;
    return n;
  }
  fs::path ScreenPath(int n, const char* ext) const {
    char name[32];
    std::snprintf(name, sizeof name, "screen-%04d%s", n, ext);
    return dump / name;
  }
  Screen Dump(int n) const {
    Screen s;
    for (const std::string& l : Lines(ReadText(ScreenPath(n, ".txt")))) s.text.push_back(DecodeUtf8(l));
    s.colours = Lines(ReadText(ScreenPath(n, ".col")));
    return s;
  }
  Screen Last() const { return Dump(Dumps()); }
  // The last dump whose text contains the needle (0 when none).
  int FindLast(const std::string& needle) const {
    for (int n = Dumps(); n >= 1; --n)
      if (ReadText(ScreenPath(n, ".txt")).find(needle) != std::string::npos) return n;
    return 0;
  }
  // The first dump whose text contains the needle (0 when none).
  int Find(const std::string& needle, int from = 1) const {
    for (int n = from; n <= Dumps(); ++n)
      if (ReadText(ScreenPath(n, ".txt")).find(needle) != std::string::npos) return n;
    return 0;
  }
};

// The lines of a report file in the run's directory (without the final empty one).
inline std::vector<std::string> ReportLines(const TravoRun& run, const char* name) {
  return Lines(ReadText(run.cwd / name));
}

// The run directories of this test program, removed when it exits.
inline std::vector<fs::path>& RunRoots() {
  static std::vector<fs::path> roots;
  static const bool registered = [] {
    std::atexit([] {
      std::error_code ec;
      for (const fs::path& root : RunRoots()) fs::remove_all(root, ec);
    });
    return true;
  }();
  (void)registered;
  return roots;
}

// A fresh run directory with the fixture program directory, or, with
// realData, the data directories the build made (TRAVO_BUILD_DIR).
inline TravoRun MakeRun(const std::string& testName, bool realData = false) {
  TravoRun run;
  run.root = fs::temp_directory_path() / ("travo-e2e-" + testName + "-" + std::to_string(::getpid()));
  fs::remove_all(run.root);
  RunRoots().push_back(run.root);
  run.prog = run.root / "prog";
  run.cwd = run.root / "run";
  run.dump = run.root / "dump";
  fs::create_directories(run.cwd);
  if (realData) {
    run.prog = TRAVO_BUILD_DIR;
    return run;
  }
  WriteText(run.prog / "ASC/TITLE.110",
            "#### BANNER LINE ONE ####\n#### BANNER LINE TWO ####\n"
            "#### BANNER LINE THREE ##\n#### BANNER LINE FOUR ###\n");
  std::string colours;
  for (int i = 0; i < 32; ++i) colours += "200, 100, 50\n";
  WriteText(run.prog / "ASC/COLORS.DAT", colours);
  WriteText(run.prog / "BIN/PRECDAT.BIN", std::string(20040, '\0'));
  WriteText(run.prog / "CFG/GEOLOC.CRD", " 51.477811  -0.001475     46.0\nGreenwich\n");
  for (int f = 0; f < 69; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG/TRECL%03d.PNG", f);
    WriteText(run.prog / name, SolidPng(16, 12, static_cast<uint8_t>(3 * f), 90, 200));
  }
  // A one-body state file for kinds 1..5 with two records, E = 0 and E = 20000
  // (JD 2471545.5): the allowed years are 1986..2068.
  std::string dataSet(2 + 2 * (4 + 36), '\0');
  dataSet[0] = 1;
  dataSet[2 + 40] = static_cast<char>(20000 & 0xFF);
  dataSet[2 + 40 + 1] = static_cast<char>(20000 >> 8);
  for (const char* name : {"PL421F.BIN", "PL421O.BIN", "PL406FN.BIN", "PL406ON.BIN", "PL406SHF.BIN"})
    WriteText(run.prog / "BIN" / name, dataSet);
  return run;
}

// A run on the build's data whose CFG/ is a copy of its own (BIN, ASC and IMG
// linked): the settings the session writes back stay in the run.
inline TravoRun ScratchDataRun(const std::string& testName) {
  TravoRun run = MakeRun(testName, false);
  fs::remove_all(run.prog);
  fs::create_directories(run.prog);
  const fs::path build = TRAVO_BUILD_DIR;
  for (const char* dir : {"BIN", "ASC", "IMG"}) fs::create_directory_symlink(build / dir, run.prog / dir);
  fs::copy(build / "CFG", run.prog / "CFG", fs::copy_options::recursive);
  return run;
}

// Runs travo in run.cwd with TRAVO11DIR = run.prog, headless, the key script
// and the dump directory; extra arguments after them. Killed after `seconds`
// (runs that integrate for centuries give a busy machine more time).
// inChild runs in the child just before the program starts (limits, another user).
inline void Start(TravoRun& run, const std::string& keys, const std::vector<std::string>& extra = {},
                  bool setProgramDir = true, int seconds = 30,
                  const std::function<void()>& inChild = {}) {
  const fs::path errPath = run.root / "stderr.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(run.cwd.c_str()) != 0) ::_exit(126);
    const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) ::dup2(fd, 2);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    // A library the user of this machine imported must not stand in for the fixture's.
    ::setenv("XDG_DATA_HOME", (run.root / "data-home").c_str(), 1);
    if (setProgramDir) ::setenv("TRAVO11DIR", run.prog.c_str(), 1);
    else ::unsetenv("TRAVO11DIR");
    if (inChild) inChild();
    std::vector<std::string> args = {TRAVO_BIN, "--headless", "--dump", run.dump.string(),
                                     "--keys-text", keys};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(TRAVO_BIN, argv.data());
    ::_exit(127);
  }
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const pid_t r = ::waitpid(pid, &wstatus, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  run.stderrText = ReadText(errPath);
}

}  // namespace e2e
