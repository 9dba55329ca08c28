// A child process on a pseudo-terminal for the tests of terminal handling:
// its output collected without blocking, keys sent, its end awaited and the
// terminal modes it left read back. The owner forks the child (forkpty) and
// hands over the pid and the master side.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace pty_test {

class PtyChild {
 public:
  PtyChild() = default;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  pid_t Pid() const { return pid_; }

  // Reads the output until it holds the text after `from` (false after
  // `limit`: generous, as a loaded machine may be slow to start a program).
  bool WaitOutput(const std::string& text, size_t from = 0,
                  std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Drain();
      if (output_.find(text, from) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits for the end and returns the wait status; -1 when it did not end in time.
  int Wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Drain();
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        Drain();
        return status;
      }
      if (std::chrono::steady_clock::now() >= deadline) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The pseudo-terminal's modes as the child left them.
  termios Modes() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }
  const std::string& Output() const { return output_; }

 protected:
  // After forkpty in the parent: the child and the non-blocking master side.
  void Adopt(pid_t pid, int master) {
    pid_ = pid;
    master_ = master;
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  void Drain() {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      output_.append(buf, static_cast<size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string output_;
};

}  // namespace pty_test
