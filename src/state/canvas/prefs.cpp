#include "state/canvas/prefs.h"

#include <fstream>
#include <mutex>

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"

namespace canvas_prefs {

JSON_TYPE(CanvasPrefs) {
  static const auto r = json::Record<CanvasPrefs>("CanvasPrefs")
                            .defaulted("expert", &CanvasPrefs::expert)
                            .defaulted("collapsed", &CanvasPrefs::collapsed)
                            .defaulted("canvas_spaces", &CanvasPrefs::canvas_spaces)
                            .defaulted("sizes", &CanvasPrefs::sizes)
                            .defaulted("positions", &CanvasPrefs::positions)
                            .defaulted("layouts", &CanvasPrefs::layouts);
  return r;
}

}  // namespace canvas_prefs

namespace canvas_prefs {

namespace {
std::mutex& file_lock() {
  static std::mutex m;
  return m;
}

std::filesystem::path temp_of(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  if (tmp.extension() == ".json") tmp.replace_extension(".tmp");
  else tmp += ".tmp";
  return tmp;
}
}  // namespace

std::filesystem::path path() { return state::pref_path("canvas.json"); }

CanvasPrefs load(const std::filesystem::path& path) {
  state::FileText file = state::read_file(path);
  if (file.status != state::ReadStatus::Ok) return {};
  auto read = json::from_text<CanvasPrefs>(file.text);
  if (!read) return {};
  return std::move(*read);
}

std::string to_text(const CanvasPrefs& prefs) {
  return json::to_pretty(prefs);
}

void save(const CanvasPrefs& prefs, const std::filesystem::path& path) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const std::filesystem::path tmp = temp_of(path);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    const std::string text = to_text(prefs);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) return;
  }
  std::filesystem::rename(tmp, path, ec);
}

canvas::CanvasLayoutKind layout_of(const std::string& name) {
  if (name == "tree") return canvas::CanvasLayoutKind::Tree;
  if (name == "columns") return canvas::CanvasLayoutKind::Columns;
  if (name == "free") return canvas::CanvasLayoutKind::Free;
  return canvas::CanvasLayoutKind::Grid;
}

const char* layout_name(canvas::CanvasLayoutKind kind) {
  switch (kind) {
    case canvas::CanvasLayoutKind::Tree: return "tree";
    case canvas::CanvasLayoutKind::Columns: return "columns";
    case canvas::CanvasLayoutKind::Free: return "free";
    case canvas::CanvasLayoutKind::Grid: break;
  }
  return nullptr;
}

ScopePrefs scope(const CanvasPrefs& prefs, const std::string& key) {
  ScopePrefs s;
  if (auto it = prefs.layouts.find(key); it != prefs.layouts.end()) s.layout = layout_of(it->second);
  if (auto it = prefs.collapsed.find(key); it != prefs.collapsed.end()) s.collapsed.insert(it->second.begin(), it->second.end());
  if (auto it = prefs.sizes.find(key); it != prefs.sizes.end()) s.sizes = it->second;
  if (auto it = prefs.positions.find(key); it != prefs.positions.end())
    for (const auto& [mode, points] : it->second)
      for (const auto& [card, p] : points) s.positions[mode][card] = {p.first, p.second};
  return s;
}

void set_scope(CanvasPrefs& prefs, const std::string& key, const ScopePrefs& s, bool expert) {
  prefs.expert = expert;
  if (const char* name = layout_name(s.layout)) prefs.layouts[key] = name;
  else prefs.layouts.erase(key);
  if (s.collapsed.empty()) prefs.collapsed.erase(key);
  else prefs.collapsed[key] = std::vector<std::string>(s.collapsed.begin(), s.collapsed.end());
  if (s.sizes.empty()) prefs.sizes.erase(key);
  else prefs.sizes[key] = s.sizes;
  std::map<std::string, std::map<std::string, Pair>> modes;
  for (const auto& [mode, points] : s.positions)
    for (const auto& [card, p] : points) modes[mode][card] = {p.x, p.y};
  if (modes.empty()) prefs.positions.erase(key);
  else prefs.positions[key] = std::move(modes);
}

void update(const std::filesystem::path& path, const std::function<void(CanvasPrefs&)>& change) {
  std::lock_guard lock(file_lock());
  CanvasPrefs prefs = load(path);
  CanvasPrefs before = prefs;
  change(prefs);
  if (!(prefs == before) || !std::filesystem::exists(path)) save(prefs, path);
}

void set_canvas_space(const std::filesystem::path& path, const std::string& space_id, bool shown) {
  std::lock_guard lock(file_lock());
  CanvasPrefs prefs = load(path);
  const bool changed = shown ? prefs.canvas_spaces.insert(space_id).second : prefs.canvas_spaces.erase(space_id) > 0;
  if (changed) save(prefs, path);
}

}  // namespace canvas_prefs
