// Console screens shared by all text screens: the double-line frame, the
// banner lettering and the title screen with its animation.
#pragma once
#include <array>
#include <string>

#include "platform/console.h"
#include "session/session.h"

namespace travo::session {

using platform::LeftOffset;

// Resizes the console to columns x rows, pauses 250 ms, clears it yellow on
// blue, then draws a double-line frame (CP437 201 205 187 / 186 / 200 205 188)
// in the given colours.
void DrawScreenFrame(platform::Console& console, int foreground, int background, int rows,
                     int columns);

// The four banner lines at rows row..row+3 from the given column in the given
// colour (background kept), then "ext" at column+34 and "9" at column+55 of
// row+2 (the console width no longer moves them off the letters).
void DrawTitleBanner(platform::Console& console, const std::array<std::string, 4>& lines,
                     int colour, int row, int column, int consoleWidth);

// The title screen: texts, and the 69 pictures IMG/TRECL000.PNG.. animated in
// a graphics area until a key is pressed. Sets state.clockScale (milliseconds
// per tick of ReadTimestampCounter). A missing picture is reported on the
// screen as this procedure's run-time error and ends the animation.
void ShowTitleScreen(Session& session);

// Path of title picture n: imgDir + "TRECL" + "000" + ".PNG".
std::string TitlePicturePath(const std::string& imgDir, int frame);

// Writes a trapped error as "ERROR n is in PROC at line L" at the row, in the
// current colours, and echoes it on stderr (see EchoToStderr).
// With a reason, the plain reason (PlainReason of core/errors.h) goes on the
// row below, cut at the console's edge, and to stderr too.
void ReportTrappedError(platform::Console& console, int row, int column, int number,
                        const std::string& procedure, int line, const std::string& reason = "");
// A message also written to stderr as "travo: ..." when no terminal shows the
// console (headless runs), so that unattended runs leave a trace.
void EchoToStderr(platform::Console& console, const std::string& message);

}  // namespace travo::session
