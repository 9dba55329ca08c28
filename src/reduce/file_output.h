// Multi-record ephemeris files: the set-up dialog, one ".OUT" file per shown
// body with one record per output step, the log OUTPUT.LOG of all bodies,
// and the progress display of the run.
//
// A run writes every file to a temporary beside it (core/safe_write.h) and
// replaces the old files only at its end (Commit): a run that is killed, or
// that fails (a full disk), leaves the old files as they were.
// File names come from the body names, reduced to safe characters.
#pragma once
#include <string>
#include <vector>

#include "core/body_set.h"
#include "core/safe_write.h"
#include "reduce/elements_screen.h"
#include "reduce/ephemeris_tables.h"

namespace travo::platform {
class Console;
}

namespace travo::reduce {

struct FileOutputSettings {
  int outputSelection = 0;  // -1 only minor bodies (S), 0 all bodies (Y), 1 only major bodies (M)
  int recordCount = 100;
  double runSpan = 0;       // days: outputStep * recordCount
  bool logEnabled = true;   // recordCount < 4097
  int timeColumnKind = 0;   // 0 Date, 1 JD, 2 Jy, 3 JCy, 4 JMy
  bool firstRecord = false; // the next record creates the files and their headers
};

constexpr int kLastFileBody = kFileConsoleRows - 9;  // 1015
constexpr int kLogRecordLimit = 4097;                // OUTPUT.LOG only below this many records

// The set-up dialog on a prepared screen (frame drawn or cleared by the
// caller). bodyCount N; firstBody 1 for heliocentric output, else 0;
// outputStep in days. Returns false when the answer was not Y, M or S (no
// file is touched then); otherwise the settings are filled in, the
// "Writing Output" screen with its empty bar is shown, and true is returned.
bool FileOutputSetup(platform::Console& console, const BodySet& bodies, bool elementsActive,
                     int firstBody, double outputStep, FileOutputSettings& settings);

// Whether body i gets a file under the selection (majorCount the last major body).
bool SelectedForOutput(int body, int selection, int majorCount);

// The file name of every body 0..last: the first 8 characters of the name
// without leading and trailing blanks, upper case, ".OUT". Characters other
// than letters, digits, '-', '_' and '+' become '_', so no name holds a path;
// an empty name becomes "BODY" + the index. When a name is already taken by
// an earlier body, "_" + the body index is appended ("ASTEROID_14.OUT").
std::vector<std::string> OutputFileNames(const BodySet& bodies, int last);

// The time column for J (full Julian Day; UT when Delta-T is on) with the
// masks of the angular or of the rectangular and element files.
// zoneOffsetDays shifts the date text (local time of the horizontal layout).
std::string TimeColumn(int kind, double J, bool angular, double zoneOffsetDays = 0);
// Time header of the element files ("      Date       ", "        JD  " ...).
std::string ElementsTimeHeader(int kind);
// Header lines of the element files.
std::vector<std::string> ElementsFileHeader(const std::string& name9, int timeColumnKind,
                                            int elementPair);

// The open files of a run.
class OutputFiles {
 public:
  OutputFiles() = default;
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;
  // A run not finished with CloseAll replaces nothing.
  ~OutputFiles() { Abandon(); }

  // Starts the replacement of dir + name with the header lines (written to
  // its temporary) and keeps it for appending. body is -1 for the log.
  // Returns false (and the error text) when the temporary cannot be written;
  // the old file of that name is kept.
  bool Create(const std::string& dir, const std::string& name, int body,
              const std::vector<std::string>& header, std::string& error);
  // Appends complete lines to file k's temporary: at once when the flush
  // interval is 0, else with the other files' pending lines once the
  // interval has passed since the last flush (and at Commit).
  bool Append(size_t k, const std::string& lines);
  // Writes every file's pending lines; false when a write failed.
  bool FlushAll();
  // The run is complete (or was stopped by the user): the pending lines are
  // written and every temporary is renamed over its file. When any write
  // failed nothing is renamed and false is returned: the old files stay.
  bool Commit();
  bool CloseAll();  // the same as Commit (the end of a run, or a new run's first record)
  // Drops the run: the temporaries are removed, the old files stay.
  void Abandon();
  // errno of the first failed write (0 none).
  int Error() const { return error_; }
  void SetFlushInterval(double seconds) { flushInterval_ = seconds; }

  size_t Count() const { return files_.size(); }
  int Body(size_t k) const { return files_[k].body; }
  const std::string& Path(size_t k) const { return files_[k].path; }
  // Index of the log, or -1.
  int LogIndex() const;

 private:
  struct File {
    std::string path;
    int body = -1;
    FileReplacement out;  // kept open for the first files; later ones are reopened
    std::string pending;  // complete lines not yet written
  };
  bool Write(size_t k);
  std::vector<File> files_;
  double flushInterval_ = 0.25;  // seconds
  double lastFlush_ = 0;
  bool failed_ = false;
  int error_ = 0;
};

// Everything a record needs besides the tables.
struct FileRecordContext {
  std::string dir;          // where the files go ("" the current directory)
  double deltaTDays = 0;    // zero when Delta-T is off
  bool deltaTOn = false;
};

// One output step of the ephemeris layouts (rectangular, equatorial,
// ecliptic or horizontal by the options of the table context, whose
// consoleRows should be kFileConsoleRows). On the first record the files are
// created with their headers. Returns "" or the error text.
std::string WriteEphemerisRecords(const TableContext& table, const FileRecordContext& record,
                                  FileOutputSettings& settings, OutputFiles& files);

// One output step of the element files.
std::string WriteElementRecords(const ElementsScene& scene, const ElementsSettings& elements,
                                const BodySet& bodies, const EphemerisOptions& options,
                                const FileRecordContext& record, FileOutputSettings& settings,
                                OutputFiles& files);

// The progress bar of a run with its time estimate and the Esc, Esc stop.
struct ProgressDisplay {
  int bar = 0;
  int percent = 0;
  int counter = -10;        // percent updates before the estimate starts
  double lastDraw = -1e300; // seconds of the last redraw
  double refTime = 0, refFraction = 0;
  void Reset(double now) {
    bar = 0, percent = 0, counter = -10, lastDraw = -1e300;
    refTime = now, refFraction = 0;
  }
};

// Updates the display for the fraction f of the run covered at time now
// (seconds) and reads a key without waiting. Returns true when Esc was
// pressed twice (stop the run).
bool UpdateProgress(platform::Console& console, ProgressDisplay& progress, double fraction,
                    double now, bool adaptiveStep);

}  // namespace travo::reduce
