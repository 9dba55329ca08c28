// The title screen's animation on a headless console whose clock is a fake
// one that advances only when the program sleeps: which picture is up when
// the key arrives shows the order and the timing of the frames. The run-timer
// scale is measured against the real clocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/backend.h"
#include "platform/canvas.h"
#include "platform/key_script.h"
#include "platform/system.h"
#include "session/screens.h"

namespace travo::session {
namespace {

namespace fs = std::filesystem;

class FakeClock : public platform::System {
 public:
  double WallClockSeconds() override { return 1.8e9 + t_; }
  double MonotonicSeconds() override { return t_; }
  void SleepMilliseconds(int ms) override { t_ += ms / 1000.0; }

 private:
  double t_ = 0;
};

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("travo_title_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "IMG");
    // Frame f is a 40 x 30 picture of red 3 f, green 90, blue 200.
    for (int f = 0; f < 69; ++f) {
      platform::Canvas c(40, 30);
      c.Clear(platform::Rgb(3 * f, 90, 200));
      ASSERT_TRUE(c.SavePng(TitlePicturePath((dir_ / "IMG/").string(), f)));
    }
    session_.state.imgDir = (dir_ / "IMG/").string();
    session_.tables.bannerLines = {"B1", "B2", "B3", "B4"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the title with the script; returns the frame shown when it ended
  // (from the picture dumped with the title), -1 when there is none.
  int FrameAtKey(const std::string& keys, bool fakeClock = true) {
    console_ = std::make_unique<platform::Console>(platform::MakeHeadlessBackend());
    if (fakeClock) console_->UseSystem(clock_);
    console_->SetScript(platform::ParseKeyScript(keys, false));
    const fs::path dump = dir_ / ("dump" + std::to_string(++runs_));
    console_->SetDumpDir(dump.string());
    session_.console = console_.get();
    ShowTitleScreen(session_);
    platform::Canvas picture(400, 288);
    if (!picture.DisplayBitmap((dump / "picture-0001.png").string(), 0, 0)) return -1;
    const int32_t centre = picture.GetPixel(200, 144);
    if ((centre >> 8 & 255) != 90 || (centre >> 16 & 255) != 200) return -1;
    return (centre & 255) / 3;
  }

  fs::path dir_;
  Session session_;
  FakeClock clock_;
  std::unique_ptr<platform::Console> console_;
  int runs_ = 0;
};

TEST_F(TitleTest, FramesForwardThenOddFramesBackThenAgain) {
  // The frame is drawn 250 ms after the start; forward frames every 50 ms;
  // a 600 ms pause after frame 68; frames 67, 65, .. 1 every 30 ms; 1000 ms; again.
  const struct {
    const char* keys;
    int frame;
  } cases[] = {
      {"{Enter}", 0},
      {"{Wait 1025}{Enter}", 15},   // 0.25 + 15 x 0.05 = 1.00
      {"{Wait 3680}{Enter}", 68},   // frame 68 from 3.65 s
      {"{Wait 4200}{Enter}", 68},   // still in the pause
      {"{Wait 4315}{Enter}", 67},   // back from 4.30 s
      {"{Wait 4345}{Enter}", 65},
      {"{Wait 5305}{Enter}", 1},    // the last one, at 5.29 s
      {"{Wait 6000}{Enter}", 1},    // the long pause
      {"{Wait 6335}{Enter}", 0},    // again from 6.32 s
      {"{Wait 6385}{Enter}", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FrameAtKey(c.keys), c.frame) << c.keys;
}

TEST_F(TitleTest, TextsAndTheKeyIsConsumed) {
  FrameAtKey("{Enter}x");
  EXPECT_EQ(console_->RowText(25).substr(28, 27), "Press a key to continue ...");
  EXPECT_EQ(console_->RowText(2).substr(13, 2), "B1");
  EXPECT_EQ(console_->AttachedWindow(), nullptr);  // the graphics area is closed
  EXPECT_FALSE(console_->ScriptFinished());         // only the first key was taken
  EXPECT_EQ(console_->WaitKey(), "x");
}

TEST_F(TitleTest, MissingPictureIsReportedAndAKeyEndsTheTitle) {
  fs::remove(TitlePicturePath(session_.state.imgDir, 3));
  // The animation reaches frame 3 at 0.40 s and stops there with the error.
  FrameAtKey("{Wait 1000}{Enter}");
  EXPECT_EQ(console_->RowText(24).substr(2, 30), "ERROR 53 is in ShowTitleScreen");
  EXPECT_TRUE(console_->ScriptFinished());
}

TEST_F(TitleTest, ClockScaleIsMillisecondsPerTick) {
  FrameAtKey("{Wait 120}{Enter}", false);
  // The tick counter counts nanoseconds: 1e-6 ms per tick, measured over
  // the real 120 ms of the title against the wall clock.
  EXPECT_NEAR(session_.state.clockScale, 1e-6, 0.05e-6);
}

}  // namespace
}  // namespace travo::session
