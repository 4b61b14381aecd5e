/*
 * Compares the bytes made from key presses, pastes and mouse events with literal strings, so
 * neither a window nor a hub is needed. Key presses go through a table whose rows are built from a
 * short string of flags, and encode_key runs once for each row. Pastes are tested both for what is
 * sent and for which characters count as controls. The mouse test changes a few reports step by
 * step, so an expectation there depends on the assignments above it.
 */
#include <gtest/gtest.h>

#include "state/terminal/input.h"

using namespace terminal_input;

namespace {
// An empty `out` means that the key sends nothing, which is not the same as sending an empty
// string.
struct KeyCase {
  KeyInput in;
  std::optional<std::string> out;
};
// Each letter of `mods` sets one flag and case matters: "caA" is ctrl, alt and application cursor
// keys, without shift. `text` stays empty unless a row gives it, so such a row tests what is
// derived from the key's name alone.
KeyInput key(std::string name, std::string mods = "", std::optional<std::string> text = std::nullopt) {
  KeyInput k;
  k.key = std::move(name);
  k.text = std::move(text);
  k.ctrl = mods.find('c') != std::string::npos;
  k.alt = mods.find('a') != std::string::npos;
  k.shift = mods.find('s') != std::string::npos;
  k.app_cursor = mods.find('A') != std::string::npos;
  k.keyboard_protocol = mods.find('K') != std::string::npos;
  k.character_input = mods.find('I') != std::string::npos;
  return k;
}
}  // namespace

TEST(TerminalKeys, EncodingTable) {
  // The modifier number is 1 plus 1 for shift, 2 for alt and 4 for ctrl: "ca" gives 7 and "cs"
  // gives 6. A modified arrow has the "[" form even with application cursor keys on. Expected
  // values that hold a NUL are built with an explicit length, because a plain literal would end at
  // the NUL.
  const KeyCase cases[] = {
      {key("up"), "\x1b[A"},
      {key("up", "A"), "\x1bOA"},
      {key("up", "s"), "\x1b[1;2A"},
      {key("up", "caA"), "\x1b[1;7A"},
      {key("down"), "\x1b[B"},
      {key("right"), "\x1b[C"},
      {key("left", "A"), "\x1bOD"},
      {key("end"), "\x1b[F"},
      {key("end", "c"), "\x1b[1;5F"},
      {key("home"), "\x1b[H"},
      {key("f2"), "\x1bOQ"},
      {key("f3"), "\x1bOR"},
      {key("f4", "s"), "\x1b[1;2S"},
      {key("f6"), "\x1b[17~"},
      {key("f7"), "\x1b[18~"},
      {key("f8"), "\x1b[19~"},
      {key("f9"), "\x1b[20~"},
      {key("f10"), "\x1b[21~"},
      {key("f11", "c"), "\x1b[23;5~"},
      {key("insert"), "\x1b[2~"},
      {key("pageup"), "\x1b[5~"},
      {key("f1"), "\x1bOP"},
      {key("f1", "c"), "\x1b[1;5P"},
      {key("f12"), "\x1b[24~"},
      {key("f5", "s"), "\x1b[15;2~"},
      {key("pagedown", "a"), "\x1b[6;3~"},
      {key("delete"), "\x1b[3~"},
      {key("tab"), "\t"},
      {key("tab", "s"), "\x1b[Z"},
      {key("tab", "cs"), "\x1b[Z"},
      {key("tab", "as"), "\x1b[Z"},
      {key("tab", "a"), "\x1b\t"},
      {key("tab", "c"), "\t"},
      {key("escape"), "\x1b"},
      {key("escape", "a"), "\x1b\x1b"},
      {key("enter"), "\r"},
      {key("enter", "s"), "\x1b\r"},
      {key("enter", "sK"), "\x1b[13;2u"},
      {key("enter", "csK"), "\x1b[13;6u"},
      {key("enter", "a"), "\x1b\r"},
      {key("enter", "aK"), "\x1b\r"},
      {key("backspace"), "\x7f"},
      {key("backspace", "c"), "\x08"},
      {key("backspace", "a"), "\x1b\x7f"},
      {key("backspace", "ca"), "\x1b\x08"},
      {key("space", "c"), std::string(1, '\0')},
      {key("space", "ca"), std::string("\x1b\0", 2)},
      {key("space", "", " "), " "},
      {key("space", "a"), "\x1b "},
      {key("c", "c"), "\x03"},
      {key("C", "cs"), "\x03"},
      {key("c", "ca"), "\x1b\x03"},
      {key("[", "c"), "\x1b"},
      {key("/", "c"), "\x1f"},
      {key("2", "c"), std::string(1, '\0')},
      {key("^", "c", "^"), "^"},
      {key("v", "c"), "\x16"},
      {key("x", "a", "x"), "\x1bx"},
      {key("e", "a", "\xc3\xa9"), "\x1b\xc3\xa9"},
      {key("e", "aI", "\xc3\xa9"), "\xc3\xa9"},
      {key("x", "as"), "\x1bX"},
      {key("a", "", "a"), "a"},
      {key("audiomute"), std::nullopt},
  };
  for (const auto& c : cases) {
    // Application cursor, keyboard protocol and character input are not in the trace; rows that
    // differ only in those are told apart by the expected bytes.
    SCOPED_TRACE(c.in.key + (c.in.ctrl ? " ctrl" : "") + (c.in.alt ? " alt" : "") + (c.in.shift ? " shift" : ""));
    EXPECT_EQ(encode_key(c.in), c.out);
  }
}

TEST(TerminalPaste, BracketsAndLineEnds) {
  // "\r\n" becomes one "\r", not two, so a line is not entered twice.
  EXPECT_EQ(paste_bytes("a\r\nb\nc", false), "a\rb\rc");
  // An end marker inside the text would close the bracket early, and the program would take the
  // "y" as typed.
  EXPECT_EQ(paste_bytes("x\x1b[201~y", true), "\x1b[200~xy\x1b[201~");
  // Removing one marker must not join the pieces around it into another one.
  EXPECT_EQ(paste_bytes("x\x1b[201\x1b[201~~y", true), "\x1b[200~xy\x1b[201~");
}

TEST(TerminalPaste, ControlCharactersNeedConsent) {
  // Tab, carriage return and line feed are ordinary in pasted text and do not count as controls.
  EXPECT_FALSE(paste_has_controls("ls -la\n\tcd /tmp\r\n"));
  // "\xc2\x9b" is U+009B, the one-character form of ESC [. The literal is split before "31m"
  // because the hex escape would otherwise swallow the digits.
  for (std::string_view t : {"a\x1b[201~b", "rm -rf x\x03", "\x04", "a\x7f", "a\xc2\x9b" "31m"}) {
    SCOPED_TRACE(t);
    EXPECT_TRUE(paste_has_controls(t));
  }
  // Only the control characters go: the "[31m" after the ESC stays as plain text. U+009B is
  // removed as a whole, while é, also two bytes long, is kept.
  EXPECT_EQ(strip_paste_controls("a\x1b[31mb\x03\tc\xc2\x9b" "d\xc3\xa9"), "a[31mb\tcd\xc3\xa9");
}

TEST(TerminalMouse, Reports) {
  MouseReport left;
  // Cells count from 0 in the report and from 1 on the wire, so the default position is sent as
  // 1;1.
  EXPECT_EQ(mouse_report(left, true), "\x1b[<0;1;1M");
  left.pressed = false;
  EXPECT_EQ(mouse_report(left, true), "\x1b[<0;1;1m");
  // The classic form adds 32 to each value. A release does not name its button but sends code 3:
  // 32 + 3 = 35, "#". Position 0 is 33, "!".
  EXPECT_EQ(mouse_report(left, false), "\x1b[M#!!");
  left.pressed = true;
  EXPECT_EQ(mouse_report(left, false), "\x1b[M !!");
  MouseReport far;
  // Classic reports stay within one byte per value: column 94 is the last (33 + 94 = 127).
  far.column = 94;
  EXPECT_EQ(mouse_report(far, false), "\x1b[M \x7f!");
  far.column = 95;
  EXPECT_EQ(mouse_report(far, false), std::nullopt);
  // The column goes back to 0 so that the line alone is out of range.
  far.column = 0;
  far.line = 95;
  EXPECT_EQ(mouse_report(far, false), std::nullopt);
  far.line = 0;
  far.column = 5000;
  EXPECT_EQ(mouse_report(far, true), "\x1b[<0;5001;1M");
  MouseReport drag;
  drag.motion = true;
  drag.ctrl = true;
  // Motion adds 32 and ctrl 16, which gives 48 for button 0.
  EXPECT_EQ(mouse_report(drag, true), "\x1b[<48;1;1M");
  MouseReport held;  // shift adds 4, alt 8
  held.button = 2;
  held.shift = true;
  EXPECT_EQ(mouse_report(held, true), "\x1b[<6;1;1M");
  held.shift = false;
  held.alt = true;
  EXPECT_EQ(mouse_report(held, true), "\x1b[<10;1;1M");
  MouseReport wheel;
  wheel.button = 64;
  wheel.pressed = false;
  // 32 + 64 = 96, the backquote; with the release code in its low bits it would be 99, "c".
  EXPECT_EQ(mouse_report(wheel, false), "\x1b[M`!!") << "wheel codes keep their low bits on release";
}
