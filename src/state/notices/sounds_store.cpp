#include "state/notices/sounds_store.h"

#include <algorithm>
#include <cctype>

#include "base/state_files.h"
#include "state/object_file.h"

namespace sounds {
// Lays only this process's changes over what a second process of the program left.
void save(const SoundPrefs& prefs, const std::filesystem::path& path) {
  (void)state::object_file::write(path, *json::parse(to_text(prefs)),
                                  [](const json::Value& merged) { return std::optional(to_text(parse(json::to_text(merged)))); });
}

std::filesystem::path folder_for(const std::filesystem::path& prefs_path) {
  auto p = prefs_path;
  return p.replace_extension();
}

Sounds& Sounds::install(gui::App& cx, std::filesystem::path path) {
  Sounds s;
  s.prefs = load(path);
  s.folder = folder_for(path);
  s.path = std::move(path);
  cx.set_global(std::move(s));
  return cx.global_mut<Sounds>();
}

Sounds& Sounds::global(gui::App& cx) {
  if (!cx.has_global<Sounds>()) return install(cx, file_path());
  return cx.global_mut<Sounds>();
}

void Sounds::changed(gui::App& cx, bool write) {
  if (write) {
    auto job = cx.background_spawn([ticket = saves_.take(), prefs = prefs, path = path] {
      ticket.run([&] { save(prefs, path); });
    });
    job.detach();
  }
  cx.update_global<Sounds>([](Sounds&, gui::App&) {});
}

void Sounds::set_when(AlertWhen when, gui::App& cx) {
  prefs.when = when;
  changed(cx, true);
}

void Sounds::set_quiet_on(bool on, gui::App& cx) {
  prefs.quiet.on = on;
  changed(cx, true);
}

void Sounds::set_muted(bool muted, gui::App& cx) {
  prefs.muted = muted;
  changed(cx, true);
}

void Sounds::set_on(SoundCue cue, bool on, gui::App& cx) {
  setting(cue).on = on;
  changed(cx, true);
}

void Sounds::set_sound(SoundCue cue, AlertSound sound, gui::App& cx) {
  setting(cue).sound = sound;
  changed(cx, true);
}

void Sounds::set_volume(SoundCue cue, float percent, bool commit, gui::App& cx) {
  float level = std::clamp(percent / 100.0f, 0.0f, 1.0f);
  if (!(level == level)) level = 0;  // not a number
  shown_volume[cue] = level;
  if (commit) setting(cue).volume = level;
  changed(cx, commit);
}

std::string Sounds::set_quiet_time(QuietEnd which, std::string_view text, gui::App& cx) {
  std::size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  std::string trimmed(text.substr(a, b - a));
  std::string& stored = which == QuietEnd::Start ? prefs.quiet.start : prefs.quiet.end;
  if (trimmed == stored) return stored;
  if (!parse_clock(trimmed)) {
    quiet_message = "Type a time as HH:MM, 22:00 say.";
    changed(cx, false);
    return stored;
  }
  quiet_message.reset();
  stored = trimmed;
  changed(cx, true);
  return stored;
}

}  // namespace sounds
