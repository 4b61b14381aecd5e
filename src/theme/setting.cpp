/*
 * Reads, writes and applies the user's theme choice, and follows changes that other processes make
 * to the file. Text becomes a FileSetting, then a ThemeSetting, from which palette_for builds the
 * palette that apply installs. g_stored remembers the setting last applied, and ThemeWrites holds
 * what this process last knew of the file, so that a write carries just its own change. save_prefs
 * applies at once and writes in the background, while follow_loop polls the file and skips a round
 * whenever a write or a newer choice could have overtaken its read.
 */
#include "theme/setting.h"

#include <mutex>
#include <system_error>

#include "gui/app.h"
#include "json/json.h"
#include "json/record.h"
#include "base/object_writes.h"
#include "base/state_files.h"
#include "theme/gallery.h"

namespace theme {

namespace {

// The file as written; "mode" stays a raw value because any value is accepted there.
struct FileCustom {
  ThemeBase base = ThemeBase::Dark;
  std::map<std::string, std::string> colors;
};
// Each member has a default, so a file may leave any of them out. `mode` takes any JSON value, but
// an unknown `accent` word makes the whole file be refused.
struct FileSetting {
  json::Value mode;
  FileCustom custom;
  AccentSource accent = AccentSource::Corvex;
};
JSON_TYPE(FileCustom);
JSON_TYPE(FileSetting);

}  // namespace

// "ridova" is accepted as a base on reading; serialise writes "dark" for it.
JSON_TYPE(ThemeBase) {
  static const auto e = json::Enum<ThemeBase>("ThemeBase", {{"dark", ThemeBase::Dark}, {"light", ThemeBase::Light}})
                            .alias("ridova", ThemeBase::Dark);
  return e;
}
JSON_TYPE(AccentSource) {
  static const json::Enum<AccentSource> e("AccentSource",
                                          {{"corvex", AccentSource::Corvex}, {"system", AccentSource::System}});
  return e;
}
namespace {
JSON_TYPE(FileCustom) {
  static const auto r = json::Record<FileCustom>("CustomTheme")
                            .defaulted("base", &FileCustom::base)
                            .defaulted("colors", &FileCustom::colors);
  return r;
}
JSON_TYPE(FileSetting) {
  static const auto r = json::Record<FileSetting>("ThemeSetting")
                            .defaulted("mode", &FileSetting::mode)
                            .defaulted("custom", &FileSetting::custom)
                            .defaulted("accent", &FileSetting::accent);
  return r;
}
}  // namespace

// The theme file lies beside the state file of the same app id.
std::filesystem::path file_path(std::string_view app_id) {
  return state::sibling(state::state_path(app_id), "theme.json");
}

namespace {

// A mode that is not a string, or a word that is neither listed nor a gallery id, leaves the mode
// a new ThemeSetting starts with. Base, colours and accent are kept whatever the mode, so custom
// colours survive while another theme is in use.
ThemeSetting setting_of(FileSetting&& f) {
  ThemeSetting s;
  s.custom.base = f.custom.base;
  s.custom.colors = std::move(f.custom.colors);
  s.accent = f.accent;
  if (f.mode.is_string()) {
    std::string_view m = f.mode.as_string();
    if (m == "system") s.mode.kind = ThemeMode::Kind::System;
    else if (m == "dark" || m == "default") s.mode.kind = ThemeMode::Kind::Dark;
    else if (m == "light") s.mode.kind = ThemeMode::Kind::Light;
    else if (m == "custom") s.mode.kind = ThemeMode::Kind::Custom;
    // "ridova" is the older mode word of the gallery theme "vesper"; it is written back by its id.
    else if (auto i = gallery_index(m == "ridova" ? std::string_view("vesper") : m))
      s.mode = {ThemeMode::Kind::Named, *i};
  }
  return s;
}

}  // namespace

// Text that is refused gives a default setting as a whole; no part of it is salvaged.
ThemeSetting parse_setting(std::string_view text) {
  auto r = json::from_text<FileSetting>(text);
  return r ? setting_of(std::move(*r)) : ThemeSetting{};
}

// A missing or unreadable file gives the same result as a refused one, so the caller cannot tell
// them apart.
ThemeSetting load(const std::filesystem::path& path) {
  state::FileText f = state::read_file(path);
  if (f.status != state::ReadStatus::Ok) return {};
  return parse_setting(f.text);
}

// Produces the one written form, in which older words are gone: a file with mode "default" comes
// back as "dark".
std::string serialise(const ThemeSetting& s) {
  std::string mode = "system";
  switch (s.mode.kind) {
    case ThemeMode::Kind::System: break;
    case ThemeMode::Kind::Dark: mode = "dark"; break;
    case ThemeMode::Kind::Light: mode = "light"; break;
    case ThemeMode::Kind::Custom: mode = "custom"; break;
    case ThemeMode::Kind::Named:
      // An index outside the gallery has no id to write, so the mode stays "system".
      if (const GalleryTheme* t = gallery_theme(s.mode.index)) mode = t->id;
      break;
  }
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object().key("mode").string(mode).key("custom").begin_object();
  w.key("base").string(s.custom.base == ThemeBase::Light ? "light" : "dark");
  w.key("colors").begin_object();
  // Written as stored, including unknown keys and unreadable values, so loading and saving does
  // not drop them.
  for (const auto& [k, v] : s.custom.colors) w.key(k).string(v);
  w.end_object().end_object();
  w.key("accent").string(s.accent == AccentSource::System ? "system" : "corvex");
  w.end_object();
  return w.take();
}

// Overlays the user's colours on the base. A missing or unreadable entry keeps the base colour,
// where a gallery theme would show magenta: on a dark base, {"fg": "#abc", "menu": "oops"} gives
// fg 0xaabbcc and leaves menu at 0x18191a.
ThemeColors custom_colors(const CustomTheme& c) {
  ThemeColors colors = c.base == ThemeBase::Light ? light_defaults() : dark_defaults();
  for (std::size_t i = 0; i < kBaseColorCount; ++i) {
    auto it = c.colors.find(std::string(kColorSlots[i].key));
    if (it == c.colors.end()) continue;
    if (auto v = parse_color(it->second)) colors[i] = *v;
  }
  return colors;
}

namespace {

// This platform offers no desktop accent colour, so "system" resolves like "corvex".
std::optional<ColorValue> desktop_accent() { return std::nullopt; }

// Guards g_stored. It is separate from ThemeWrites::mutex, and the two are not held together, so
// there is no lock order to keep.
std::mutex g_lock;
// Empty until the first apply; the functions that need a setting return early while it is.
std::optional<StoredSetting> g_stored;

}  // namespace

ThemePalette palette_for(const ThemeSetting& s, bool desktop_dark) {
  std::optional<ColorValue> accent = s.accent == AccentSource::System ? desktop_accent() : std::nullopt;
  switch (s.mode.kind) {
    case ThemeMode::Kind::System:
      return desktop_dark ? build_palette(dark_defaults(), PaletteKind::Dark, 0, accent)
                          : build_palette(light_defaults(), PaletteKind::Light, 0, accent);
    case ThemeMode::Kind::Dark: return build_palette(dark_defaults(), PaletteKind::Dark, 0, accent);
    case ThemeMode::Kind::Light: return build_palette(light_defaults(), PaletteKind::Light, 0, accent);
    case ThemeMode::Kind::Named:
      if (const GalleryTheme* t = gallery_theme(s.mode.index))
        return build_palette(gallery_colors(*t), PaletteKind::Gallery, s.mode.index, accent);
      // The index no longer names a theme, so the dark default stands in, still with the chosen
      // accent.
      return build_palette(dark_defaults(), PaletteKind::Dark, 0, accent);
    case ThemeMode::Kind::Custom:
      return build_palette(custom_colors(s.custom),
                           s.custom.base == ThemeBase::Light ? PaletteKind::Light : PaletteKind::Dark, 0, accent);
  }
  return build_palette(dark_defaults(), PaletteKind::Dark, 0, accent);
}

// Returns a copy, so the caller can work on it without holding the lock.
std::optional<StoredSetting> stored_setting() {
  std::lock_guard lock(g_lock);
  return g_stored;
}

bool desktop_is_dark(gui::App& app) { return app.platform().appearance() == gui::Appearance::Dark; }

// The palette goes in first because sync_kit reads it. The lock is released before sync_kit, so
// code run by the redraw can call stored_setting without locking g_lock a second time.
void apply(const ThemeSetting& s, bool desktop_dark, gui::App& app) {
  set_palette(palette_for(s, desktop_dark));
  {
    std::lock_guard lock(g_lock);
    g_stored = StoredSetting{s, desktop_dark};
  }
  sync_kit(app);
}

void init(gui::App& app, const std::filesystem::path& path) { apply(load(path), desktop_is_dark(app), app); }

namespace {

// This process's share of the theme file: another process of the program may set the accent while
// this one sets the mode, and neither erases the other's choice. Writes are in the order issued.
struct ThemeWrites {
  std::mutex mutex;
  std::filesystem::path path;
  std::optional<state::ObjectWrites> writes;
  // Numbers of the newest setting handed out and the newest one taken up for writing. `issued` is
  // used outside the mutex, by save_prefs and follow_loop; `written` is touched only under it.
  std::uint64_t issued = 0, written = 0;
};
ThemeWrites& theme_writes() {
  static ThemeWrites w;
  return w;
}

// Goes through serialise, so the object has exactly the members and spellings the file would have.
json::Value object_of(const ThemeSetting& s) {
  auto v = json::parse(serialise(s));
  return v ? std::move(*v) : json::Value();
}

// `before`: the setting this process had when it last read or wrote the file (none: every member
// is this process's).
bool write_share(const std::optional<ThemeSetting>& before, const ThemeSetting& s, const std::filesystem::path& path) {
  // A failure to create the directory is not reported by itself; the return value speaks for the
  // write alone. The caller must hold the ThemeWrites mutex.
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  ThemeWrites& w = theme_writes();
  // `before` counts only for the first write to a path. After that `writes` carries its own record
  // of the file, and a different path starts a new one.
  if (!w.writes || w.path != path) {
    w.writes.emplace(before ? object_of(*before) : json::Value());
    w.path = path;
  }
  // The file ends in the written form, and one the reader refuses (a hand-edited accent, say) is
  // replaced whole: laying this process's change over it would leave it refused, and the choice
  // lost at the next start.
  auto shape = [](const json::Value& merged) -> std::optional<std::string> {
    auto r = json::from_value<FileSetting>(merged);
    if (!r) return std::nullopt;
    return serialise(setting_of(std::move(*r)));
  };
  return static_cast<bool>(w.writes->write(path, object_of(s), state::FileMode::Default, shape));
}

}  // namespace

// Writes on the calling thread and returns the outcome, unlike save_prefs, which discards it.
bool write_theme_file(const ThemeSetting& s, const std::filesystem::path& path) {
  std::optional<StoredSetting> stored = stored_setting();
  std::lock_guard lock(theme_writes().mutex);
  return write_share(stored ? std::optional<ThemeSetting>(stored->setting) : std::nullopt, s, path);
}

// Makes the setting just read the starting point for the next write, so that a value another
// process chose is not taken for a change of this one.
void reread_file(const ThemeSetting& now, const std::filesystem::path& path) {
  ThemeWrites& w = theme_writes();
  std::lock_guard lock(w.mutex);
  if (!w.writes || w.path != path) {
    w.writes.emplace(object_of(now));
    w.path = path;
  } else {
    w.writes->reread(object_of(now));
  }
}

// `before` has to be fetched ahead of apply, which overwrites g_stored with the new setting;
// otherwise the first write would find nothing changed.
void save_prefs(const ThemeSetting& s, gui::App& app, const std::filesystem::path& path) {
  std::optional<StoredSetting> stored = stored_setting();
  std::optional<ThemeSetting> before = stored ? std::optional<ThemeSetting>(stored->setting) : std::nullopt;
  const std::uint64_t generation = ++theme_writes().issued;
  // Off the frame: the newest setting issued is the one the file ends with.
  app.background_spawn([before = std::move(before), s, path, generation] {
       ThemeWrites& w = theme_writes();
       std::lock_guard lock(w.mutex);
       // Background jobs may run out of order. If number 2 gets the mutex first, `written` becomes
       // 2 and number 1 returns without writing, so the older setting cannot land on top.
       if (generation <= w.written) return;
       // Set before the write and whatever its result, so a failed write does not keep follow_loop
       // waiting for it.
       w.written = generation;
       (void)write_share(before, s, path);
     }).detach();
  apply(s, desktop_is_dark(app), app);
}

namespace {

// What one look at a changed file found. An unchanged or absent file gives no Look at all.
struct Look {
  std::filesystem::file_time_type time;
  std::optional<ThemeSetting> setting;  // none: a write of this process was still on its way
};

// The coroutine's own parameters keep what it needs across its waits.
gui::Task<void> follow_loop(gui::AsyncApp acx, std::filesystem::path path,
                            std::optional<std::filesystem::file_time_type> seen) {
  for (;;) {
    co_await acx.timer(std::chrono::duration_cast<gui::Duration>(kFileLook));
    if (!acx.alive()) co_return;
    // Taken before the wait and compared again after it, to notice a choice made in between.
    const std::uint64_t issued = theme_writes().issued;
    const std::optional<StoredSetting> before = stored_setting();
    auto job = acx.background_spawn([path, seen, issued]() -> std::optional<Look> {
      // The time is taken before the content is read. If the file changes between the two, the
      // recorded time is the older one and the next round looks again.
      auto t = state::modified_time(path);
      if (!t || (seen && *seen == *t)) return std::nullopt;
      ThemeWrites& w = theme_writes();
      std::lock_guard lock(w.mutex);
      // Fewer written than issued means a queued setting has yet to reach the file, so its content
      // is out of date. The mutex stays held through load, which keeps this process from writing
      // meanwhile.
      if (w.written < issued) return Look{*t, std::nullopt};
      return Look{*t, load(path)};
    });
    std::optional<Look> look = co_await job;
    if (!look || !look->setting) continue;
    std::optional<StoredSetting> now = stored_setting();
    // A choice of this process made while the file was read: the read may be older than it.
    if (theme_writes().issued != issued || (before.has_value() != now.has_value()) ||
        (before && now && before->setting != now->setting))
      continue;
    // Advanced only once the read is accepted; the rounds skipped above leave it alone, so the
    // same change is looked at again.
    seen = look->time;
    // The usual end after this process's own write: the time is new but the setting is the one in
    // use, so nothing is redrawn.
    if (now && now->setting == *look->setting) continue;
    const ThemeSetting taken = *look->setting;
    const bool alive = acx.update([&](gui::App& app) {
      reread_file(taken, path);
      apply(taken, desktop_is_dark(app), app);
    });
    if (!alive) co_return;
  }
}

}  // namespace

void follow_file(gui::App& app, const std::filesystem::path& path) {
  // The file as `init` read it; the loop itself starts later.
  app.spawn([path, seen = state::modified_time(path)](gui::AsyncApp acx) { return follow_loop(acx, path, seen); }).detach();
}

// Does nothing unless the mode follows the desktop and the value really changed. Other modes keep
// the old desktop value in g_stored, which is harmless to them: palette_for reads it for System
// alone, and save_prefs asks the desktop afresh.
void on_appearance_changed(bool desktop_dark, gui::App& app) {
  std::optional<StoredSetting> stored = stored_setting();
  if (!stored) return;
  if (stored->setting.mode.kind == ThemeMode::Kind::System && stored->desktop_dark != desktop_dark)
    apply(stored->setting, desktop_dark, app);
}

// Picks a marker that stands out from the current colour by summing the channel distances to
// magenta. 0xdb2777 gives 36 + 39 + 136 = 211, below 300, so it gets cyan; black gives 510 and
// gets magenta.
ColorValue preview_marker(ColorValue current) {
  int r = static_cast<int>((current >> 16) & 0xff), g = static_cast<int>((current >> 8) & 0xff),
      b = static_cast<int>(current & 0xff);
  return (255 - r) + g + (255 - b) < 300 ? 0x00e5ff : 0xff00ff;
}

// Changes a copy and leaves g_stored and the file alone, so a call with `active` false restores
// the real palette. A slot out of range, or a mode other than custom, also just shows the stored
// setting.
void preview_slot(bool active, std::size_t slot, gui::App& app) {
  std::optional<StoredSetting> stored = stored_setting();
  if (!stored) return;
  ThemeSetting copy = stored->setting;
  if (active && slot < kBaseColorCount && copy.mode.kind == ThemeMode::Kind::Custom) {
    ColorValue current = custom_colors(copy.custom)[slot];
    copy.custom.colors[std::string(kColorSlots[slot].key)] = color_text(preview_marker(current));
  }
  set_palette(palette_for(copy, stored->desktop_dark));
  sync_kit(app);
}

// Writes out all fourteen colours of the base and drops the earlier ones, so the editor starts
// from a full set. The accent source is kept, and nothing is applied or saved here.
ThemeSetting started_custom(const ThemeSetting& s, ThemeBase base) {
  const ThemeColors& d = base == ThemeBase::Light ? light_defaults() : dark_defaults();
  ThemeSetting out = s;
  out.mode = {ThemeMode::Kind::Custom, 0};
  out.custom.base = base;
  out.custom.colors.clear();
  for (std::size_t i = 0; i < kBaseColorCount; ++i) out.custom.colors[std::string(kColorSlots[i].key)] = color_text(d[i]);
  return out;
}

}  // namespace theme
