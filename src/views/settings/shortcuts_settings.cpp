/*
 * Records new keyboard shortcuts and lists each command with the chords that run it now. A click
 * on a row's chord sets `recording`; the root's key capture then feeds on_key_down, which commits
 * a stroke with ctrl, alt or platform at once and holds a bare one until a second key or a
 * timeout. commit_chord asks the keymap to assign the chord, and either applies the new overrides
 * or parks the clash in pending_conflict, whose row offers the choices that lead to
 * resolve_conflict. Changes to the overrides end in apply_overrides, which saves, reinstalls the
 * bindings and repaints. `generation` ties a timer to the stroke that started it, so a late timer
 * does nothing.
 */
#include "views/settings/shortcuts_settings.h"

#include <algorithm>

#include "gui/window.h"
#include "kit/text_editor.h"
#include "base/unicode_text.h"
#include "views/app/actions.h"
#include "views/settings/rows.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/zoomed_input.h"

namespace shortcuts_settings {

using gui::AnyElement;
using gui::rems;
using ui::zpx;

namespace {

// "mod" is Ctrl on this client.
constexpr bool kLinux = true;

// Works byte by byte. The lambda takes unsigned char because std::tolower is undefined for
// negative values, which a plain char can give for the bytes of non-ASCII text.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string display_list(const std::vector<std::string>& chords, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < chords.size(); ++i) {
    if (i) out += separator;
    out += keymap::display_chord(chords[i], kLinux);
  }
  return out;
}

// A modifier pressed alone comes as a key down of its own. on_key_down drops these names, or
// holding Ctrl on the way to Ctrl+N would already count as a stroke.
bool is_modifier_key(std::string_view key) {
  for (std::string_view m : {"alt", "meta", "shift", "super", "control", "platform", "function"})
    if (key == m) return true;
  return false;
}

// Drops the ClickEvent, which no caller here needs, and makes the button a tab stop so the row can
// be worked from the keyboard.
AnyElement kit_button(const std::string& id, const std::string& label, std::function<void(gui::Window&, gui::App&)> click) {
  auto b = ui::rect_button(gui::SharedString(id), std::nullopt, label, ui::ButtonStyle::Outlined);
  b.on_click([click = std::move(click)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { click(w, app); });
  return ui::tab_stop(std::move(b));
}

}  // namespace

std::optional<std::string> conflict_notice(const std::vector<keymap::ChordConflict>& conflicts,
                                           const std::vector<keymap::CommandSpec>& commands) {
  // Names the first conflict only and counts the rest: three conflicts give the first pair, their
  // chord and "(and 2 more clashes)".
  if (conflicts.empty()) return std::nullopt;
  auto title = [&](const std::string& id) {
    for (const auto& c : commands)
      if (c.id == id) return c.title;
    // An id that no listed command has is shown as it is, so the sentence still names both sides.
    return id;
  };
  const keymap::ChordConflict& first = conflicts.front();
  std::string text = title(first.first) + " and " + title(first.second) + " share " + keymap::display_chord(first.chord, kLinux);
  if (conflicts.size() > 1) text += " (and " + std::to_string(conflicts.size() - 1) + " more clashes)";
  return text + ".";
}

gui::Entity<ShortcutsSettings> ShortcutsSettings::make(gui::App& cx) {
  kit::EditorOptions o = kit::EditorOptions::input(gui::SharedString("Search shortcuts\u2026"));
  auto search = ui::zoomed_input(cx, o, {.font_size = 14, .height = 32});
  auto page = cx.new_entity<ShortcutsSettings>([&](gui::Context<ShortcutsSettings>& c) {
    return ShortcutsSettings(search, c.focus_handle());
  });
  // The handler only asks for a repaint: the query has no copy in the page, and render reads it
  // from the editor each time. The subscription is kept in the page so that it lasts as long as
  // the page does.
  page.update(cx, [&](ShortcutsSettings& p, gui::Context<ShortcutsSettings>& c) {
    p.search_subscription_ = c.subscribe(p.search, [](ShortcutsSettings&, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                                      gui::Context<ShortcutsSettings>& pc) {
      if (e.kind == kit::EditorEvent::Kind::Change) pc.notify();
    });
  });
  return page;
}

// rows_ is built from the `commands` member, so `commands` must stay declared before rows_ in the
// class: members are initialised in the order of declaration, not in the order of this list.
ShortcutsSettings::ShortcutsSettings(gui::Entity<kit::TextEditor> search_input, gui::FocusHandle focus)
    : commands(keymap::registry_commands()),
      search(std::move(search_input)),
      focus_handle(std::move(focus)),
      rows_(keymap::command_rows_of(commands)) {}

std::string ShortcutsSettings::command_title(const std::string& id) const {
  for (const auto& c : commands)
    if (c.id == id) return c.title;
  return id;
}

// Takes the complete map, not a change to it: what the map leaves out is no longer overridden. The
// save comes before the install because install_key_bindings is given only the app and not the new
// map.
void ShortcutsSettings::apply_overrides(keymap::Overrides map, gui::Context<ShortcutsSettings>& cx) {
  keymap::save_overrides(map, cx.app());
  app::install_key_bindings(cx.app());
  cx.notify();
}

// The id being recorded stops, another id takes the recording over, and with none active it
// starts. An undecided clash is dropped first, which loses nothing, since a refused chord was not
// saved.
void ShortcutsSettings::toggle_recording(const std::string& id, gui::Window& window, gui::Context<ShortcutsSettings>& cx) {
  pending_conflict.reset();
  pending_stroke.reset();
  // Makes a timer still waiting on an earlier bare stroke stale, so it cannot commit into the new
  // recording.
  ++generation;
  if (recording == id) recording.reset();
  else recording = id;
  // The page root takes the focus, since its key capture feeds the recorder and its focus handlers
  // end the recording when the user goes elsewhere.
  window.focus(focus_handle);
  cx.notify();
}

void ShortcutsSettings::stop_recording(gui::Context<ShortcutsSettings>& cx) {
  // The focus handlers call this whether or not a recording runs; without one there is nothing to
  // clear or repaint.
  if (!recording) return;
  recording.reset();
  pending_stroke.reset();
  ++generation;
  cx.notify();
}

void ShortcutsSettings::on_key_down(const gui::KeyDownEvent& event, gui::Window& window, gui::Context<ShortcutsSettings>& cx) {
  if (!recording) return;
  // Comes before the key is looked at, so that modifiers and keys the recorder cannot use are held
  // back from the rest of the window too.
  window.stop_propagation();
  const gui::Keystroke& k = event.keystroke;
  // Tested whatever modifiers are held, so no chord with Escape in it can be recorded here.
  if (k.key == "escape") {
    stop_recording(cx);
    return;
  }
  if (is_modifier_key(k.key)) return;
  std::optional<std::string_view> typed;
  if (k.key_char) typed = *k.key_char;
  std::optional<keymap::Stroke> stroke =
      keymap::stroke_from_event(k.key, typed, k.modifiers.control, k.modifiers.alt, k.modifiers.shift, k.modifiers.platform);
  // A key the keymap makes no stroke of is swallowed, and the recording goes on waiting.
  if (!stroke) return;
  // The second stroke is taken as it comes, modifiers or not: G then S commits two strokes, and so
  // does G then Ctrl+S. The exchange empties pending_stroke, so the timer for G finds nothing left
  // to commit.
  if (pending_stroke) {
    keymap::Stroke first = *std::exchange(pending_stroke, std::nullopt);
    commit_chord({first, *stroke}, cx);
    return;
  }
  // Shift is left out of the test: Shift+G counts as bare and waits for a second key, while Ctrl+G
  // is committed at once.
  if (!stroke->ctrl && !stroke->alt && !stroke->platform) {
    pending_stroke = *stroke;
    // The timer gets the number made here. If generation goes from 4 to 5, the timer holds 5; a
    // second key commits and moves it to 6, and the timer then sees the mismatch and stops.
    ++generation;
    stroke_timeout(generation, cx);
    cx.notify();
    return;
  }
  commit_chord({*stroke}, cx);
}

// Waits without blocking and without keeping the page alive: the coroutine is detached and holds a
// weak handle, and the app is looked up again after the wait because it may have ended meanwhile.
void ShortcutsSettings::stroke_timeout(std::uint32_t at, gui::Context<ShortcutsSettings>& cx) {
  cx.spawn([at](gui::WeakEntity<ShortcutsSettings> self, gui::AsyncApp acx) -> gui::Task<void> {
      co_await acx.timer(kSecondStroke);
      gui::App* app = acx.app();
      if (!app) co_return;
      self.update(*app, [at](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
        // Both tests must pass: the recording has not moved on since the timer was started, and
        // the stroke is still waiting. Only then is the single key the whole chord.
        if (me.generation != at || !me.pending_stroke) return;
        keymap::Stroke first = *std::exchange(me.pending_stroke, std::nullopt);
        me.commit_chord({first}, c);
      });
    }).detach();
}

// Ends the recording before anything else, so the row leaves its recording state whether the chord
// is applied or refused. Without a command being recorded, nothing happens.
void ShortcutsSettings::commit_chord(std::vector<keymap::Stroke> strokes, gui::Context<ShortcutsSettings>& cx) {
  std::optional<std::string> command = std::exchange(recording, std::nullopt);
  if (!command) return;
  pending_stroke.reset();
  ++generation;
  std::string chord = keymap::chord_text(strokes);
  // With Refuse, a chord that clashes is not applied: `next` is dropped and the command and chord
  // are kept, so that resolve_conflict can repeat the same assignment under the policy the user
  // picks.
  auto [next, clashes] = keymap::assign_chord(rows_, keymap::overrides(), kLinux, *command, chord, keymap::AssignPolicy::Refuse);
  if (!clashes.empty()) {
    pending_conflict = PendingConflict{*command, chord, std::move(clashes)};
    cx.notify();
    return;
  }
  apply_overrides(std::move(next), cx);
}

// Assigns again from the overrides as they stand now, not as they stood when the clash was found.
// The exchange clears the question first, so a second click on Swap or Unbind does nothing.
void ShortcutsSettings::resolve_conflict(keymap::AssignPolicy policy, gui::Context<ShortcutsSettings>& cx) {
  std::optional<PendingConflict> conflict = std::exchange(pending_conflict, std::nullopt);
  if (!conflict) return;
  auto result = keymap::assign_chord(rows_, keymap::overrides(), kLinux, conflict->command, conflict->chord, policy);
  apply_overrides(std::move(result.first), cx);
}

AnyElement ShortcutsSettings::command_row(const keymap::CommandSpec& command, const std::vector<std::string>& chords,
                                          bool overridden, bool last, gui::Context<ShortcutsSettings>& cx) {
  const auto& p = ui::pal();
  auto weak = cx.weak_entity();
  // Copied because the click handlers run after this call; they capture the id by value and the
  // page weakly.
  const std::string id = command.id;
  const bool is_recording = recording == id;
  const bool conflict_here = pending_conflict && pending_conflict->command == id;

  std::string label;
  gui::Hsla color = p.fg_muted;
  if (is_recording) {
    // After a bare first stroke the label shows it with "then …", so the user knows a second key
    // is still accepted.
    label = pending_stroke ? keymap::glyph_text(*pending_stroke, kLinux) + " then \u2026" : "Press the keys\u2026 (Esc cancels)";
    color = p.accent;
  } else if (chords.empty()) {
    label = "Not set";
    color = p.fg_faint;
  } else {
    label = display_list(chords, "   ");
  }
  auto record = gui::div()
                    .id(gui::SharedString("record-" + id))
                    .flex()
                    .items_center()
                    .min_h(zpx(28))
                    .px_(rems(0.5f))
                    .rounded(zpx(6))
                    .border_1()
                    .border_color(p.line)
                    .text_size(zpx(12))
                    .text_color(color)
                    .cursor_pointer()
                    .on_click([weak, id](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                      weak.update(app, [&](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) { me.toggle_recording(id, w, c); });
                    })
                    .child(gui::SharedString(label));

  // Reached by Tab like the buttons beside it; Enter starts the recording.
  auto control = gui::div().flex().flex_row().items_center().gap(rems(0.5f)).child(ui::tab_stop(std::move(record)));
  // Fits a function on the page and its context to the window and app signature that kit_button
  // expects. A page that is gone makes the click do nothing.
  auto act = [weak](auto f) {
    return [weak, f](gui::Window&, gui::App& app) {
      weak.update(app, [&](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) { f(me, c); });
    };
  };
  if (conflict_here) {
    control.child(kit_button("swap-" + id, "Swap", act([](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
      me.resolve_conflict(keymap::AssignPolicy::Swap, c);
    })));
    control.child(kit_button("unbind-other-" + id, "Unbind the other", act([](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
      me.resolve_conflict(keymap::AssignPolicy::Unbind, c);
    })));
    // Only forgets the clash: the refused chord was not stored, so there are no overrides to put
    // back.
    control.child(kit_button("cancel-" + id, "Cancel", act([](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
      me.pending_conflict.reset();
      c.notify();
    })));
  } else {
    if (!chords.empty())
      control.child(kit_button("unbind-" + id, "Unbind", act([id](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
        // An empty list is itself an override, meaning no chord at all, so the command then counts
        // as overridden and its row offers Reset. Reset below takes the entry out instead, and the
        // default applies again.
        keymap::Overrides next = keymap::overrides();
        next[id] = {};
        me.apply_overrides(std::move(next), c);
      })));
    if (overridden)
      control.child(kit_button("reset-" + id, "Reset", act([id](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
        me.apply_overrides(keymap::overrides_without(keymap::overrides(), id), c);
      })));
  }

  std::optional<std::string> description;
  // A clash takes the place of the terminal warning, as it needs a decision. Several clashing
  // commands are joined by commas, as in "… is also Copy, Paste."
  if (conflict_here) {
    std::string titles;
    for (std::size_t i = 0; i < pending_conflict->clashes.size(); ++i) {
      if (i) titles += ", ";
      titles += command_title(pending_conflict->clashes[i]);
    }
    description = keymap::display_chord(pending_conflict->chord, kLinux) + " is also " + titles + ".";
  } else {
    // One match is enough, since the warning is the same text for whichever chord sets it off.
    for (const std::string& c : chords)
      if (keymap::is_terminal_control_chord(c, kLinux)) {
        description = std::string(keymap::kTerminalKeyWarning);
        break;
      }
  }
  return gui::div().id(gui::SharedString("shortcut-" + id)).flex().flex_col().child(
      settings::setting_row(command.title, description, AnyElement(std::move(control)), last));
}

AnyElement ShortcutsSettings::render(gui::Window&, gui::Context<ShortcutsSettings>& cx) {
  const auto& p = ui::pal();
  // The overrides are read once per render, so the chords shown, the Reset buttons and "Reset all"
  // agree with each other.
  const keymap::Overrides overrides = keymap::overrides();
  const keymap::EffectiveChords chords = keymap::command_rows(rows_, overrides, kLinux);
  // Trimmed and lowered here, and the text searched is lowered below: " Tab " looks for "tab". A
  // query of spaces only becomes empty and filters nothing.
  const std::string query(unicode_text::trim(lower(search.read(cx).text())));

  auto root = gui::div().id("shortcuts-settings").flex().flex_col().track_focus(focus_handle);
  if (recording) root.key_context("ShortcutRecorder");
  auto weak = cx.weak_entity();
  // The keys go where the user went: focus leaving the page (the settings search, the sidebar)
  // or going to its own search ends the recording, as Escape does. Another shortcut's button keeps it.
  root.on_focus_out([weak](gui::Window&, gui::App& app) {
    weak.update(app, [](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) { me.stop_recording(c); });
  });
  // The search lies inside the root, so going there is not leaving the page; this handler looks
  // for that one move.
  root.on_blur([weak](gui::Window& w, gui::App& app) {
    weak.update(app, [&](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) {
      if (me.search.read(c).focus_handle().is_focused(w)) me.stop_recording(c);
    });
  });
  // Before the key bindings: a chord being recorded must not run, nor start a sequence.
  root.capture_key_down([weak](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
    weak.update(app, [&](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) { me.on_key_down(e, w, c); });
  });

  auto search_control = gui::div().flex().flex_row().items_center().gap(rems(0.5f));
  search_control.child(gui::div().id("shortcuts-search").w(zpx(240)).child(gui::AnyView(search)));
  // Offered only when there is something to reset; an empty map brings back the default of every
  // command.
  if (!overrides.empty())
    search_control.child(kit_button("reset-all", "Reset all", [weak](gui::Window&, gui::App& app) {
      weak.update(app, [](ShortcutsSettings& me, gui::Context<ShortcutsSettings>& c) { me.apply_overrides({}, c); });
    }));
  std::vector<AnyElement> search_rows;
  search_rows.push_back(settings::setting_row("Search", std::nullopt, AnyElement(std::move(search_control)), true));
  root.child(settings::group("Find a shortcut",
                             "Click a shortcut to record a new one: a chord such as Ctrl+Alt+N, or two keys in a row such as "
                             "G then S. Kept on this computer; the web panel keeps its own",
                             true, std::nullopt, settings::card(std::move(search_rows))));

  // Looks at all the commands, not just those the search keeps, so a clash stays announced while
  // the list is filtered.
  if (auto notice = conflict_notice(keymap::find_conflicts(rows_, chords), commands))
    root.child(gui::div().id("shortcuts-conflict").mt(rems(1)).px_(rems(1)).text_size(zpx(12)).text_color(p.danger).child(gui::SharedString(*notice)));

  // The kept commands by group, groups in the order of their first kept command.
  std::vector<std::pair<std::string, std::vector<const keymap::CommandSpec*>>> groups;
  // `mine` is a reference, so a command without chords needs an empty list that outlives the
  // expression. It also gives both branches the same type, and no chord list is copied.
  static const std::vector<std::string> none;
  for (const keymap::CommandSpec& c : commands) {
    auto it = chords.find(c.id);
    const std::vector<std::string>& mine = it == chords.end() ? none : it->second;
    if (!query.empty()) {
      // Title, group and displayed chords form one string, so a search can go by name, by group or
      // by key.
      std::string hay = c.title + " " + c.group;
      for (const std::string& ch : mine) hay += " " + keymap::display_chord(ch, kLinux);
      if (lower(hay).find(query) == std::string::npos) continue;
    }
    // A linear search over a vector keeps the groups in order of appearance, which a map sorted by
    // name would lose. The pointers stored refer into `commands`, which does not change during a
    // render.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == c.group; });
    if (g == groups.end()) groups.push_back({c.group, {&c}});
    else g->second.push_back(&c);
  }
  if (groups.empty()) {
    root.child(gui::div().id("shortcuts-none").mt(rems(2)).px_(rems(1)).text_color(p.fg_subtle).child("No shortcut matches."));
    return root;
  }
  for (const auto& [name, members] : groups) {
    std::vector<AnyElement> rows;
    for (std::size_t i = 0; i < members.size(); ++i) {
      auto it = chords.find(members[i]->id);
      // The last flag is worked out among the rows the search kept: with three members, i = 2
      // gives 3 == 3.
      rows.push_back(command_row(*members[i], it == chords.end() ? none : it->second, overrides.count(members[i]->id) > 0,
                                 i + 1 == members.size(), cx));
    }
    // The group header takes part in the settings search's reveal like a group's.
    root.child(gui::div().id(gui::SharedString("shortcut-group-" + name)).flex().flex_col().child(
        settings::group(name, "", false, std::nullopt, settings::card(std::move(rows)))));
  }
  return root;
}

}  // namespace shortcuts_settings
