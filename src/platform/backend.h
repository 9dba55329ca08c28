// Console backends: what shows the grid and where device input comes from.
#pragma once
#include <memory>
#include <string>

#include "platform/console.h"

namespace travo::platform {

class Backend {
 public:
  virtual ~Backend() = default;
  // Draws the whole grid (page 0) and the cursor.
  virtual void Show(const Console& console) {}
  // Non-blocking read of one device event; false when none is waiting.
  virtual bool Poll(InputEvent& event) { return false; }
  // True when a person can type (a terminal): without a script, waits then
  // wait for ever; a backend without input makes them end the run instead.
  virtual bool HasInput() const { return false; }
  // The largest grid the device can show, in cells (a terminal: its size).
  // Headless: kHeadlessColumns x kHeadlessRows, so unattended runs lay their
  // screens out the same way on every machine.
  static constexpr int kHeadlessColumns = 160;
  static constexpr int kHeadlessRows = 50;
  virtual void LargestSize(int& columns, int& rows) const {
    columns = kHeadlessColumns;
    rows = kHeadlessRows;
  }
  virtual void Beep() {}
  virtual void SetTitle(const std::string& title) {}
  virtual void SetMouse(bool on) {}
  // Hands the terminal to another program and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}
};

std::unique_ptr<Backend> MakeHeadlessBackend();
// The ncursesw terminal backend. It restores the terminal when destroyed, at
// exit, and on SIGINT, SIGTERM, SIGHUP and crash signals.
std::unique_ptr<Backend> MakeTerminalBackend();

}  // namespace travo::platform
