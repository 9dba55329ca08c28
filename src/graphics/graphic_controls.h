// The command side of the graphic view: the status line under the picture,
// the key menu beside it, and the one command read per pass (keys in
// graphic_keys.h, the mouse in graphic_mouse.h, the panels and dialogs in
// graphic_dialogs.h, the object search in graphic_search.h). The graphics
// window itself is opened and closed by graphic_window.h.
#pragma once
#include <string>

#include "graphics/graphic_context.h"
#include "graphics/graphic_view.h"
#include "graphics/graphic_window.h"

namespace travo::graphics {

// The four-character status text and colour of the menu rows.
std::string SwitchStatus(int value);
std::string GridStatus(int value);
std::string TraceStatus(int value);
std::string SizeStatus(int value);
int GraphicStatusColour(int value);

// The status line under the graphics area (row gfxRows + 1) and the site.
void DrawStatusLine(GraphicContext& context);
// The key menu; rowKeys gets the key of every console row (index row - 1).
void DrawGraphicMenu(GraphicContext& context, std::string& rowKeys);

// One command: draws the menu, waits (or polls in continuous motion and
// clock lock), applies the command and returns.
GraphicResult GraphicToggles(GraphicContext& context);

// Clock lock: whether the computer's local time of day (seconds) has passed
// the local clock time of the displayed epoch (TT, days from J2000, with
// Delta-T in days and the time zone in hours), with the guard at midnight for
// a step of outputStep days.
bool ClockLockDue(double epoch, double deltaTDays, double timeZoneHours, double outputStep,
                  double localSecondsOfDay);

// Continuous motion: whether the window is shown after this frame, with
// sinceLast seconds since it was last shown. At most one refresh every
// kRefreshInterval, except in the horizontal view with the grid on, or with
// the grid off and stars shown, which is shown at every frame.
constexpr double kRefreshInterval = 0.045;
bool RefreshDue(const GraphicView& view, double sinceLast);

// Text of the field ratio of the "V" row.
std::string FieldRatioText(const GraphicView& view, double AU);

}  // namespace travo::graphics
