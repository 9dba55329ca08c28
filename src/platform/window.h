// The graphics window beside the console: a Canvas shown in an SDL2 window
// when there is a display, kept offscreen otherwise. Its mouse clicks and keys
// join the console's input queue (InputEvent::graphics, px, py).
#pragma once
#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/console.h"

namespace travo::platform {

// Pixels of one console cell in a graphics area.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// A Window must not outlive the Console it is attached to.
class Window {
 public:
  // A window of width x height pixels, attached to the console (replacing any
  // window attached before). The canvas starts black.
  Window(Console& console, int width, int height, const std::string& title = "Travo graphics");
  // A graphics area over the console cells from column col, row row (from 1),
  // widthCells x heightCells, kCellWidth x kCellHeight pixels per cell.
  static std::unique_ptr<Window> OpenGraphicsArea(Console& console, int col, int row,
                                                  int widthCells, int heightCells);
  // The same area with a picture of its own size in pixels (the cells then
  // only place the console's text around it).
  static std::unique_ptr<Window> OpenGraphicsArea(Console& console, int col, int row,
                                                  int widthCells, int heightCells,
                                                  int widthPixels, int heightPixels);
  // The desktop's usable size in pixels when the console would show a window
  // on a display; false for an offscreen (headless or display-less) run.
  static bool DesktopSize(Console& console, int& width, int& height);
  // Detaches from the console and closes the screen window.
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Canvas& canvas() { return *canvas_; }
  const Canvas& canvas() const { return *canvas_; }
  int Width() const { return canvas_->Width(); }
  int Height() const { return canvas_->Height(); }
  // True when an SDL window shows the canvas.
  bool OnScreen() const;
  // For a graphics area: its first console column and row (0 for a window).
  int AreaColumn() const { return areaCol_; }
  int AreaRow() const { return areaRow_; }

  void SetTitle(const std::string& title);
  // Copies the canvas to the screen window (the console calls it on refresh).
  void Present();
  // Moves the screen window's events into the console's queue.
  void PumpEvents(Console& console);
  // Writes the canvas as PNG.
  bool SavePicture(const std::string& file, int* error = nullptr) const {
    return canvas_->SavePng(file, error);
  }

  // The pixel under the mouse pointer, or Console::kPointerOutside when the
  // pointer is not over the window.
  int MouseOverX() const;
  int MouseOverY() const;

 private:
  struct Screen;
  Console& console_;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<Screen> screen_;
  int areaCol_ = 0;
  int areaRow_ = 0;
};

}  // namespace travo::platform
