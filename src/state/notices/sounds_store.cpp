#include "state/notices/sounds_store.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "state/state_files.h"

namespace sounds {
namespace {

std::string_view cue_word(SoundCue cue) { return cue == SoundCue::NeedsYou ? "needs-you" : "finished"; }

std::string extension_of(const std::filesystem::path& source) {
  std::string name = source.filename().string();
  auto dot = name.rfind('.');
  if (dot == std::string::npos || dot + 1 == name.size()) return "wav";
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    if (static_cast<unsigned char>(c) >= 0x80) return "wav";
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Only a plain word may become part of a file name in the folder.
  bool plain = std::all_of(ext.begin(), ext.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  return plain ? ext : std::string("wav");
}

corvex::Error failure(std::string text) { return corvex::Error{std::move(text)}; }

}  // namespace

void save(const SoundPrefs& prefs, const std::filesystem::path& path) { (void)state::write_file_atomic(path, to_text(prefs)); }

std::filesystem::path folder_for(const std::filesystem::path& prefs_path) {
  auto p = prefs_path;
  return p.replace_extension();
}

corvex::Result<CustomSound> import_custom(const std::filesystem::path& folder, const std::filesystem::path& source, SoundCue cue) {
  std::string file = std::string(cue_word(cue)) + "." + extension_of(source);
  std::error_code ec;
  auto size = std::filesystem::file_size(source, ec);
  if (ec) return failure(source.filename().string() + ": " + ec.message());
  if (size > kMaxCustomBytes) return failure(source.filename().string() + " is larger than 1 MB");
  std::filesystem::create_directories(folder, ec);
  if (ec) return failure(folder.string() + ": " + ec.message());
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.rfind(cue_word(cue), 0) == 0 && name != file) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
  std::filesystem::copy_file(source, folder / file, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return failure(source.filename().string() + ": " + ec.message());
  CustomSound out;
  out.name = source.has_filename() ? source.filename().string() : file;
  out.file = file;
  return out;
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
  messages.erase(cue);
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

void Sounds::use_custom_file(SoundCue cue, std::variant<std::filesystem::path, std::string> choice, gui::App& cx) {
  if (auto* message = std::get_if<std::string>(&choice)) {
    messages[cue] = *message;
    changed(cx, false);
    return;
  }
  auto source = std::get<std::filesystem::path>(choice);
  auto folder_copy = folder;
  cx.spawn([folder_copy, source, cue](gui::AsyncApp acx) -> gui::Task<void> {
      auto work = acx.background_spawn([folder_copy, source, cue] { return import_custom(folder_copy, source, cue); });
      auto done = co_await work;
      acx.update([&](gui::App& app) {
        Sounds& s = Sounds::global(app);
        if (done) {
          s.setting(cue).custom = done.value();
          s.setting(cue).sound = AlertSound::Custom;
          s.messages.erase(cue);
          s.changed(app, true);
        } else {
          s.messages[cue] = done.error().message;
          s.changed(app, false);
        }
      });
    }).detach();
}

}  // namespace sounds
