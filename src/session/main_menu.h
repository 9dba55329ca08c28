// The main menu: where the initial conditions come from, the star reload,
// the dynamical options and quitting.
#pragma once
#include <string>

#include "session/session.h"

namespace travo::session {

constexpr int kMenuQuit = 99;

// Label of the asteroid-library source -1..2 (9 characters).
std::string LibrarySourceLabel(int librarySource);
// The source after a click on the label: one up, 2 wraps to -1.
int NextLibrarySource(int librarySource);

// The key a left click on the menu stands for ("" for none): items on rows
// 10..21 within columns 32..54 ("1".."9", "0", "X", Esc).
std::string MenuClickKey(int row, int col);

// Shows the menu and returns the choice: 0..9 for the digit keys, kMenuQuit
// for Esc. Keeps session.librarySource and sets session.lunarTidalValue; "X"
// opens the options panel and redraws the menu. session.menuNotice, when not
// empty, is shown at row 24 and cleared.
int ShowMainMenu(Session& session);

}  // namespace travo::session
