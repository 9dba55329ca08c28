/*
 * Shows a canvas in an SDL window and feeds mouse and keyboard input to the console. The canvas is
 * made in any case, but screen_ only when the backend has input, a display is named and SDL
 * delivers a window; without it Present, SetTitle and PumpEvents do nothing. Present copies the
 * canvas to the screen, and PumpEvents turns waiting SDL events into console events and pointer
 * positions. The window attaches itself to the console on construction and detaches on
 * destruction, so the console must outlive it.
 */
#include "platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/cp437.h"

namespace travo::platform {
namespace {

bool DisplayPresent() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// How many holders SDL's video part has. The first starts it and the last stops it, so DesktopSize
// can ask while a window is open without shutting it down.
int sdlUsers = 0;

bool AcquireSdl() {
  // SDL would otherwise take SIGINT and SIGTERM for itself, and the terminal
  // backend's handlers (which restore the terminal) would never run.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A failure leaves the count as it was, so only a successful call may be paired with ReleaseSdl.
  if (sdlUsers == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  ++sdlUsers;
  return true;
}

void ReleaseSdl() {
  if (--sdlUsers == 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Keys that do not arrive as text, in the console's codes.
std::string KeyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return "\r";
    case SDLK_ESCAPE: return "\x1b";
    case SDLK_BACKSPACE: return "\b";
    case SDLK_TAB: return "\t";
    case SDLK_UP: return std::string("\0H", 2);
    case SDLK_DOWN: return std::string("\0P", 2);
    case SDLK_LEFT: return std::string("\0K", 2);
    case SDLK_RIGHT: return std::string("\0M", 2);
    case SDLK_PAGEUP: return std::string("\0I", 2);
    case SDLK_PAGEDOWN: return std::string("\0Q", 2);
    case SDLK_HOME: return std::string("\0G", 2);
    case SDLK_END: return std::string("\0O", 2);
    case SDLK_INSERT: return std::string("\0R", 2);
    case SDLK_DELETE: return std::string("\0S", 2);
    case SDLK_F11: return std::string("\0\x85", 2);
    case SDLK_F12: return std::string("\0\x86", 2);
    default:
      if (key >= SDLK_F1 && key <= SDLK_F10) {
        std::string code(2, '\0');
        // F1 to F10 have consecutive key codes: F3 gives ';' + 2, which is '='.
        code[1] = static_cast<char>(';' + (key - SDLK_F1));
        return code;
      }
      // Empty for keys that type text: they come as SDL_TEXTINPUT, and a code here would enter
      // them twice.
      return "";
  }
}

}  // namespace

struct Window::Screen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool pointerInside = false;

  // Frees the texture and renderer before the window they depend on, then gives back the hold
  // taken by AcquireSdl. The null tests cover a Screen whose creation stopped halfway.
  ~Screen() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    ReleaseSdl();
  }
};

Window::Window(Console& console, int width, int height, const std::string& title)
    : console_(console), canvas_(std::make_unique<Canvas>(width, height)) {
  // A headless console is an unattended run: it never opens a desktop window.
  if (console.backend().HasInput() && DisplayPresent() && AcquireSdl()) {
    auto screen = std::make_unique<Screen>();
    screen->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                      SDL_WINDOWPOS_UNDEFINED, width, height, 0);
    if (screen->window)
      screen->renderer = SDL_CreateRenderer(screen->window, -1, 0);
    if (screen->renderer)
      screen->texture = SDL_CreateTexture(screen->renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
    // screen_ is set only when window, renderer and texture all exist, so the other methods need
    // to test nothing else. Otherwise the partial Screen is destroyed at the end of this block.
    if (screen->texture) {
      SDL_StartTextInput();
      screen_ = std::move(screen);
    }
  }
  console_.SetPointer(Console::kPointerOutside, Console::kPointerOutside);
  console_.AttachWindow(this);
}

std::unique_ptr<Window> Window::OpenGraphicsArea(Console& console, int col, int row,
                                                 int widthCells, int heightCells) {
  auto window = std::make_unique<Window>(console, widthCells * kCellWidth,
                                         heightCells * kCellHeight, "Travo");
  window->areaCol_ = col;
  window->areaRow_ = row;
  return window;
}

std::unique_ptr<Window> Window::OpenGraphicsArea(Console& console, int col, int row,
                                                 int widthCells, int heightCells,
                                                 int widthPixels, int heightPixels) {
  // The pixel size alone decides the canvas here, with anything below 1 raised to 1.
  auto window = std::make_unique<Window>(console, std::max(widthPixels, 1),
                                         std::max(heightPixels, 1), "Travo");
  window->areaCol_ = col;
  window->areaRow_ = row;
  (void)widthCells;
  (void)heightCells;
  return window;
}

bool Window::DesktopSize(Console& console, int& width, int& height) {
  // AcquireSdl comes last in the test, so returning here leaves no hold to release.
  if (!console.backend().HasInput() || !DisplayPresent() || !AcquireSdl()) return false;
  SDL_Rect r;
  // The usable area is tried first and the full desktop mode is the fallback. The caller's width
  // and height are written only on success.
  bool ok = SDL_GetDisplayUsableBounds(0, &r) == 0 && r.w > 0 && r.h > 0;
  if (!ok) {
    SDL_DisplayMode mode;
    ok = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (ok) r.w = mode.w, r.h = mode.h;
  }
  ReleaseSdl();
  if (!ok) return false;
  width = r.w;
  height = r.h;
  return true;
}

Window::~Window() {
  // Runs before the members are destroyed, so the console is told to detach while the canvas and
  // screen still exist.
  console_.DetachWindow(this);
  console_.SetPointer(Console::kPointerOutside, Console::kPointerOutside);
}

bool Window::OnScreen() const { return screen_ != nullptr; }

void Window::SetTitle(const std::string& title) {
  if (screen_) SDL_SetWindowTitle(screen_->window, title.c_str());
}

void Window::Present() {
  if (!screen_) return;
  SDL_UpdateTexture(screen_->texture, nullptr, canvas_->Data(), canvas_->Stride());
  SDL_RenderClear(screen_->renderer);
  SDL_RenderCopy(screen_->renderer, screen_->texture, nullptr, nullptr);
  SDL_RenderPresent(screen_->renderer);
}

void Window::PumpEvents(Console& console) {
  if (!screen_) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    InputEvent event;
    event.graphics = true;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        screen_->pointerInside = true;
        console.SetPointer(e.motion.x, e.motion.y);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          screen_->pointerInside = false;
          console.SetPointer(Console::kPointerOutside, Console::kPointerOutside);
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          // The canvas still holds the picture, so an uncovered window is repainted without the
          // program drawing again.
          Present();
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // A double click arrives as two presses: the first is pushed as Click, the second as
        // DoubleClick, and a quick third as DoubleClick again. Other buttons leave the switch with
        // nothing pushed.
        if (e.button.button == SDL_BUTTON_LEFT)
          event.kind = e.button.clicks >= 2 ? InputEvent::Kind::DoubleClick
                                            : InputEvent::Kind::Click;
        else if (e.button.button == SDL_BUTTON_RIGHT)
          event.kind = InputEvent::Kind::RightClick;
        else
          break;
        event.px = e.button.x;
        event.py = e.button.y;
        console.PushEvent(event);
        break;
      case SDL_KEYDOWN:
        event.key = KeyCode(e.key.keysym.sym);
        if (!event.key.empty()) console.PushEvent(event);
        break;
      case SDL_TEXTINPUT: {
        const std::string text = Utf8ToCp437(e.text.text);
        // One text event can carry several characters; each becomes its own key of one CP437 byte.
        for (char c : text) {
          event.key = std::string(1, c);
          console.PushEvent(event);
        }
        break;
      }
      default:
        break;
    }
  }
}

// Gives the position last stored in the console, not a fresh query, so it changes only as events
// are pumped.
int Window::MouseOverX() const { return console_.PointerX(); }
int Window::MouseOverY() const { return console_.PointerY(); }

}  // namespace travo::platform
