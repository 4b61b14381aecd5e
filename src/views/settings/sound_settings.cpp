/*
 * Shows and changes the alert sounds, the notification switches and the quiet hours. The stored
 * state lives in the Sounds and Notifications globals: render reads them afresh, handlers write to
 * them and ask for a repaint, and the page holds only what is passing, such as slider positions,
 * an open menu, a file being chosen and error texts. Per-alert state sits in arrays addressed
 * through index(). A quiet time goes from its field through commit_quiet_time, which stores it or
 * puts the old one back. A custom sound goes from choose_file to file_chosen, which checks and
 * copies it in the background before the alert switches to it.
 */
#include "views/settings/sound_settings.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "kit/menu.h"
#include "kit/text_editor.h"
#include "state/newest_write.h"
#include "state/settings/sounds.h"
#include "state/notices/sounds_player.h"
#include "base/unicode_text.h"
#include "views/menu/menu.h"
#include "views/notices/notifications.h"
#include "views/settings/rows.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/rows.h"
#include "views/ui/zoomed_input.h"

namespace sound_settings {

using gui::AnyElement;
using gui::px;
using gui::rems;
using sounds::AlertSound;
using sounds::SoundCue;
using ui::zpx;

namespace {

// The slot of an alert in the page's arrays of sliders, levels, errors and menu anchors: Finished
// is 0 and NeedsYou is 1. Code that touches those arrays must go through here to stay in step.
std::size_t index(SoundCue cue) { return cue == SoundCue::NeedsYou ? 1 : 0; }
const sounds::AlertSetting& setting_of(const sounds::SoundPrefs& prefs, SoundCue cue) { return prefs.cue(cue); }
// Both alert cards are built by the same code, so the prefix of the alert is what keeps their
// element ids apart.
std::string id_of(SoundCue cue, const char* suffix) { return std::string(alert_prefix(cue)) + suffix; }
gui::SharedString menu_id(SoundCue cue) { return gui::SharedString(id_of(cue, "-sound-menu")); }

// Wraps a change to the page or a global as a toggle handler and repaints after it, so `f` need
// not notify. The window is not passed on; a handler that needs it has to be written out, as the
// quiet hours switch is.
template <class F>
kit::ToggleFn page_toggle(gui::WeakEntity<SoundSettings> weak, F f) {
  return [weak, f](bool on, gui::Window&, gui::App& app) {
    weak.update(app, [&](SoundSettings& me, Ctx& c) {
      f(me, on, c);
      c.notify();
    });
  };
}

AnyElement small_text(gui::SharedString id, std::string text, float width) {
  return gui::div()
      .id(std::move(id))
      .w(zpx(width))
      .flex_none()
      .text_size(zpx(12))
      .text_color(ui::pal().fg_subtle)
      .child(gui::SharedString(std::move(text)));
}

}  // namespace

gui::Div menu_button(gui::SharedString id, AnyElement icon, gui::SharedString label, bool open, ui::BoundsCell anchor) {
  auto button = ui::chevron_button(std::move(id), std::move(icon), AnyElement(std::move(label)), true).text_size(zpx(12));
  if (open) button.bg(ui::pal().hover);
  // Lies over the whole button without taking part in its layout and reports the button's bounds
  // through `anchor`, where toggle_sound_menu reads them to place the menu.
  button.child(ui::bounds_probe(std::move(anchor)).absolute().top(px(0)).left(px(0)).size_full());
  return button;
}

gui::Entity<kit::TextEditor> time_input(const std::string& initial, gui::App& cx) {
  auto options = kit::EditorOptions::input(gui::SharedString("HH:MM"));
  options.frameless = true;  // set in the page's own box
  auto input = ui::zoomed_input(cx, std::move(options), {.font_size = 12});
  std::string text = initial;  // the stored text as it stands, not reformatted
  input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(text, c); });
  return input;
}

// Only draws the box around an editor that the page owns; `error` colours the border, and the
// message itself is shown elsewhere.
AnyElement time_field(gui::SharedString id, gui::Entity<kit::TextEditor> input, bool error) {
  const auto& p = ui::pal();
  return gui::div()
      .id(std::move(id))
      .w(zpx(76))
      .h(zpx(32))
      .flex_none()
      .flex()
      .items_center()
      .rounded(zpx(8))
      .border_1()
      .border_color(error ? p.danger : p.line)
      .bg(p.panel)
      .px_(rems(0.25f))
      .text_size(zpx(12))
      .child(gui::div().flex_1().min_w(px(0)).child(gui::AnyView(std::move(input))));
}

gui::Entity<SoundSettings> SoundSettings::make(gui::App& cx) {
  // A snapshot gives the fields, the sliders and the levels below the same starting state.
  const sounds::SoundPrefs prefs = sounds::Sounds::global(cx).prefs_snapshot();
  const std::size_t cards = notifications::Notifications::global(cx).prefs.cards_on_screen;
  auto start = time_input(prefs.quiet.start, cx);
  auto end = time_input(prefs.quiet.end, cx);
  return cx.new_entity<SoundSettings>([&](Ctx& c) {
    SoundSettings page;
    for (SoundCue cue : {SoundCue::Finished, SoundCue::NeedsYou}) {
      float volume = setting_of(prefs, cue).volume;
      // The stored volume runs from 0 to 1 and the slider from 0 to 100: 0.35 becomes 35 on the
      // slider and stays 0.35 in live_volume. Rounding drops the small errors of float
      // multiplication.
      page.volume_sliders[index(cue)] = std::round(volume * 100);
      page.live_volume[index(cue)] = volume;
      // Shared between the page and the probe in the menu button, so bounds measured during layout
      // can be read at the next click.
      page.menu_anchors[index(cue)] = std::make_shared<gui::Bounds<gui::Pixels>>();
    }
    page.cards_slider = static_cast<float>(cards);
    page.quiet_start = start;
    page.quiet_end = end;
    // A member rather than a direct call, so what plays a preview can be replaced; preview tests
    // it before use.
    page.play = [](std::string bytes, float volume) { sounds::play(std::move(bytes), volume); };
    for (auto [input, which] : {std::pair{start, sounds::QuietEnd::Start}, std::pair{end, sounds::QuietEnd::End}}) {
      // A plain copy for the lambda to capture, since C++17 does not allow capturing a structured
      // binding.
      const sounds::QuietEnd field = which;
      page.subscriptions_.push_back(
          c.subscribe(input, [field](SoundSettings& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e, Ctx& cc) {
            switch (e.kind) {
              case kit::EditorEvent::Kind::Change:
                // commit_quiet_time raises this counter just before it puts the stored time back,
                // and the Change that follows is used up here. After a rejected time the counter
                // goes from 1 to 0 and the error stays; the user's next edit finds 0 and clears
                // it.
                if (int& own = me.restoring_[field == sounds::QuietEnd::Start ? 0 : 1]; own > 0) {
                  --own;
                  return;
                }
                // Typing repaints the page only when there is an error to take away.
                if (!me.quiet_error) return;
                me.quiet_error.reset();
                cc.notify();
                return;
              // Leaving the field commits just as Enter does. If the text already equals the
              // stored time, commit_quiet_time returns at once, so both events in a row do no
              // harm.
              case kit::EditorEvent::Kind::Enter:
              case kit::EditorEvent::Kind::Blur:
                me.commit_quiet_time(field, cc);
                return;
              default:
                return;
            }
          }));
    }
    // Also changes made elsewhere, such as the sidebar's mute button.
    page.subscriptions_.push_back(c.observe_global<sounds::Sounds>([](SoundSettings&, Ctx& cc) { cc.notify(); }));
    return page;
  });
}

// ---- handlers

void SoundSettings::set_alert_on(SoundCue cue, bool on, Ctx& cx) {
  sounds::Sounds::global(cx.app()).set_on(cue, on, cx.app());
  // The message belongs to an earlier attempt to choose a file and would be out of place after a
  // new decision about this alert.
  alert_errors[index(cue)].reset();
  cx.notify();
}

void SoundSettings::choose_sound(SoundCue cue, AlertSound sound, Ctx& cx) {
  alert_errors[index(cue)].reset();
  sounds::Sounds::global(cx.app()).set_sound(cue, sound, cx.app());
  cx.notify();
}

void SoundSettings::volume_changed(SoundCue cue, const kit::SliderEvent& event, Ctx& cx) {
  // The finite test is needed besides the clamp, because std::clamp hands NaN back unchanged. A
  // value of 150 becomes 1.0, 35 becomes 0.35, and NaN or infinity becomes 0.
  float level = std::isfinite(event.value) ? std::clamp(event.value / 100.0f, 0.0f, 1.0f) : 0.0f;
  live_volume[index(cue)] = level;
  // Written back from the clamped level, so the slider and the text beside it cannot drift apart.
  volume_sliders[index(cue)] = level * 100;
  // While the slider is dragged only the page's own values move; the level goes to the store once,
  // when the drag ends.
  if (event.done) sounds::Sounds::global(cx.app()).set_volume(cue, level * 100, true, cx.app());
  cx.notify();
}

void SoundSettings::cards_changed(const kit::SliderEvent& event, Ctx& cx) {
  // The slider position follows each event, but the count beside it is read from the Notifications
  // global, so a repaint is asked for only when that reports true.
  cards_slider = static_cast<float>(notifications::cards_level(event.value));
  if (notifications::Notifications::global(cx.app()).set_cards_on_screen(event.value, cx.app())) cx.notify();
}

void SoundSettings::commit_quiet_time(sounds::QuietEnd which, Ctx& cx) {
  auto& input = which == sounds::QuietEnd::Start ? *quiet_start : *quiet_end;
  auto& sounds_global = sounds::Sounds::global(cx.app());
  // A copy, since it is compared here and may have to be written back into the field below.
  const std::string stored = which == sounds::QuietEnd::Start ? sounds_global.prefs.quiet.start : sounds_global.prefs.quiet.end;
  const std::string typed(unicode_text::trim(input.read(cx).text()));
  // Returns before quiet_error is touched, so after a rejected time has been replaced by the
  // stored one, leaving the field does not wipe the message.
  if (typed == stored) return;
  if (!sounds::parse_clock(typed)) {
    // The field shows the stored time again; that edit is the page's own and keeps the error.
    quiet_error = "Type a time as HH:MM, 22:00 say.";
    // Must come before set_text: the subscriber has to find the counter raised when that Change
    // reaches it, or it would clear the error just set.
    ++restoring_[which == sounds::QuietEnd::Start ? 0 : 1];
    input.update(cx, [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& c) { e.set_text(stored, c); });
    cx.notify();
    return;
  }
  quiet_error.reset();
  (void)sounds_global.set_quiet_time(which, typed, cx.app());
  cx.notify();
}

// Switching on needs no care for the fields. Switching off first settles the field that has the
// focus, because the render that follows no longer shows it.
void SoundSettings::set_quiet_on(bool on, gui::Window& window, Ctx& cx) {
  if (!on) {
    // The fields go with the switch: a time still being typed is committed as when its field
    // loses focus, and the hidden field gives up the keys.
    for (auto [input, which] : {std::pair{*quiet_start, sounds::QuietEnd::Start}, std::pair{*quiet_end, sounds::QuietEnd::End}}) {
      // A field without focus has already been committed by its own Blur, so only the focused one
      // is handled.
      if (!input.read(cx).focus_handle().is_focused(window)) continue;
      commit_quiet_time(which, cx);
      window.blur();
    }
  }
  sounds::Sounds::global(cx.app()).set_quiet_on(on, cx.app());
  cx.notify();
}

// Opens the sound menu of one alert, or closes whichever menu is open. The page holds a single
// open_menu, so the two alerts cannot have theirs open together.
void SoundSettings::toggle_sound_menu(SoundCue cue, gui::Window& window, Ctx& cx) {
  if (open_menu) {
    // The handle is taken out and open_menu emptied before the dismissal, so closing the menu from
    // here is not mistaken for a press outside and does not swallow the next click.
    auto menu = open_menu->menu;
    open_menu.reset();
    menu.update(cx.app(), [](kit::PopupMenu& m, gui::Context<kit::PopupMenu>& mc) { m.dismiss(false, mc); });
    cx.notify();
    return;
  }
  // A press outside closes the open menu before its button hears the click: that click only closed it.
  if (auto at = std::exchange(closed_by_press_, std::nullopt); at && cx.app().now() - *at < std::chrono::milliseconds(500)) {
    // The mark was taken out by the exchange, so it can stop one click at most. A mark 120 ms old
    // ends the call here; one two seconds old is dropped, and the menu opens as usual.
    cx.notify();
    return;
  }
  const gui::Bounds<gui::Pixels> b = *menu_anchors[index(cue)];
  // The lower left corner of the button plus a small gap: a button at y = 100 with a height of 32
  // puts the menu at 132 plus the gap.
  const gui::Point<gui::Pixels> at{b.origin.x, b.origin.y + b.size.height + zpx(4)};
  if (menu::is_repeat_click(at)) {
    cx.notify();
    return;
  }
  const sounds::AlertSetting s = setting_of(sounds::Sounds::global(cx.app()).prefs_snapshot(), cue);
  auto weak = cx.weak_entity();
  std::vector<menu::MenuEntry> entries;
  for (AlertSound sound : {AlertSound::Chime, AlertSound::Pluck, AlertSound::Drop, AlertSound::Knock}) {
    auto entry = menu::MenuEntry::item(gui::SharedString(std::string(builtin_label(sound))));
    entry.checked = s.sound == sound;
    entries.push_back(std::move(entry).click([weak, cue, sound](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](SoundSettings& me, Ctx& c) { me.choose_sound(cue, sound, c); });
    }));
  }
  // Captured by value in the click handler below, so the entry does what its label promised when
  // the menu was opened.
  const bool has_file = s.custom.has_value();
  auto custom = menu::MenuEntry::item(gui::SharedString(has_file ? "Custom (" + s.custom->name + ")" : std::string("Custom…")));
  custom.checked = s.sound == AlertSound::Custom;
  entries.push_back(std::move(custom).click([weak, cue, has_file](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    weak.update(app, [&](SoundSettings& me, Ctx& c) {
      // Without a file, the dialog first: only a file that passes makes the sound custom.
      if (has_file)
        me.choose_sound(cue, AlertSound::Custom, c);
      else
        me.choose_file(cue, c);
    });
  }));
  gui::App& app = cx.app();
  auto popup = menu::popup_menu(entries, window, app);
  const gui::Pixels width = zpx(220);
  popup.update(app, [&](kit::PopupMenu& m, gui::Context<kit::PopupMenu>&) { m.set_options({width, width}); });
  // Opened under the id that alert_rows hands to open_menu_layer to draw it; both must come from
  // menu_id.
  kit::open_menu(menu_id(cue), popup, at, window, app);
  auto dismissed =
      cx.subscribe(popup, [](SoundSettings& me, gui::Entity<kit::PopupMenu>& m, const kit::MenuDismissed& e, Ctx& c) {
        // The ids are compared so that a late dismissal of an earlier menu cannot clear the one
        // that is open now.
        if (me.open_menu && me.open_menu->menu.id() == m.id()) {
          me.open_menu.reset();
          // Only a menu closed without a choice leaves the mark. After an entry was picked, the
          // next click on the button should open the menu again.
          if (!e.activated) me.closed_by_press_ = c.app().now();
        }
        c.notify();
      });
  // The subscription is stored beside the popup it listens to, so resetting open_menu lets go of
  // both together.
  open_menu = OpenMenu{cue, popup, std::move(dismissed)};
  cx.notify();
}

// Plays the alert's current sound at its stored volume, not at the level of a slider still being
// dragged.
void SoundSettings::preview(SoundCue cue, Ctx& cx) {
  const auto& s = sounds::Sounds::global(cx.app());
  // A preview sounds whatever mute, quiet hours and "Play" say.
  if (play) play(sounds::cue_data(s.prefs, s.folder, cue), setting_of(s.prefs, cue).volume);
}

void SoundSettings::choose_file(SoundCue cue, Ctx& cx) {
  // One slot serves both alerts: while a file is being chosen, checked or copied for one, a
  // request for the other is ignored too. file_chosen empties the slot.
  if (choosing) return;
  choosing = cue;
  alert_errors[index(cue)].reset();
  // Asked for before the dialog opens, so that the button can change to "Choosing…" while it is
  // up.
  cx.notify();
  auto weak = cx.weak_entity();
  // The dialog answers later, when `cx` can no longer be used. The callback therefore keeps an
  // async handle and a weak page, and gives up if either is gone.
  gui::AsyncApp acx = cx.app().to_async();
  cx.app().platform().prompt_for_paths(
      gui::PathPromptOptions::open_file("Choose sound"), [weak, acx, cue](gui::PathPromptResult r) {
        gui::App* app = acx.app();
        if (!app) return;
        std::optional<std::filesystem::path> path;
        // A failed prompt and an empty selection both leave the path unset, which file_chosen
        // treats as a cancel.
        if (r && !r->empty()) path = r->front();
        weak.update(*app, [&](SoundSettings& me, Ctx& c) { me.file_chosen(cue, std::move(path), c); });
      });
}

// Runs in two background steps, check and copy, and returns to the main thread after each. The
// sound is switched only when both succeed, so a bad file leaves the alert as it was. `choosing`
// stays set until the end, which keeps a second choice from starting meanwhile.
void SoundSettings::file_chosen(SoundCue cue, std::optional<std::filesystem::path> path, Ctx& cx) {
  if (!path) {
    choosing.reset();
    cx.notify();
    return;
  }
  cx.spawn([cue, path = *path](gui::WeakEntity<SoundSettings> weak, gui::AsyncApp acx) -> gui::Task<void> {
      // Reading and checking a file can take time, so it happens off the main thread. The result
      // is either the checked file or the message to show.
      auto check = acx.background_spawn([path] { return check_sound_file(path); });
      std::variant<CheckedFile, std::string> checked = co_await std::move(check);
      gui::App* app = acx.app();
      if (!app) co_return;
      // Points into `checked`, which lives in the coroutine's frame and therefore outlasts the
      // update below.
      auto* message = std::get_if<std::string>(&checked);
      bool alive = weak.update(*app, [&](SoundSettings& me, Ctx& c) {
        if (message) {
          me.choosing.reset();
          me.alert_errors[index(cue)] = *message;
        }
        c.notify();
      });
      // A page closed during the check ends the matter here, before anything has been written.
      if (!alive || message) co_return;
      // The bytes that were checked are what is kept, written off the main thread.
      auto folder = sounds::Sounds::global(*app).folder;
      // The background task works on its own copies of the folder and the file, so it does not
      // touch the globals of the main thread.
      auto store =
          acx.background_spawn([folder, cue, file = std::get<CheckedFile>(checked)] { return store_custom(folder, cue, file); });
      corvex::Result<sounds::CustomSound> kept = co_await std::move(store);
      // Looked up again, since the app may have ended while the copy was being written.
      app = acx.app();
      if (!app) co_return;
      if (kept) {
        // The copy replaced the alert's earlier one: the record follows even when the page is gone.
        sounds::Sounds& s = sounds::Sounds::global(*app);
        (cue == SoundCue::NeedsYou ? s.prefs.needs_you : s.prefs.finished).custom = *kept;
        // The custom record is replaced first, so Custom is not selected while the record still
        // describes the earlier file.
        s.set_sound(cue, AlertSound::Custom, *app);
      }
      weak.update(*app, [&](SoundSettings& me, Ctx& c) {
        me.choosing.reset();
        // The selected sound is untouched in this case, because set_sound is reached only when the
        // copy was kept.
        if (!kept) me.alert_errors[index(cue)] = "The file could not be kept: " + kept.error().message;
        c.notify();
      });
    }).detach();
}

// ---- render

AnyElement SoundSettings::notify_switch(gui::SharedString id, bool on, bool notifications::NotifyPrefs::*flag, Ctx& cx) {
  // The pointer to member says which preference to write, so one handler serves all the
  // notification switches. page_toggle does the repaint.
  return kit::switch_toggle(cx.app(), std::move(id), on, page_toggle(cx.weak_entity(), [flag](SoundSettings&, bool v, Ctx& c) {
                              notifications::Notifications::global(c.app()).set_pref(flag, v, c.app());
                            }));
}

AnyElement SoundSettings::notifications_section(Ctx& cx) {
  using P = notifications::NotifyPrefs;
  // Copied once, so which rows appear and what their switches show come from the same state.
  const P n = notifications::Notifications::global(cx.app()).prefs;
  std::vector<AnyElement> rows;
  rows.push_back(settings::setting_row("Cards in this window",
                                       "While this window is focused, a card in its corner says which agent finished or needs "
                                       "you; point at it to answer from there",
                                       notify_switch("notify-cards", n.cards, &P::cards, cx), false));
  if (n.cards) {
    auto weak = cx.weak_entity();
    auto control = gui::div().flex().flex_row().items_center().gap(rems(0.75f));
    control.child(gui::div().w(zpx(128)).flex_none().child(
        kit::slider(cx.app(), "cards-on-screen", cards_slider, kit::SliderOptions{1, 10, 1, false},
                    [weak](const kit::SliderEvent& e, gui::Window&, gui::App& app) {
                      weak.update(app, [&](SoundSettings& me, Ctx& c) { me.cards_changed(e, c); });
                    })));
    // Shows the stored count, while the slider beside it shows the page's own position.
    control.child(small_text("cards-on-screen-count", std::to_string(n.cards_on_screen), 36));
    rows.push_back(settings::setting_row(
        "Cards on screen", "How many cards stack in the corner at once; older ones wait behind them and come forward as those go",
        AnyElement(std::move(control)), false));
  }
  // The event rows apply to cards and system notifications alike, so they stay as long as either
  // is on. With both off, the system row is the last in its card, which is what `!kinds` passes.
  const bool kinds = n.on || n.cards;
  rows.push_back(settings::setting_row("System notifications",
                                       "While this window is not focused, or with the cards off; several at once come as one",
                                       notify_switch("notify-on", n.on, &P::on, cx), !kinds));
  if (kinds) {
    struct Kind {
      const char* title;
      const char* description;
      const char* id;
      bool P::*flag;
    };
    // Each flag is used twice below: to read the current state from `n` and to tell the switch
    // what to write. A new event therefore needs only one more entry here.
    static const Kind kinds_table[] = {
        {"Agent needs you",
         "A permission or a question, answered from the card or the notification. A card stays while the agent waits",
         "notify-needs", &P::needs_you},
        {"Agent finished", "When an agent ends its turn with nothing left queued; reply from its card", "notify-finished",
         &P::finished},
        {"Pull or merge request ready", "An agent's pull or merge request is open with its checks passed", "notify-ready",
         &P::pull_ready},
        {"Checks failed", "An agent's pull or merge request failed its checks", "notify-failed", &P::checks_failed},
        {"Pipeline waits for you", "A batch is ready to test, or on main and ready to release", "notify-gate", &P::owner_gate},
    };
    for (std::size_t i = 0; i < std::size(kinds_table); ++i) {
      const Kind& k = kinds_table[i];
      // No search finds an event row, and two of them share their titles with the alert sounds,
      // which a search does find: a hit on "Agent finished" lights the sound's row alone.
      rows.push_back(settings::unsearched_setting_row(k.title, std::string(k.description),
                                                      notify_switch(gui::SharedString(std::string(k.id)), n.*(k.flag), k.flag, cx),
                                                      i + 1 == std::size(kinds_table)));
    }
  }
  return settings::group(
      "Notifications",
      "Never for the agent in front of you, one per wait. Mute one agent from its menu in the sidebar. Only the "
      "host on screen is followed. Quiet hours below hold back system notifications, not the cards",
      true, std::nullopt, settings::card(std::move(rows)));
}

// Builds the rows of one alert's card: only the switch while the alert is off, otherwise the sound
// and volume rows as well. The switch row is the last one exactly when the alert is off.
std::vector<AnyElement> SoundSettings::alert_rows(SoundCue cue, const std::string& title, const std::string& description,
                                                  Ctx& cx) {
  const auto& p = ui::pal();
  const sounds::AlertSetting s = setting_of(sounds::Sounds::global(cx.app()).prefs_snapshot(), cue);
  const std::size_t i = index(cue);
  auto weak = cx.weak_entity();
  std::vector<AnyElement> rows;
  rows.push_back(settings::setting_row(
      title, description,
      kit::switch_toggle(cx.app(), gui::SharedString(id_of(cue, "-on")), s.on,
                         page_toggle(weak, [cue](SoundSettings& me, bool on, Ctx& c) { me.set_alert_on(cue, on, c); })),
      !s.on));
  if (!s.on) return rows;

  // open_menu is shared by both alerts, so the cue decides which card lights its button and draws
  // the menu.
  const bool menu_open = open_menu && open_menu->cue == cue;
  // A row too narrow for the menu and its buttons puts the buttons under the menu.
  auto buttons = gui::div().flex().flex_row().flex_wrap().justify_end().items_center().gap(rems(0.5f));
  auto trigger =
      menu_button(gui::SharedString(id_of(cue, "-sound")), AnyElement(ui::icon("volume", p.fg_subtle, 14 * ui::zoom())),
                  gui::SharedString(sound_label(s)), menu_open, menu_anchors[i]);
  buttons.child(
      std::move(trigger).w(zpx(200)).flex_none().on_click([weak, cue](const gui::ClickEvent& e, gui::Window& w, gui::App& app) {
        weak.update(app, [&](SoundSettings& me, Ctx& c) {
          // The second click of a double click leaves open the menu its first click opened.
          if (e.click_count() >= 2 && me.open_menu && me.open_menu->cue == cue) return;
          me.toggle_sound_menu(cue, w, c);
        });
      }));
  // Offered only when the alert already uses a custom sound; the first file is chosen through the
  // menu's Custom entry.
  if (s.sound == AlertSound::Custom) {
    const bool busy = choosing == cue;
    auto choose = ui::button(gui::SharedString(id_of(cue, "-choose")), std::nullopt,
                             gui::SharedString(std::string(busy ? "Choosing…" : "Choose file…")), ui::ButtonStyle::Outlined);
    // This button loses its click only while its own alert is busy. The other alert's button keeps
    // its handler, and choose_file turns the request away.
    if (!busy)
      choose.on_click([weak, cue](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        weak.update(app, [&](SoundSettings& me, Ctx& c) { me.choose_file(cue, c); });
      });
    buttons.child(std::move(choose));
  }
  buttons.child(
      ui::button(gui::SharedString(id_of(cue, "-preview")), "play", gui::SharedString("Preview"), ui::ButtonStyle::Outlined)
          .on_click([weak, cue](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            weak.update(app, [&](SoundSettings& me, Ctx& c) { me.preview(cue, c); });
          }));
  auto control = gui::div().relative_().flex().flex_col().items_end().gap(rems(0.25f)).child(std::move(buttons));
  if (alert_errors[i]) control.child(settings::error_line(*alert_errors[i]));
  // Out of the column's flow: the open menu takes no gap, and the buttons stay where they were.
  if (menu_open) control.child(gui::div().absolute().top(px(0)).left(px(0)).child(kit::open_menu_layer(cx.app(), menu_id(cue))));
  rows.push_back(settings::setting_row("Sound", sound_description(s), AnyElement(std::move(control)), false));

  // The slider takes the 0 to 100 position and the text beside it the 0 to 1 level; volume_changed
  // moves both at each step of a drag.
  auto volume = gui::div().flex().flex_row().items_center().gap(rems(0.75f));
  // The slider gives way in a narrow row; the level keeps its width.
  volume.child(gui::div().w(zpx(160)).min_w(zpx(64)).flex_shrink(1).child(
      kit::slider(cx.app(), gui::SharedString(id_of(cue, "-volume")), volume_sliders[i], kit::SliderOptions{0, 100, 1, false},
                  [weak, cue](const kit::SliderEvent& e, gui::Window&, gui::App& app) {
                    weak.update(app, [&](SoundSettings& me, Ctx& c) { me.volume_changed(cue, e, c); });
                  })));
  volume.child(small_text(gui::SharedString(id_of(cue, "-volume-level")), volume_text(live_volume[i]), 36));
  rows.push_back(settings::setting_row("Volume", std::nullopt, AnyElement(std::move(volume)), true));
  return rows;
}

AnyElement SoundSettings::when_section(const sounds::SoundPrefs& prefs, Ctx& cx) {
  using sounds::AlertWhen;
  auto weak = cx.weak_entity();
  std::vector<AnyElement> rows;
  static const std::vector<settings::Option<AlertWhen>> options = {
      {AlertWhen::Always, "Always"}, {AlertWhen::Unfocused, "When unfocused"}, {AlertWhen::NotOnScreen, "Not on screen"}};
  rows.push_back(settings::setting_row(
      "Play", std::string(play_when_description(prefs.when)),
      settings::option_group<AlertWhen>(cx.app(), "play-when", options, prefs.when,
                                        [weak](bool was_current, AlertWhen when, gui::Window&, gui::App& app) {
                                          // Clicking the choice already in force writes nothing.
                                          if (was_current) return;
                                          weak.update(app, [&](SoundSettings&, Ctx& c) {
                                            sounds::Sounds::global(c.app()).set_when(when, c.app());
                                            c.notify();
                                          });
                                        }),
      false));
  rows.push_back(settings::setting_row(
      "Mute", "Every alert sound off, until unmuted here or in the sidebar's footer",
      kit::switch_toggle(
          cx.app(), "mute-sounds", prefs.muted,
          page_toggle(weak, [](SoundSettings&, bool on, Ctx& c) { sounds::Sounds::global(c.app()).set_muted(on, c.app()); })),
      false));

  auto line = gui::div().flex().flex_row().items_center().gap(rems(0.5f));
  // The fields exist only while quiet hours are on, which is why set_quiet_on commits a time being
  // typed before it switches them off. One error serves both fields, so a bad time turns both
  // borders red.
  if (prefs.quiet.on) {
    line.child(time_field("quiet-start", *quiet_start, quiet_error.has_value()));
    line.child(gui::div().text_size(zpx(12)).text_color(ui::pal().fg_subtle).child("to"));
    line.child(time_field("quiet-end", *quiet_end, quiet_error.has_value()));
  }
  // Written out instead of using page_toggle, because set_quiet_on needs the window to see which
  // field has the focus.
  line.child(kit::switch_toggle(cx.app(), "quiet-hours", prefs.quiet.on, [weak](bool on, gui::Window& w, gui::App& app) {
    weak.update(app, [&](SoundSettings& me, Ctx& c) { me.set_quiet_on(on, w, c); });
  }));
  auto control = gui::div().flex().flex_col().items_end().gap(rems(0.25f)).child(std::move(line));
  if (quiet_error) control.child(settings::error_line(*quiet_error));
  rows.push_back(settings::setting_row(
      "Quiet hours",
      "No sounds or system notifications between these times (past midnight when the first is later); the cards still show",
      AnyElement(std::move(control)), true));
  return settings::group("When to play",
                         "Agents finishing together make one sound, never a cascade. Only the host on screen is heard", false,
                         std::nullopt, settings::card(std::move(rows)));
}

AnyElement SoundSettings::render(gui::Window&, Ctx& cx) {
  // Serves the "When to play" section; the notification and alert sections read the globals for
  // themselves.
  const sounds::SoundPrefs prefs = sounds::Sounds::global(cx.app()).prefs_snapshot();
  auto root = gui::div().id("sound-settings").flex().flex_col();
  root.child(notifications_section(cx));
  auto sounds_body = gui::div().flex().flex_col();
  sounds_body.child(
      settings::card(alert_rows(SoundCue::Finished, "Agent finished", "When an agent ends its turn, or stops", cx)));
  sounds_body.child(gui::div()
                        .flex()
                        .flex_col()  // the card as wide as the first, not as its content
                        .mt(rems(0.75f))
                        .child(settings::card(alert_rows(SoundCue::NeedsYou, "Agent needs you",
                                                         "When an agent waits for a permission or asks you something", cx))));
  root.child(settings::group("Sounds",
                             "A short sound when an agent finishes its turn, another when it needs you, on this computer", false,
                             std::nullopt, AnyElement(std::move(sounds_body))));
  root.child(when_section(prefs, cx));
  return root;
}

}  // namespace sound_settings
