// The sounds and notifications page as the user meets it: switches, sliders, the sound menus,
// the quiet-hours fields and the choice of a sound file, and what each writes to its file.
#include "../support/ui_fixture.h"
#include "sound_settings_fixture.h"
#include "views/sidebar/render_parts.h"

namespace views_sound_settings_test {
namespace {

using sounds::AlertSound;

const char* kEventRows[] = {"notify-needs", "notify-finished", "notify-ready", "notify-failed", "notify-gate"};

TEST_F(SoundPageTest, NotificationSwitchesShowTheRowsTheyGovernAndSaveTheirFlag) {
  open();
  EXPECT_TRUE(shown("cards-on-screen"));
  for (const char* id : kEventRows) EXPECT_TRUE(shown(id)) << id;
  EXPECT_EQ(text("cards-on-screen-count"), "3");

  click("notify-cards");
  EXPECT_FALSE(shown("cards-on-screen"));
  EXPECT_TRUE(shown("notify-needs"));  // system notifications still on
  click("notify-on");
  for (const char* id : kEventRows) EXPECT_FALSE(shown(id)) << id;
  auto saved = stored_notifications();
  EXPECT_FALSE(saved.cards);
  EXPECT_FALSE(saved.on);
  EXPECT_EQ(saved.cards_on_screen, 3u);  // kept while its row is hidden

  click("notify-on");
  for (const char* id : kEventRows) EXPECT_TRUE(shown(id)) << id;
  // Each event's switch saves its own flag and no other.
  using P = notifications::NotifyPrefs;
  const std::pair<const char*, bool P::*> flags[] = {{"notify-needs", &P::needs_you},     {"notify-finished", &P::finished},
                                                     {"notify-ready", &P::pull_ready},    {"notify-failed", &P::checks_failed},
                                                     {"notify-gate", &P::owner_gate}};
  for (const auto& [id, flag] : flags) {
    P before = stored_notifications();
    click(id);
    P after = stored_notifications();
    EXPECT_EQ(after.*flag, !(before.*flag)) << id;
    after.*flag = before.*flag;
    EXPECT_EQ(after, before) << id << " changed another flag";
  }
  saved = stored_notifications();
  EXPECT_TRUE(saved.on);
  EXPECT_FALSE(saved.owner_gate);
  EXPECT_FALSE(saved.checks_failed);
}

// The event rows follow either way of telling: the cards or the system notifications.
TEST_F(SoundPageTest, EventRowsShowWhileCardsOrSystemNotificationsAreOn) {
  open();
  // From both on, each click leaves the pair that follows it.
  struct Step {
    const char* click;
    bool cards, on;
  };
  for (const Step s : {Step{"notify-on", true, false}, Step{"notify-cards", false, false}, Step{"notify-on", false, true},
                       Step{"notify-cards", true, true}}) {
    click(s.click);
    SCOPED_TRACE(std::string("cards ") + (s.cards ? "on" : "off") + ", system notifications " + (s.on ? "on" : "off"));
    ASSERT_EQ(stored_notifications().cards, s.cards);
    ASSERT_EQ(stored_notifications().on, s.on);
    EXPECT_EQ(shown("cards-on-screen"), s.cards);
    for (const char* id : kEventRows) EXPECT_EQ(shown(id), s.cards || s.on) << id;
    // The System notifications row ends the card, without a divider, only when no event row follows.
    w->draw();
    const auto sw = w->bounds_of("notify-on");
    ASSERT_TRUE(sw);
    const float mid = sw->origin.y.value + sw->size.height.value / 2;
    bool divided = false;
    for (const auto& q : w->scene().quads())
      divided |= q.border_widths.bottom > 0 && q.border_widths.top == 0 && q.bounds.origin.y < mid && q.bounds.origin.y + q.bounds.size.height > mid &&
                 q.bounds.size.width > sw->size.width.value * 4;
    EXPECT_EQ(divided, s.cards || s.on);
  }
}

TEST_F(SoundPageTest, CardsSliderStoresTheRoundedCount) {
  open();
  slide("cards-on-screen", 0.58f);  // 1 + 0.58 × 9 = 6.2
  EXPECT_EQ(stored_notifications().cards_on_screen, 6u);
  EXPECT_EQ(text("cards-on-screen-count"), "6");
  slide("cards-on-screen", 0.99f);
  EXPECT_EQ(stored_notifications().cards_on_screen, 10u);
}

TEST_F(SoundPageTest, AlertsShowTheirDefaultsAndSwitchingOneOffHidesOnlyItsRows) {
  open();
  EXPECT_TRUE(has(text("finished-sound"), "Chime"));
  EXPECT_TRUE(has(text("needs-you-sound"), "Knock"));
  EXPECT_EQ(text("finished-volume-level"), "60%");
  EXPECT_EQ(text("needs-you-volume-level"), "80%");
  EXPECT_FALSE(shown("finished-choose"));

  click("finished-on");
  EXPECT_FALSE(shown("finished-sound"));
  EXPECT_FALSE(shown("finished-volume"));
  EXPECT_TRUE(shown("needs-you-sound"));
  auto saved = stored_sounds();
  EXPECT_FALSE(saved.finished.on);
  EXPECT_TRUE(saved.needs_you.on);

  click("finished-on");
  EXPECT_TRUE(has(text("finished-sound"), "Chime"));
  EXPECT_EQ(text("finished-volume-level"), "60%");
}

TEST_F(SoundPageTest, SoundMenuChoosesABuiltInSoundAndClosesOnASecondClick) {
  open();
  const auto preview = w->bounds_of("finished-preview");
  ASSERT_TRUE(preview);
  click("finished-sound");
  ASSERT_TRUE(state().open_menu);
  for (const char* row : {"menu-row-Chime", "menu-row-Pluck", "menu-row-Drop", "menu-row-Knock"}) EXPECT_TRUE(shown(row)) << row;
  EXPECT_EQ(w->bounds_of("finished-preview"), preview) << "the open menu moves none of the row's buttons";
  click("finished-sound");
  EXPECT_FALSE(state().open_menu);
  EXPECT_FALSE(shown("menu-row-Pluck"));

  t.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  click("finished-sound");
  click("menu-row-Pluck");
  EXPECT_FALSE(state().open_menu);
  EXPECT_TRUE(has(text("finished-sound"), "Pluck"));
  EXPECT_EQ(stored_sounds().finished.sound, AlertSound::Pluck);
  EXPECT_EQ(stored_sounds().needs_you.sound, AlertSound::Knock);

  // A double click leaves the menu open, once.
  t.advance_clock(std::chrono::milliseconds(600));
  w->simulate_click("needs-you-sound", gui::MouseButton::Left, 1);
  settle();
  w->simulate_click("needs-you-sound", gui::MouseButton::Left, 2);
  settle();
  ASSERT_TRUE(state().open_menu);
  EXPECT_TRUE(shown("menu-row-Knock"));
  click("needs-you-sound");
  EXPECT_FALSE(state().open_menu) << "a click of its own still closes it";
}

TEST_F(SoundPageTest, TheSoundMenuChecksTheAlertsCurrentSound) {
  open("{\"finished\":{\"on\":true,\"sound\":\"drop\",\"volume\":0.6}}");
  // The entries whose row shows the check mark.
  auto checked = [&] {
    w->draw();
    std::vector<std::string> rows;
    for (const char* label : {"Chime", "Pluck", "Drop", "Knock", "Custom…"}) {
      const auto b = w->bounds_of(std::string("menu-row-") + label);
      if (!b) continue;
      for (const auto& sprite : views_test::svgs(w->scene(), "icons/check.svg"))
        if (b->contains(gui::Point<gui::Pixels>{gui::px(sprite.bounds.center().x), gui::px(sprite.bounds.center().y)})) rows.push_back(label);
    }
    return rows;
  };
  click("finished-sound");
  ASSERT_TRUE(shown("menu-row-Custom…"));
  EXPECT_EQ(checked(), std::vector<std::string>{"Drop"});
  click("menu-row-Chime");
  t.advance_clock(std::chrono::milliseconds(600));
  click("finished-sound");
  EXPECT_EQ(checked(), std::vector<std::string>{"Chime"});
  click("finished-sound");
  t.advance_clock(std::chrono::milliseconds(600));
  click("needs-you-sound");
  EXPECT_EQ(checked(), std::vector<std::string>{"Knock"}) << "each alert's menu checks its own sound";
}

TEST_F(SoundPageTest, VolumeFollowsTheDragAndIsStoredWhenLetGo) {
  open();
  slide("needs-you-volume", 0.25f, false);
  EXPECT_EQ(text("needs-you-volume-level"), "25%");
  EXPECT_FLOAT_EQ(stored_sounds().needs_you.volume, 0.8f);  // still dragging
  w->simulate_mouse_up({gui::px(1), gui::px(1)});
  settle();
  EXPECT_NEAR(stored_sounds().needs_you.volume, 0.25f, 0.001f);
  EXPECT_FLOAT_EQ(stored_sounds().finished.volume, 0.6f);
}

// In the light theme, as in the dark one, the slider's unfilled track stands out from the white
// card it sits on.
TEST_F(SoundPageTest, TheVolumeTrackShowsOnTheCardInTheLightTheme) {
  theme::set_palette(theme::build_palette(theme::light_defaults(), theme::PaletteKind::Light, 0, std::nullopt));
  theme::sync_kit(t.app());
  open();
  w->draw();
  auto slider = w->bounds_of("finished-volume");
  ASSERT_TRUE(slider);
  const auto& p = theme::palette();
  bool track = false, blank = false;
  for (const auto& q : w->scene().quads()) {
    // The track: as wide as the slider, 4 px tall.
    if (std::abs(q.bounds.size.width - slider->size.width.value) > 0.5f || std::abs(q.bounds.size.height - 4) > 0.5f) continue;
    if (views_test::same_color(q.background.solid, p.line)) track = true;
    if (views_test::same_color(q.background.solid, p.control)) blank = true;
  }
  EXPECT_TRUE(track);
  EXPECT_FALSE(blank);
  theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
  theme::sync_kit(t.app());
}

TEST_F(SoundPageTest, PlayWhenAndMuteAreSavedAndAMuteFromTheSidebarShowsHere) {
  open();
  EXPECT_TRUE(has(text("sound-settings"), "Not for the agent in front of you"));
  click("play-when-Always");
  EXPECT_TRUE(has(text("sound-settings"), "Every alert sounds"));
  EXPECT_EQ(stored_sounds().when, sounds::AlertWhen::Always);

  click("mute-sounds");
  EXPECT_TRUE(stored_sounds().muted);
  // The sidebar's footer unmutes; the page's switch then shows off, so a click mutes again.
  sidebar::set_sounds_muted(t.app(), false);
  settle();
  EXPECT_FALSE(stored_sounds().muted);
  click("mute-sounds");
  EXPECT_TRUE(stored_sounds().muted);
  EXPECT_EQ(stored_sounds().when, sounds::AlertWhen::Always);  // one file, one copy: nothing lost
}

// A second program on the same app id mutes and picks another sound: this one takes both from the
// file, so its page and its cues follow, and its own next change keeps them.
TEST_F(SoundPageTest, AMuteAndASoundChosenByASecondProgramShowHere) {
  open();
  EXPECT_TRUE(has(text("finished-sound"), "Chime"));
  write_text(sounds_file(), R"({"muted": true, "finished": {"sound": "pluck"}})");
  t.advance_clock(sounds::Sounds::kFileLook);
  settle(4);
  EXPECT_TRUE(sounds::Sounds::global(t.app()).prefs.muted);
  EXPECT_EQ(sounds::Sounds::global(t.app()).prefs.finished.sound, sounds::AlertSound::Pluck);
  EXPECT_TRUE(has(text("finished-sound"), "Pluck"));

  // The switch shows the mute: a click unmutes rather than muting again.
  click("mute-sounds");
  EXPECT_FALSE(stored_sounds().muted);
  EXPECT_EQ(stored_sounds().finished.sound, sounds::AlertSound::Pluck);
}

TEST_F(SoundPageTest, QuietHoursFieldsRefuseABadTimeAndKeepWhatIsTyped) {
  open(R"({"quiet": {"on": false, "start": "22:00", "end": "7:05"}})");
  EXPECT_FALSE(shown("quiet-start"));
  click("quiet-hours");
  EXPECT_TRUE(stored_sounds().quiet.on);
  EXPECT_EQ(field_text(true), "22:00");
  EXPECT_EQ(field_text(false), "7:05");  // as stored, not widened

  type_into("quiet-start", "25:00");
  EXPECT_TRUE(has(text("sound-settings"), "Type a time as HH:MM, 22:00 say."));
  EXPECT_EQ(field_text(true), "22:00");
  EXPECT_EQ(stored_sounds().quiet.start, "22:00");
  // Committing the stored time changes nothing, not even the error.
  w->simulate_keystrokes("enter");
  settle();
  EXPECT_TRUE(state().quiet_error);
  // Typing clears it.
  w->simulate_input("1");
  settle();
  EXPECT_FALSE(state().quiet_error);

  type_into("quiet-end", "  6:30 ");
  EXPECT_EQ(stored_sounds().quiet.end, "6:30");
  click("quiet-hours");  // off: the times stay
  EXPECT_FALSE(stored_sounds().quiet.on);
  EXPECT_EQ(stored_sounds().quiet.end, "6:30");
}

// Switching quiet hours off while a time is being typed: the fields go, so the edit is committed
// as when its field loses focus, and the hidden field takes no more keys.
TEST_F(SoundPageTest, SwitchingQuietHoursOffCommitsTheTimeBeingTyped) {
  open(R"({"quiet": {"on": true, "start": "22:00", "end": "7:05"}})");
  type_into("quiet-start", "6:30", "");
  click("quiet-hours");
  EXPECT_FALSE(stored_sounds().quiet.on);
  EXPECT_EQ(stored_sounds().quiet.start, "6:30");
  w->simulate_input("9");
  settle();
  click("quiet-hours");
  EXPECT_EQ(field_text(true), "6:30");

  // A time that does not read goes back to the stored one, with the message.
  type_into("quiet-start", "99", "");
  click("quiet-hours");
  EXPECT_TRUE(has(text("sound-settings"), "Type a time as HH:MM, 22:00 say."));
  EXPECT_EQ(stored_sounds().quiet.start, "6:30");
  click("quiet-hours");
  EXPECT_EQ(field_text(true), "6:30");
}

TEST_F(SoundPageTest, CustomEntryOpensTheDialogAndOnlyAFileThatPassesMakesTheSoundCustom) {
  write_text(dir / "notes.mp3", "plain text, not a sound");
  write_text(dir / "Bell.wav", wav(4000));
  open();
  click("finished-sound");
  click("menu-row-Custom…");
  ASSERT_EQ(t.platform().path_prompts.size(), 1u);
  EXPECT_EQ(t.platform().path_prompts[0].prompt, "Choose sound");
  EXPECT_FALSE(t.platform().path_prompts[0].multiple);

  answer({dir / "notes.mp3"});
  EXPECT_TRUE(has(text("sound-settings"), "This file could not be decoded as a sound."));
  EXPECT_TRUE(has(text("finished-sound"), "Chime"));
  EXPECT_EQ(stored_sounds().finished.sound, AlertSound::Chime);

  // Choosing a sound in the menu clears the message.
  t.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  click("finished-sound");
  click("menu-row-Drop");
  EXPECT_FALSE(state().alert_errors[0]);

  t.advance_clock(std::chrono::milliseconds(500));  // a while after the menu closed
  click("finished-sound");
  click("menu-row-Custom…");
  answer({dir / "Bell.wav"});
  EXPECT_TRUE(has(text("finished-sound"), "Custom (Bell.wav)"));
  EXPECT_TRUE(has(text("sound-settings"), "Your file, Bell.wav"));
  auto saved = stored_sounds();
  EXPECT_EQ(saved.finished.sound, AlertSound::Custom);
  ASSERT_TRUE(saved.finished.custom);
  EXPECT_EQ(saved.finished.custom->name, "Bell.wav");
  EXPECT_EQ(read_text(sounds_folder() / "finished.wav"), wav(4000));

  click("finished-preview");
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].bytes, wav(4000));
  EXPECT_FLOAT_EQ(played[0].volume, 0.6f);
}

TEST_F(SoundPageTest, ANewFileReplacesTheOldCopyAndOneChoiceRunsAtATime) {
  write_text(dir / "chirp.ogg", "x");  // a valid name, not a sound
  write_text(dir / "low.WAV", wav(2000));
  std::filesystem::create_directories(sounds::folder_for(sounds::file_path()));
  write_text(sounds::folder_for(sounds::file_path()) / "needs-you.mp3", "old copy");
  open(R"({"needs_you": {"on": true, "sound": "custom", "volume": 0.8, "custom": {"name": "old.mp3", "file": "needs-you.mp3"}},
           "finished": {"on": true, "sound": "custom", "volume": 0.6}})");
  EXPECT_TRUE(has(text("needs-you-sound"), "Custom (old.mp3)"));
  EXPECT_TRUE(has(text("sound-settings"), "No file chosen yet: the default plays"));

  click("needs-you-choose");
  EXPECT_TRUE(has(text("needs-you-choose"), "Choosing"));
  click("finished-choose");  // ignored while the other choice runs
  EXPECT_EQ(t.platform().path_prompts.size(), 1u);

  answer({});  // cancelled: no message, the button works again
  EXPECT_TRUE(has(text("needs-you-choose"), "Choose file"));
  EXPECT_FALSE(state().alert_errors[1]);

  click("needs-you-choose");
  answer({dir / "low.WAV"});
  EXPECT_TRUE(has(text("needs-you-sound"), "Custom (low.WAV)"));
  EXPECT_TRUE(std::filesystem::exists(sounds_folder() / "needs-you.wav"));
  EXPECT_FALSE(std::filesystem::exists(sounds_folder() / "needs-you.mp3"));
  EXPECT_EQ(stored_sounds().needs_you.custom->file, "needs-you.wav");
}

TEST_F(SoundPageTest, PreviewOfACustomSoundWithoutItsFilePlaysTheAlertsDefault) {
  open(R"({"finished": {"on": true, "sound": "custom", "volume": 0.5, "custom": {"name": "gone.ogg", "file": "finished.ogg"}},
           "needs_you": {"on": true, "sound": "custom", "volume": 0.7}, "muted": true})");
  EXPECT_TRUE(has(text("finished-sound"), "Custom (gone.ogg)"));
  click("finished-preview");
  click("needs-you-preview");
  ASSERT_EQ(played.size(), 2u);  // muted, yet a preview sounds
  EXPECT_EQ(played[0].bytes, sounds::builtin_clip(AlertSound::Chime));
  EXPECT_FLOAT_EQ(played[0].volume, 0.5f);
  EXPECT_EQ(played[1].bytes, sounds::builtin_clip(AlertSound::Knock));
}

}  // namespace
}  // namespace views_sound_settings_test
