/*
 * Turns shortcut text into strokes and canonical chord texts, lays the user's overrides over the
 * embedded registry's default keys, and binds the result to registry commands. `init_at` reads the
 * keys file into `g_state`; `load_registry` combines those overrides with the registry, and
 * `registry_bindings` turns the outcome into keymap entries. `assign_chord` and
 * `overrides_without` only compute a new override map: `save_overrides` makes it current and
 * queues the file write, and `reinstall_bindings` must follow before the keymap uses it. `g_lock`
 * guards the shared state, while the file write runs in the background under the writer's own
 * mutex.
 */
#include "state/keymap.h"

#include <algorithm>
#include <mutex>

#include "gui/app.h"
#include "gui/keymap.h"
#include "json/json.h"
#include "json/record.h"
#include "base/object_writes.h"
#include "base/unicode_text.h"
#include "theme_data.h"

namespace keymap {

// ---- chords

namespace {

// `Mod::Mod` is the portable modifier: `parse_keystroke` resolves it to ctrl or platform by
// `linux_style`, so no `Stroke` ever records it. The other values map to one fixed flag each.
enum class Mod { Mod, Ctrl, Alt, Shift, Platform };

// Expects lower-case input. `parse_keystroke` also uses it to turn down a text whose last part is
// a modifier, such as "ctrl+shift".
std::optional<Mod> modifier_word(std::string_view w) {
  if (w == "mod") return Mod::Mod;
  if (w == "ctrl" || w == "control") return Mod::Ctrl;
  if (w == "alt" || w == "option") return Mod::Alt;
  if (w == "shift") return Mod::Shift;
  if (w == "meta" || w == "super" || w == "cmd") return Mod::Platform;
  return std::nullopt;
}

// Tells whether shift stays a separate part of the stroke. Letters, digits and named keys such as
// "tab" keep it. For any other single character, such as "?", the character already implies shift,
// so "shift+?" and "?" must become the same stroke.
bool keeps_shift(std::string_view key) {
  if (unicode_text::char_count(key) != 1) return true;
  if (key.size() != 1) return false;
  char c = key[0];
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Changes ASCII letters only; the bytes of multi-byte characters pass through untouched, so UTF-8
// text stays valid.
std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// Compares lower-case names, so callers lower the text first. Typed chords and key events both
// pass through here, which is what makes "esc" in a keys file equal to an "escape" event.
std::string normalize_key(std::string_view k) {
  if (k == " ") return "space";
  if (k == "esc") return "escape";
  if (k == "del") return "delete";
  if (k == "return") return "enter";
  if (k == "arrowup") return "up";
  if (k == "arrowdown") return "down";
  if (k == "arrowleft") return "left";
  if (k == "arrowright") return "right";
  return std::string(k);
}

// Splits at the last "+", with the plus key itself handled first: "ctrl++" gives the key "+" with
// the modifier "ctrl", where a plain split would leave the key empty. Letter case and modifier
// order do not matter. One unknown modifier word rejects the whole text.
std::optional<Stroke> parse_keystroke(std::string_view text, bool linux_style) {
  text = unicode_text::trim(text);
  std::string_view key_part, mods;
  if (text == "+") {
    key_part = "+";
  } else if (text.size() >= 2 && text.substr(text.size() - 2) == "++") {
    key_part = "+";
    mods = text.substr(0, text.size() - 2);
  } else if (auto p = text.rfind('+'); p != std::string_view::npos) {
    key_part = text.substr(p + 1);
    mods = text.substr(0, p);
  } else {
    key_part = text;
  }
  std::string key = normalize_key(unicode_text::to_lower(key_part));
  // "ctrl+" leaves an empty key and "ctrl+alt" ends in a modifier; neither names a key to press.
  if (key.empty() || modifier_word(key)) return std::nullopt;
  Stroke s;
  s.key = std::move(key);
  if (!mods.empty()) {
    std::size_t start = 0;
    while (true) {
      std::size_t plus = mods.find('+', start);
      // For the last word the count is npos, which takes the rest of the text. An empty word, as
      // in "ctrl++a", is no modifier and fails the parse just below.
      std::string word = unicode_text::to_lower(mods.substr(start, plus == std::string_view::npos ? plus : plus - start));
      auto m = modifier_word(word);
      if (!m) return std::nullopt;
      switch (*m) {
        // "mod+k" becomes ctrl+k in Linux style and platform+k otherwise.
        case Mod::Mod: (linux_style ? s.ctrl : s.platform) = true; break;
        case Mod::Ctrl: s.ctrl = true; break;
        case Mod::Alt: s.alt = true; break;
        case Mod::Shift: s.shift = true; break;
        case Mod::Platform: s.platform = true; break;
      }
      if (plus == std::string_view::npos) break;
      start = plus + 1;
    }
  }
  // Done after the modifiers are read, because the key decides whether shift counts.
  // `stroke_from_event` applies the same rule, so a recorded stroke equals a typed one.
  if (!keeps_shift(s.key)) s.shift = false;
  return s;
}

// All or nothing: one bad stroke fails the list, so a two-stroke chord is never shortened to its
// valid half.
std::optional<std::vector<Stroke>> parse_strokes(const std::vector<std::string_view>& texts, bool linux_style) {
  std::vector<Stroke> out;
  for (std::string_view t : texts) {
    auto s = parse_keystroke(t, linux_style);
    if (!s) return std::nullopt;
    out.push_back(std::move(*s));
  }
  return out;
}

// A chord is one stroke or two separated by white space, such as "ctrl+k ctrl+s". Spaces inside a
// stroke break it up: "ctrl + k" counts as three parts and is refused.
std::optional<std::vector<Stroke>> parse_chord(std::string_view text, bool linux_style) {
  auto parts = unicode_text::split_white_space(text);
  if (parts.empty() || parts.size() > 2) return std::nullopt;
  return parse_strokes(parts, linux_style);
}

// The fixed modifier order makes this the canonical form: "Shift+Ctrl+A" comes out as
// "ctrl+shift+a". Equal strokes therefore have equal texts, and the rest of the code compares
// chords as strings. The text parses back to the same stroke in either style, since it never
// contains "mod".
std::string stroke_text(const Stroke& s) {
  std::string out;
  if (s.ctrl) out += "ctrl+";
  if (s.alt) out += "alt+";
  if (s.shift) out += "shift+";
  if (s.platform) out += "meta+";
  return out + s.key;
}

// Strokes are joined by exactly one space, which `chords_collide` relies on to find where a stroke
// ends.
std::string chord_text(const std::vector<Stroke>& strokes) {
  std::string out;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    if (i) out += ' ';
    out += stroke_text(strokes[i]);
  }
  return out;
}

// Writes the syntax handed to `gui::KeyBinding::create`, with hyphens instead of plus signs:
// "ctrl+shift+a" becomes "ctrl-shift-a". Only the platform key's name depends on the style.
std::string stroke_binding_text(const Stroke& s, bool linux_style) {
  std::string out;
  if (s.ctrl) out += "ctrl-";
  if (s.alt) out += "alt-";
  if (s.shift) out += "shift-";
  if (s.platform) out += linux_style ? "super-" : "cmd-";
  return out + s.key;
}

std::optional<std::string> binding_text(std::string_view chord, bool linux_style) {
  auto strokes = parse_chord(chord, linux_style);
  if (!strokes) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < strokes->size(); ++i) {
    if (i) out += ' ';
    out += stroke_binding_text((*strokes)[i], linux_style);
  }
  return out;
}

// Keys without an entry here are upper-cased, so "k" shows as "K" and "f5" as "F5".
std::string key_display(std::string_view key) {
  if (key == "up") return "↑";
  if (key == "down") return "↓";
  if (key == "left") return "←";
  if (key == "right") return "→";
  if (key == "tab") return "Tab";
  if (key == "enter") return "Enter";
  if (key == "space") return "Space";
  if (key == "escape") return "Esc";
  if (key == "delete") return "Delete";
  if (key == "backspace") return "Backspace";
  return ascii_upper(key);
}

// Linux style spells the modifiers out, as in "Ctrl+Shift+K"; the other style sets symbols side by
// side, as in "⌃⇧K".
std::string glyph_text(const Stroke& s, bool linux_style) {
  std::string out;
  if (linux_style) {
    if (s.ctrl) out += "Ctrl+";
    if (s.alt) out += "Alt+";
    if (s.shift) out += "Shift+";
    if (s.platform) out += "Super+";
  } else {
    if (s.ctrl) out += "⌃";
    if (s.alt) out += "⌥";
    if (s.shift) out += "⇧";
    if (s.platform) out += "⌘";
  }
  return out + key_display(s.key);
}

// "ctrl+k ctrl+s" reads "Ctrl+K then Ctrl+S" in Linux style. A chord that does not parse is shown
// as it was given instead of vanishing.
std::string display_chord(std::string_view chord, bool linux_style) {
  auto strokes = parse_chord(chord, linux_style);
  if (!strokes) return std::string(chord);
  std::string out;
  for (std::size_t i = 0; i < strokes->size(); ++i) {
    if (i) out += " then ";
    out += glyph_text((*strokes)[i], linux_style);
  }
  return out;
}

// Builds the stroke for a pressed key in the form `parse_keystroke` gives for typed text, so the
// two can be compared. A modifier pressed on its own is not a stroke and gives none.
std::optional<Stroke> stroke_from_event(std::string_view key, std::optional<std::string_view> key_char, bool ctrl,
                                        bool alt, bool shift, bool platform) {
  static constexpr std::string_view kModifierKeys[] = {"alt", "meta", "shift", "super", "control", "platform", "function"};
  for (auto m : kModifierKeys)
    if (key == m) return std::nullopt;
  std::string_view text = key;
  if (key_char && unicode_text::char_count(*key_char) == 1) {
    std::size_t i = 0;
    char32_t c = unicode_text::next(*key_char, i);
    // A typed symbol replaces the key's name: shift with the "/" key and the character "?" gives
    // "?", and shift is dropped below. Letters and digits keep `key`, so a character such as "å"
    // typed with a modifier still counts as the key that was pressed. A space also keeps the key's
    // name.
    if (!unicode_text::is_alphanumeric(c) && c != U' ') text = *key_char;
  }
  Stroke s;
  s.key = normalize_key(unicode_text::to_lower(text));
  s.ctrl = ctrl;
  s.alt = alt;
  s.platform = platform;
  s.shift = shift && (s.key.empty() || keeps_shift(s.key));
  return s;
}

// Two chords collide when they are equal or one is the first stroke of the other: "ctrl+k"
// collides with "ctrl+k ctrl+s". The test for a space keeps "ctrl+f1" apart from "ctrl+f12". Both
// texts must be canonical, as `chord_text` writes them.
bool chords_collide(std::string_view a, std::string_view b) {
  auto starts = [](std::string_view whole, std::string_view prefix) {
    return whole.size() > prefix.size() && whole.substr(0, prefix.size()) == prefix && whole[prefix.size()] == ' ';
  };
  return a == b || starts(b, a) || starts(a, b);
}

// Looks at the first stroke only, and ctrl must be its sole modifier: "ctrl+w" qualifies,
// "ctrl+shift+w" and "ctrl+g" do not. A chord that does not parse gives false.
bool is_terminal_control_chord(std::string_view chord, bool linux_style) {
  auto strokes = parse_chord(chord, linux_style);
  if (!strokes) return false;
  const Stroke& s = strokes->front();
  static constexpr std::string_view kControlChars = "abcdefhklnprtuwyz[]\\/_";
  return s.ctrl && !s.alt && !s.shift && !s.platform && s.key.size() == 1 &&
         kControlChars.find(s.key[0]) != std::string_view::npos;
}

// ---- registry

JSON_TYPE(CommandSpec) {
  // The static builds the field table once, on first use. A command without "clients" gets an
  // empty list and so is left out by `registry_commands`, which looks for "desktop".
  static const auto r = json::Record<CommandSpec>("CommandSpec")
                            .required("id", &CommandSpec::id)
                            .required("title", &CommandSpec::title)
                            .required("group", &CommandSpec::group)
                            .required("icon", &CommandSpec::icon)
                            .defaulted("keys", &CommandSpec::keys)
                            .required("context", &CommandSpec::context)
                            .defaulted("clients", &CommandSpec::clients)
                            .defaulted("palette", &CommandSpec::palette, true);
  return r;
}

JSON_TYPE(Registry) {
  static const auto r = json::Record<Registry>("Registry").required("commands", &Registry::commands);
  return r;
}

namespace {

// The outer object of the keys file: "overrides" maps a command id to its list of chords, and an
// empty list means the command has no shortcut.
struct KeyFile {
  Overrides overrides;
};
JSON_TYPE(KeyFile);
JSON_TYPE(KeyFile) {
  static const auto r = json::Record<KeyFile>("KeyFile").defaulted("overrides", &KeyFile::overrides);
  return r;
}

// Orders the background writes of the keys file: a write that lost the race to a newer one is
// skipped. Each lays only the ids this process changed over the file as it is now, so another
// process's overrides survive.
struct KeyWriter {
  std::uint64_t issued = 0;  // under g_lock
  std::mutex mutex;
  // The newest generation whose write has begun; read and changed under `mutex`, unlike `issued`.
  std::uint64_t written = 0;
  state::ObjectWrites writes;

  // Starts from the merged overrides, the same set later saves build on. Ids that
  // `merge_overrides` left out are thus missing on both sides and do not count as changed by this
  // process.
  explicit KeyWriter(const Overrides& seen) : writes(json::to_value(KeyFile{seen})) {}
};

// The writer is shared because queued background writes hold it too and can outlive this state,
// for instance across `reset_for_tests` or a second `init_at`.
struct KeymapState {
  std::filesystem::path path;
  Overrides overrides;
  std::shared_ptr<KeyWriter> writer;
};

std::mutex g_lock;
// Empty until `init_at` runs. Until then `overrides` returns an empty map and `save_overrides`
// does nothing.
std::optional<KeymapState> g_state;

// A view of the embedded bytes, without a copy. If the file is not found the view is empty, and
// the registry then has no commands.
std::string_view embedded_registry() {
  const theme_data::File* f = theme_data::find("commands.json");
  if (!f) return {};
  return {reinterpret_cast<const char*>(f->bytes.data()), f->bytes.size()};
}

// "global" overlaps every context; two other contexts overlap only when they are the same.
bool contexts_overlap(std::string_view a, std::string_view b) { return a == b || a == "global" || b == "global"; }

// Null when the id has no entry, which differs from an entry with no chords. The pointer refers
// into `e` and lasts only as long as that entry does.
const std::vector<std::string>* effective_of(const EffectiveChords& e, const std::string& id) {
  auto it = e.find(id);
  return it == e.end() ? nullptr : &it->second;
}

}  // namespace

Registry parse_registry(std::string_view text) {
  auto r = json::from_text<Registry>(text);
  if (!r) return {};
  return std::move(*r);
}

std::vector<CommandSpec> registry_commands() {
  std::vector<CommandSpec> out;
  // The loop's range binds to a member of the returned `Registry`, which keeps the whole temporary
  // alive, so its commands can be moved out.
  for (CommandSpec& c : parse_registry(embedded_registry()).commands)
    if (std::find(c.clients.begin(), c.clients.end(), "desktop") != c.clients.end()) out.push_back(std::move(c));
  return out;
}

std::vector<CommandRow> command_rows_of(const std::vector<CommandSpec>& commands) {
  std::vector<CommandRow> rows;
  for (const CommandSpec& c : commands) rows.push_back({c.id, c.keys, c.context});
  return rows;
}

// Chords that do not parse are dropped, but a known id stays even when its list ends up empty: an
// empty list is a meaningful override that unbinds the command, while a missing id means its
// default keys.
Overrides merge_overrides(const std::vector<CommandRow>& rows, const Overrides& file_overrides) {
  Overrides merged;
  for (const auto& entry : file_overrides) {
    const std::string& id = entry.first;
    const std::vector<std::string>& chords = entry.second;
    bool known = std::any_of(rows.begin(), rows.end(), [&](const CommandRow& r) { return r.id == id; });
    if (!known) continue;
    std::vector<std::string> kept;
    for (const std::string& c : chords)
      if (auto s = parse_chord(c, true)) kept.push_back(chord_text(*s));
    merged[id] = std::move(kept);
  }
  return merged;
}

// A file that cannot be read or parsed counts as having no overrides. Reading and merging happen
// before the lock is taken, so other threads wait only for the swap.
void init_at(const std::filesystem::path& keys_file) {
  std::vector<CommandRow> rows = command_rows_of(registry_commands());
  Overrides from_file;
  state::FileText f = state::read_file(keys_file);
  if (f.status == state::ReadStatus::Ok)
    if (auto k = json::from_text<KeyFile>(f.text)) from_file = std::move(k->overrides);
  Overrides merged = merge_overrides(rows, from_file);
  std::lock_guard lock(g_lock);
  // Must come before the next line, which moves `merged` away.
  auto writer = std::make_shared<KeyWriter>(merged);
  g_state = KeymapState{keys_file, std::move(merged), std::move(writer)};
}

void init(std::string_view app_id) { init_at(state::sibling(state::state_path(app_id), "keys.json")); }

// Returns a copy, so the caller can use it without holding the lock.
Overrides overrides() {
  std::lock_guard lock(g_lock);
  return g_state ? g_state->overrides : Overrides{};
}

// An override replaces the default keys entirely; the two are never combined. Every row gets an
// entry, possibly empty. Chords are made canonical before the duplicate check, so "mod+k" and
// "ctrl+k" collapse into one in Linux style.
EffectiveChords command_rows(const std::vector<CommandRow>& rows, const Overrides& ov, bool linux_style) {
  EffectiveChords out;
  for (const CommandRow& row : rows) {
    auto it = ov.find(row.id);
    const std::vector<std::string>& source = it != ov.end() ? it->second : row.keys;
    std::vector<std::string> chords;
    for (const std::string& text : source) {
      auto s = parse_chord(text, linux_style);
      if (!s) continue;
      std::string canon = chord_text(*s);
      if (std::find(chords.begin(), chords.end(), canon) == chords.end()) chords.push_back(std::move(canon));
    }
    out[row.id] = std::move(chords);
  }
  return out;
}

EffectiveChords load_registry() { return command_rows(command_rows_of(registry_commands()), overrides(), true); }

// Visits each pair of rows once and reports at most one conflict per pair, the first found in
// chord order. `first` is always the command that comes earlier in `rows`.
std::vector<ChordConflict> find_conflicts(const std::vector<CommandRow>& rows, const EffectiveChords& effective) {
  std::vector<ChordConflict> out;
  static const std::vector<std::string> kNone;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (!contexts_overlap(rows[i].context, rows[j].context)) continue;
      const auto* a = effective_of(effective, rows[i].id);
      const auto* b = effective_of(effective, rows[j].id);
      if (!a || !b) continue;
      bool found = false;
      for (const std::string& ca : *a) {
        for (const std::string& cb : *b) {
          if (!chords_collide(ca, cb)) continue;
          // Reports the shorter chord, which is the stroke both share: "ctrl+k" against "ctrl+k
          // ctrl+s" gives "ctrl+k".
          out.push_back({cb.size() < ca.size() ? cb : ca, rows[i].id, rows[j].id});
          found = true;
          break;
        }
        if (found) break;
      }
    }
  }
  return out;
}

// Returns the new overrides and the ids that conflicted, and changes no shared state. Say A has
// ctrl+a, B has ctrl+b, and A is given ctrl+b. Refuse returns the old overrides and [B]; Swap
// gives A ctrl+b and B ctrl+a; Unbind gives A ctrl+b and leaves B with no chord. A chord that does
// not parse also returns the old overrides, with no conflicts, so an empty conflict list alone
// does not mean the chord was assigned.
std::pair<Overrides, std::vector<std::string>> assign_chord(const std::vector<CommandRow>& rows,
                                                            const Overrides& ov, bool linux_style,
                                                            std::string_view command_id, std::string_view chord,
                                                            AssignPolicy policy) {
  auto parsed = parse_chord(chord, linux_style);
  if (!parsed) return {ov, {}};
  std::string canon = chord_text(*parsed);
  EffectiveChords effective = command_rows(rows, ov, linux_style);
  auto self = std::find_if(rows.begin(), rows.end(), [&](const CommandRow& r) { return r.id == command_id; });
  std::vector<std::string> conflicts;
  if (self != rows.end()) {
    for (const CommandRow& r : rows) {
      if (r.id == self->id || !contexts_overlap(self->context, r.context)) continue;
      const auto* chords = effective_of(effective, r.id);
      if (chords && std::any_of(chords->begin(), chords->end(), [&](const std::string& c) { return chords_collide(c, canon); }))
        conflicts.push_back(r.id);
    }
  }
  if (!conflicts.empty() && policy == AssignPolicy::Refuse) return {ov, conflicts};
  Overrides next = ov;
  // The new chord replaces all of the command's chords, not just the first.
  next[std::string(command_id)] = {canon};
  if (!conflicts.empty()) {
    std::optional<std::string> previous_first;
    // `effective` was computed before the change, so this is the command's old first chord.
    if (const auto* own = effective_of(effective, std::string(command_id)); own && !own->empty())
      previous_first = own->front();
    for (const std::string& id : conflicts) {
      std::vector<std::string> kept;
      if (const auto* chords = effective_of(effective, id))
        for (const std::string& c : *chords)
          if (!chords_collide(c, canon)) kept.push_back(c);
      if (policy == AssignPolicy::Swap && previous_first &&
          std::find(kept.begin(), kept.end(), *previous_first) == kept.end())
        kept.push_back(*previous_first);
      // Stored as a full override even if the command had only default keys until now; its chords
      // that did not collide are carried over so that they are not lost.
      next[id] = std::move(kept);
    }
  }
  return {std::move(next), std::move(conflicts)};
}

// Without an id every override goes; with one, only that command returns to its default keys.
Overrides overrides_without(const Overrides& ov, std::optional<std::string_view> command_id) {
  if (!command_id) return {};
  Overrides out = ov;
  out.erase(std::string(*command_id));
  return out;
}

std::string key_file_text(const Overrides& ov) { return json::to_pretty(KeyFile{ov}); }

void save_overrides(const Overrides& ov, gui::App& app) {
  std::lock_guard lock(g_lock);
  // Saving an unchanged map issues no generation and queues no write.
  if (!g_state || g_state->overrides == ov) return;
  g_state->overrides = ov;
  std::shared_ptr<KeyWriter> writer = g_state->writer;
  // Numbered under `g_lock`, together with the change to `g_state`, so a higher number always
  // belongs to a later set.
  std::uint64_t generation = ++writer->issued;
  // The task owns copies of the path and the object and shares the writer, so it never reads
  // `g_state` and needs no `g_lock`.
  app.background_spawn([writer, path = g_state->path, object = json::to_value(KeyFile{ov}), generation] {
       // Held for the whole write, so tasks of one writer go one at a time. If generation 2 runs
       // before 1, `written` is 2 when 1 gets here, and 1 returns without touching the file.
       std::lock_guard write_lock(writer->mutex);
       if (generation <= writer->written) return;  // a newer set is on its way or written
       writer->written = generation;
       (void)writer->writes.write(path, object);
     }).detach();
}

// A write already queued still finishes, as it holds its own writer and path.
void reset_for_tests() {
  std::lock_guard lock(g_lock);
  g_state.reset();
}

// ---- bindings

std::vector<gui::KeyBinding> registry_bindings(const std::vector<CommandSpec>& commands,
                                               const EffectiveChords& effective) {
  std::vector<gui::KeyBinding> out;
  for (const CommandSpec& c : commands) {
    const auto* chords = effective_of(effective, c.id);
    if (!chords) continue;
    for (const std::string& chord : *chords) {
      auto keys = binding_text(chord, true);
      if (!keys) continue;
      auto strokes = parse_chord(chord, true);
      // Shift alone still counts as plain, because such strokes type text. One stroke with ctrl,
      // alt or platform is enough to bind the whole chord without a context.
      bool plain = std::all_of(strokes->begin(), strokes->end(),
                               [](const Stroke& s) { return !s.ctrl && !s.alt && !s.platform; });
      auto action = std::make_unique<corvex::RunCommand>(c.id);
      auto b = gui::KeyBinding::create(*keys, std::move(action), plain ? kWindowContext : std::string_view());
      // The first attempt took ownership of its action, so trying again without the context needs
      // a new one.
      if (!b && plain) b = gui::KeyBinding::create(*keys, std::make_unique<corvex::RunCommand>(c.id));
      if (b) out.push_back(std::move(*b));
    }
  }
  return out;
}

// Run after `init`, since the bindings come from the current overrides. The action is registered
// once only, because `reinstall_bindings` calls this again.
void install_bindings(gui::App& app) {
  if (!app.actions().contains(corvex::RunCommand::kName))
    app.actions().add<corvex::RunCommand>({}, gui::ActionRegistry::not_buildable<corvex::RunCommand>());
  app.bind_keys(registry_bindings(registry_commands(), load_registry()));
}

void reinstall_bindings(gui::App& app) {
  static constexpr std::string_view kReplaced[] = {corvex::RunCommand::kName, "terminal::ZoomIn", "terminal::ZoomOut",
                                                   "terminal::ZoomReset"};
  // Removal has to come first: it goes by action name, so done after the install it would take out
  // the new bindings too.
  for (std::string_view name : kReplaced) app.keymap().remove_action(name);
  install_bindings(app);
}

}  // namespace keymap
