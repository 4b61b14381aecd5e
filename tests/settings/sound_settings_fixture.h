/*
 * Opens the real settings page in a test window and gives tests the means to drive it and see what
 * it saved. open() must come first: it writes the starting preference files, builds the page and
 * swaps its player for a recorder. Tests then act through the window with slide() and answer(), or
 * the inherited helpers. Results come back along three paths: painted text, the page's own state,
 * and preferences loaded afresh from disk. Previews collect in a list that the page's callback
 * fills.
 */
#pragma once
// The sounds and notifications page in a window of its own, with its preference files in a
// fresh state folder and its previews recorded instead of played.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../support/hub_page.h"
#include "../support/scene_text.h"
#include "../support/test_files.h"
#include "assets/assets.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "kit/text_editor.h"
#include "state/shell_prefs.h"
#include "state/notices/sounds.h"
#include "state/notices/sounds_store.h"
#include "theme/palette.h"
#include "views/notices/notifications.h"
#include "views/settings/sound_settings.h"

namespace views_sound_settings_test {

using sound_settings::SoundSettings;

// Only the needle loses its spaces; hay is searched as it stands. "Every alert sounds" is looked
// up as "Everyalertsounds".
inline bool has(const std::string& hay, const std::string& needle) { return hay.find(no_spaces(needle)) != std::string::npos; }

inline void put16(std::string& s, std::uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
// A short mono WAVE file at 8 kHz.
inline std::string wav(std::uint32_t frames) {
  std::string s = "RIFF";
  put32(s, 36 + frames * 2);
  s += "WAVEfmt ";
  put32(s, 16);
  put16(s, 1);
  put16(s, 1);
  put32(s, 8000);
  put32(s, 16000);
  put16(s, 2);
  put16(s, 16);
  s += "data";
  put32(s, frames * 2);
  // The cast wraps at 65,536, so sample 2114 is 65534 and sample 2115 starts again at 29.
  for (std::uint32_t i = 0; i < frames; ++i) put16(s, static_cast<std::uint16_t>(i * 31));
  return s;
}

struct Played {
  std::string bytes;
  float volume;
};

class SoundPageTest : public test_support::PageWindowTest {
 protected:
  // Empty until open() has run. state() and field_text() dereference it unchecked, so neither may
  // be called earlier.
  std::optional<gui::Entity<SoundSettings>> page;
  std::vector<Played> played;

  void TearDown() override {
    settle(4);
    PageWindowTest::TearDown();
  }

  std::filesystem::path sounds_file() const { return sounds::file_path(); }
  std::filesystem::path sounds_folder() const { return sounds::folder_for(sounds::file_path()); }
  std::filesystem::path notifications_file() const { return notifications::file_path(); }

  // The files are written before the page is made, so that it starts from them. An argument left
  // out writes no file.
  void open(std::optional<std::string> sounds_json = std::nullopt, std::optional<std::string> notifications_json = std::nullopt) {
    std::filesystem::create_directories(sounds_file().parent_path());
    if (sounds_json) write_text(sounds_file(), *sounds_json);
    if (notifications_json) write_text(notifications_file(), *notifications_json);
    // Tall enough for every row.
    page = open_page<SoundSettings>(
        [&](gui::Window&, gui::App& cx) {
          auto made = SoundSettings::make(cx);
          made.update(cx, [this](SoundSettings& p, gui::Context<SoundSettings>&) {
            // Set before the page is handed to the window, so that a click on preview lands in
            // played. The callback captures the fixture and must not be called after it is gone.
            p.play = [this](std::string bytes, float volume) { played.push_back({std::move(bytes), volume}); };
          });
          return made;
        },
        1100, 2400);
    settle(4);
  }
  // Presses the slider at `fraction` of its track and lets go there, or keeps holding.
  void slide(const std::string& id, float fraction, bool release = true) {
    // Draws first so that the bounds belong to the current layout. The press lands at left + width
    // × fraction, halfway down: 0.25 of a 200 px track is 50 px in.
    w->draw();
    auto b = w->bounds_of(id);
    ASSERT_TRUE(b) << id;
    gui::Point<gui::Pixels> at{gui::px(b->origin.x.value + b->size.width.value * fraction),
                               gui::px(b->origin.y.value + b->size.height.value / 2)};
    w->simulate_mouse_down(at);
    settle();
    // With release false the button stays down, and the test has to send the mouse-up itself to
    // end the drag.
    if (release) {
      w->simulate_mouse_up(at);
      settle();
    }
  }
  void answer(std::vector<std::filesystem::path> paths) {
    // A failed ASSERT leaves only this helper, so the calling test carries on after it.
    ASSERT_TRUE(t.platform().answer_path_prompt(std::move(paths)));
    settle();
    settle();
  }
  // The sound page's tests read the painted text with its spaces.
  std::string text(const std::string& id = {}) { return scene_text(*w, id); }
  const SoundSettings& state() { return page->read(t.app()); }
  // Loads the file on each call, so a test sees what was really saved and not what the page holds
  // in memory.
  sounds::SoundPrefs stored_sounds() const { return sounds::load(sounds_file()); }
  notifications::NotifyPrefs stored_notifications() const { return notifications::load(notifications_file()); }
  std::string field_text(bool start) {
    const auto& p = state();
    return (start ? *p.quiet_start : *p.quiet_end).read(t.app()).text();
  }
};

}  // namespace views_sound_settings_test
