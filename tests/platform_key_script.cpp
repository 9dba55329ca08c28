// Key-script parsing: every named key, clicks, waits, braces, comments, and
// the position reported for a malformed script.
#include <gtest/gtest.h>

#include "platform/key_script.h"

using namespace travo::platform;

namespace {

// The script as a readable trace: keys as their codes, "<Click r,c>" etc.
std::string Trace(const std::vector<ScriptItem>& items) {
  std::string out;
  for (const ScriptItem& item : items) {
    if (item.isWait) {
      out += "<Wait " + std::to_string(item.waitMs) + ">";
      continue;
    }
    const InputEvent& e = item.event;
    const char* kind = e.kind == InputEvent::Kind::Click         ? "Click"
                       : e.kind == InputEvent::Kind::RightClick  ? "RightClick"
                       : e.kind == InputEvent::Kind::DoubleClick ? "DoubleClick"
                                                                 : nullptr;
    if (kind) {
      out += std::string("<") + (e.graphics ? "Gfx" : "") + kind + " ";
      out += e.graphics ? std::to_string(e.px) + "," + std::to_string(e.py)
                        : std::to_string(e.row) + "," + std::to_string(e.col);
      out += ">";
    } else if (e.key.size() == 2 && e.key[0] == '\0') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<0+%02X>", static_cast<unsigned char>(e.key[1]));
      out += hex;
    } else {
      out += e.key;
    }
  }
  return out;
}

struct GoodCase {
  const char* script;
  bool file;
  const char* trace;
};

struct BadCase {
  const char* script;
  bool file;
  int line;
  int column;
};

}  // namespace

class KeyScriptGood : public testing::TestWithParam<GoodCase> {};

TEST_P(KeyScriptGood, Parses) {
  const GoodCase& p = GetParam();
  EXPECT_EQ(Trace(ParseKeyScript(p.script, p.file)), p.trace) << p.script;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyScriptGood,
    testing::Values(
        GoodCase{"1", false, "1"},
        GoodCase{"2026.0101{Enter}", false, "2026.0101\r"},
        GoodCase{"{Esc}{Tab}{Backspace}{Space}", false, "\x1b\t\b "},
        GoodCase{"{F1}{F10}{F11}{F12}", false, "<0+3B><0+44><0+85><0+86>"},
        GoodCase{"{Up}{Down}{Left}{Right}", false, "<0+48><0+50><0+4B><0+4D>"},
        GoodCase{"{PgUp}{PgDn}{Home}{End}{Ins}{Del}", false,
                 "<0+49><0+51><0+47><0+4F><0+52><0+53>"},
        GoodCase{"{enter}{ESC}{f2}", false, "\r\x1b<0+3C>"},  // names ignore case
        GoodCase{"{Click 10,32}{RightClick 3, 4}{DoubleClick 1,1}", false,
                 "<Click 10,32><RightClick 3,4><DoubleClick 1,1>"},
        GoodCase{"{GfxClick 0,5}{GfxRightClick 640,480}", false,
                 "<GfxClick 0,5><GfxRightClick 640,480>"},
        GoodCase{"a{Wait 200}b{Wait 0}", false, "a<Wait 200>b<Wait 0>"},
        GoodCase{"{{x}", false, "{x}"},                      // "{{" is a brace, "}" itself
        GoodCase{"\u00B0\u20AC", false, "\u00B0\u20AC"},       // other characters as UTF-8
        GoodCase{"ab\ncd\r\n", false, "abcd"},               // line ends are not keys
        GoodCase{"# comment\n1\n  # not a comment here\n{Enter}", true,
                 "1  # not a comment here\r"},
        GoodCase{"#x\n#y", true, ""},
        GoodCase{"#x", false, "#x"},                         // comments only in files
        GoodCase{"", false, ""}));

class KeyScriptBad : public testing::TestWithParam<BadCase> {};

TEST_P(KeyScriptBad, ReportsThePosition) {
  const BadCase& p = GetParam();
  try {
    ParseKeyScript(p.script, p.file);
    FAIL() << "accepted: " << p.script;
  } catch (const KeyScriptError& e) {
    EXPECT_EQ(e.line(), p.line) << p.script << ": " << e.what();
    EXPECT_EQ(e.column(), p.column) << p.script << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(p.line)), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyScriptBad,
    testing::Values(BadCase{"12{Entr}", false, 1, 3},            // unknown name
                    BadCase{"{Enter", false, 1, 1},              // no closing brace
                    BadCase{"ab{Enter\n}", false, 1, 3},         // braces do not span lines
                    BadCase{"# c\n\nx{Wait}", true, 3, 2},       // wait without a time
                    BadCase{"{Wait -5}", false, 1, 1},
                    BadCase{"{Wait 1.5}", false, 1, 1},
                    BadCase{"{Click 10}", false, 1, 1},          // one number
                    BadCase{"{Click 0,5}", false, 1, 1},         // cells count from 1
                    BadCase{"{Click a,b}", false, 1, 1},
                    BadCase{"{Enter 3}", false, 1, 1},           // no argument wanted
                    BadCase{"{}", false, 1, 1},
                    BadCase{"ok\x01", false, 1, 3},              // a control character
                    BadCase{"x\xFF", false, 1, 2},               // no UTF-8
                    BadCase{"x\u0085", false, 1, 2}));           // a C1 control character

// A character outside ASCII is one key holding its UTF-8 bytes, as a terminal
// sends it, whether or not code page 437 has it.
TEST(KeyScriptUtf8, EachCharacterIsOneKey) {
  const std::vector<ScriptItem> items = ParseKeyScript("\u00E9\u0141\u65E5x", false);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].event.key, "\xC3\xA9");
  EXPECT_EQ(items[1].event.key, "\xC5\x81");
  EXPECT_EQ(items[2].event.key, "\xE6\x97\xA5");
  EXPECT_EQ(items[3].event.key, "x");
}

TEST(KeyScriptFile, MissingFileIsAnError) {
  EXPECT_THROW(LoadKeyScript("/nonexistent/keys.txt"), KeyScriptError);
}
