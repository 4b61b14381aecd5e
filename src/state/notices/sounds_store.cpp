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
  s.follow_->seen = state::modified_time(path);
  s.prefs = load(path);
  s.folder = folder_for(path);
  s.path = std::move(path);
  std::weak_ptr<Follow> follow = s.follow_;
  cx.set_global(std::move(s));
  Sounds& installed = cx.global_mut<Sounds>();
  follow_file(cx, follow, installed.path);
  return installed;
}

// Ends with the global it was started for (a later install replaces it) or with the app. The
// coroutine's own parameters, not a lambda's captures, keep what it needs across its waits.
gui::Task<void> Sounds::follow_loop(gui::AsyncApp acx, std::weak_ptr<Follow> weak, std::filesystem::path path) {
  for (;;) {
    co_await acx.timer(kFileLook);
    std::optional<std::filesystem::file_time_type> seen;
    std::uint64_t changes = 0;
    {
      auto f = weak.lock();
      if (!f) co_return;
      seen = f->seen;
      changes = f->changes;
    }
    auto look = acx.background_spawn([path, seen]() -> std::optional<std::pair<std::filesystem::file_time_type, std::string>> {
      auto t = state::modified_time(path);
      if (!t || (seen && *seen == *t)) return std::nullopt;
      auto file = state::read_file(path);
      if (file.status != state::ReadStatus::Ok) return std::nullopt;
      return std::make_pair(*t, std::move(file.text));
    });
    auto read = co_await look;
    auto f = weak.lock();
    if (!f) co_return;
    // A change of this process made meanwhile, or its save still on the way: the file read may
    // predate it, so it is looked at again once the save has landed.
    if (!read || f->changes != changes || f->writing.load() > 0) continue;
    const bool alive = acx.update([&](gui::App& app) {
      if (!app.has_global<Sounds>()) return;
      Sounds& s = app.global_mut<Sounds>();
      if (s.follow_ == f) s.take_file(read->second, app);
    });
    if (!alive) co_return;
    f->seen = read->first;
  }
}

void Sounds::follow_file(gui::App& cx, std::weak_ptr<Follow> weak, std::filesystem::path path) {
  cx.spawn([weak, path](gui::AsyncApp acx) { return follow_loop(acx, weak, path); }).detach();
}

void Sounds::take_file(std::string_view text, gui::App& cx) {
  SoundPrefs next = parse(text);
  // What the other program chose is no longer this process's change when it writes next.
  state::object_file::seen_text(path, to_text(next));
  if (next == prefs) return;
  prefs = next;
  cx.update_global<Sounds>([](Sounds&, gui::App&) {});
}

Sounds& Sounds::global(gui::App& cx) {
  if (!cx.has_global<Sounds>()) return install(cx, file_path());
  return cx.global_mut<Sounds>();
}

void Sounds::changed(gui::App& cx, bool write) {
  if (write) {
    ++follow_->changes;
    follow_->writing.fetch_add(1);
    auto job = cx.background_spawn([ticket = saves_.take(), prefs = prefs, path = path, follow = follow_] {
      ticket.run([&] { save(prefs, path); });
      follow->writing.fetch_sub(1);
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
