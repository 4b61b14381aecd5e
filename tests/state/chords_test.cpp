/*
 * Checks how chord text in many spellings becomes one canonical form, a binding form and a display
 * form, and how chords made from key events, compared with each other or tested for terminal
 * control behave. Text reaches parse_chord and chord_text through canon, while binding_text and
 * display_chord take the raw text themselves. The bool passed to these decides what mod means:
 * ctrl when true, meta when false.
 */
#include <gtest/gtest.h>

#include "state/keymap.h"

using namespace keymap;

namespace {
std::string canon(std::string_view text, bool linux_style = true) {
  auto c = parse_chord(text, linux_style);
  return c ? chord_text(*c) : "<none>";
}
}  // namespace

TEST(Chords, ParseAndWrite) {
  struct Case {
    const char* text;
    const char* canonical;
    const char* binding;
    const char* display;
  } cases[] = {
      {"mod+k", "ctrl+k", "ctrl-k", "Ctrl+K"},
      {"CTRL+Shift+K", "ctrl+shift+k", "ctrl-shift-k", "Ctrl+Shift+K"},
      {"ctrl+K", "ctrl+k", "ctrl-k", "Ctrl+K"},
      {"shift+A", "shift+a", "shift-a", "Shift+A"},
      {"shift+1", "shift+1", "shift-1", "Shift+1"},
      {"shift+/", "/", "/", "/"},
      {"A", "a", "a", "A"},
      {"+", "+", "+", "+"},
      {"++", "+", "+", "+"},
      {"mod++", "ctrl++", "ctrl-+", "Ctrl++"},
      {"mod+-", "ctrl+-", "ctrl--", "Ctrl+-"},
      {"mod+shift+t", "ctrl+shift+t", "ctrl-shift-t", "Ctrl+Shift+T"},
      {"G  S", "g s", "g s", "G then S"},
      {"Esc", "escape", "escape", "Esc"},
      {"ctrl+ArrowUp", "ctrl+up", "ctrl-up", "Ctrl+↑"},
      {"Return", "enter", "enter", "Enter"},
      {"ctrl+tab", "ctrl+tab", "ctrl-tab", "Ctrl+Tab"},
      {"ctrl+shift+tab", "ctrl+shift+tab", "ctrl-shift-tab", "Ctrl+Shift+Tab"},
      {"super+k", "meta+k", "super-k", "Super+K"},
      {"ctrl+k ctrl+s", "ctrl+k ctrl+s", "ctrl-k ctrl-s", "Ctrl+K then Ctrl+S"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canon(c.text), c.canonical) << c.text;
    EXPECT_EQ(binding_text(c.text, true).value_or("<none>"), c.binding) << c.text;
    EXPECT_EQ(display_chord(c.text, true), c.display) << c.text;
    // Canonical text must parse back to itself: "ctrl++" stays ctrl with the plus key, and "/"
    // stays "/" although it came from "shift+/".
    EXPECT_EQ(canon(c.canonical), c.canonical) << "re-parse " << c.canonical;
  }
}

TEST(Chords, OtherStyle) {
  EXPECT_EQ(canon("mod+k", false), "meta+k");
  EXPECT_EQ(binding_text("mod+k", false), "cmd-k");
  EXPECT_EQ(display_chord("mod+k", false), "⌘K");
  EXPECT_EQ(display_chord("ctrl+shift+k", false), "⌃⇧K");
}

TEST(Chords, Refused) {
  // A stroke needs a key besides its modifiers, so "ctrl+shift" and "mod" fail; two strokes are
  // accepted above, but the three of "a b c" are not.
  for (const char* text : {"ctrl+", "ctrl+shift", "hyper+k", "ctrl++x", "+ctrl+x", "a b c", "", "   ", "mod", "ctrl+alt"}) {
    EXPECT_FALSE(parse_chord(text, true)) << text;
    // Refused text is displayed exactly as given, blanks included.
    EXPECT_EQ(display_chord(text, true), text);
    EXPECT_FALSE(binding_text(text, true));
  }
  EXPECT_EQ(canon("+x"), "x");
}

TEST(Chords, RecorderEvents) {
  EXPECT_FALSE(stroke_from_event("shift", std::nullopt, false, false, true, false));
  // The second argument is the character typed. "?" already implies shift, so the stroke drops it;
  // a letter keeps it and stays lower case, as "shift+a".
  auto q = stroke_from_event("/", "?", false, false, true, false);
  ASSERT_TRUE(q);
  EXPECT_EQ(stroke_text(*q), "?");
  auto a = stroke_from_event("a", "A", false, false, true, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(stroke_text(*a), "shift+a");
  auto e = stroke_from_event("Escape", std::nullopt, true, false, false, false);
  EXPECT_EQ(stroke_text(*e), "ctrl+escape");
  auto sp = stroke_from_event("space", " ", false, false, false, false);
  EXPECT_EQ(stroke_text(*sp), "space");
}

TEST(Chords, Collisions) {
  EXPECT_TRUE(chords_collide("g", "g s"));
  EXPECT_TRUE(chords_collide("g s", "g"));
  EXPECT_TRUE(chords_collide("g s", "g s"));
  EXPECT_FALSE(chords_collide("g s", "g i"));
  EXPECT_TRUE(chords_collide("ctrl+k", "ctrl+k ctrl+s"));
  EXPECT_FALSE(chords_collide("ctrl+s", "ctrl+k ctrl+s"));
  // Sharing leading characters is not enough: "g" collides with "g s" because it is that chord's
  // whole first stroke.
  EXPECT_FALSE(chords_collide("g", "gg"));
}

TEST(Chords, TerminalControl) {
  // A second stroke does not matter here: "ctrl+c g" counts because it starts with ctrl+c.
  for (const char* yes : {"ctrl+c", "ctrl+c g", "ctrl+w", "ctrl+/", "ctrl+_"})
    EXPECT_TRUE(is_terminal_control_chord(yes, true)) << yes;
  // Adding shift takes ctrl+c out of the set, and text that does not parse, such as "ctrl+", gives
  // false.
  for (const char* no : {"ctrl+shift+c", "ctrl+g", "alt+c", "c", "ctrl+", "ctrl+tab"})
    EXPECT_FALSE(is_terminal_control_chord(no, true)) << no;
}
