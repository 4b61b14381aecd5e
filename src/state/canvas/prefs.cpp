#include "state/canvas/prefs.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/object_writes.h"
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

using state::ObjectWrites;

// The card lists of a scope and the canvas spaces merge card by card and space by space; the
// rest member by member down to one card's size or place.
ObjectWrites::Merge canvas_rule(const ObjectWrites::Path& path) {
  if (path.front() == "canvas_spaces" || (path.front() == "collapsed" && path.size() == 2))
    return ObjectWrites::Merge::Elements;
  return ObjectWrites::Merge::Members;
}

// The merged object as the record: none when it is no CanvasPrefs; card lists in byte order.
std::optional<std::string> canvas_text(const json::Value& merged) {
  auto prefs = json::from_value<CanvasPrefs>(merged);
  if (!prefs) return std::nullopt;
  for (auto& [scope, cards] : prefs->collapsed) {
    std::sort(cards.begin(), cards.end());
    cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
  }
  return to_text(*prefs);
}

// This process's share of one canvas.json: the record as it last read or wrote it, and the writes
// that lay only what changed since over the file as it is now.
struct Share {
  std::mutex mutex;
  CanvasPrefs seen;
  std::optional<ObjectWrites> writes;
};

Share& share_of(const std::filesystem::path& path) {
  static std::mutex lock;
  static auto* shares = new std::map<std::filesystem::path, std::unique_ptr<Share>>;  // outlives background writes
  std::lock_guard guard(lock);
  auto& share = (*shares)[path.lexically_normal()];
  if (!share) share = std::make_unique<Share>();
  return *share;
}

CanvasPrefs read_prefs(const std::filesystem::path& path) {
  state::FileText file = state::read_file(path);
  if (file.status != state::ReadStatus::Ok) return {};
  auto read = json::from_text<CanvasPrefs>(file.text);
  if (!read) return {};
  return std::move(*read);
}

// The share starts again from `now`, the file as it is now; the caller holds its mutex.
void reread(Share& share, CanvasPrefs now) {
  share.seen = std::move(now);
  if (share.writes) share.writes->reread(json::to_value(share.seen));
  else share.writes.emplace(json::to_value(share.seen), canvas_rule);
}

// Writes what `next` changed since the share's record; the caller holds its mutex. Earlier
// versions wrote through "NAME.canvas.tmp": one a killed write left goes too.
void write_share(Share& share, const std::filesystem::path& path, const CanvasPrefs& next) {
  if (!share.writes) share.writes.emplace(json::to_value(share.seen), canvas_rule);
  if (share.writes->write(path, json::to_value(next), state::FileMode::Default, &canvas_text)) share.seen = next;
  if (path.extension() == ".json") {
    std::filesystem::path old = path;
    std::error_code ec;
    std::filesystem::remove(old.replace_extension(".tmp"), ec);
  }
}

// Earlier versions kept the agents page's canvas under a key of its own; its arrangement moves
// to "all", where that canvas reads it now, unless "all" has one of its own. Either way the old
// entries go, so they are carried over once.
void carry_over(CanvasPrefs& prefs) {
  static const std::string from = "listing.agents", to = "all";
  const bool ours = prefs.layouts.contains(to) || prefs.collapsed.contains(to) || prefs.sizes.contains(to) ||
                    prefs.positions.contains(to);
  auto move = [&](auto& entries) {
    auto it = entries.find(from);
    if (it == entries.end()) return;
    if (!ours) entries[to] = std::move(it->second);
    entries.erase(from);
  };
  move(prefs.layouts);
  move(prefs.collapsed);
  move(prefs.sizes);
  move(prefs.positions);
}

}  // namespace

std::filesystem::path path() { return state::pref_path("canvas.json"); }

CanvasPrefs load(const std::filesystem::path& path) {
  // A canvas is built on the main thread: while a write holds the share (flushing to disk), the
  // share keeps what that write leaves it as its starting point instead of waiting.
  Share& share = share_of(path);
  std::unique_lock lock(share.mutex, std::try_to_lock);
  CanvasPrefs prefs = read_prefs(path);
  if (lock.owns_lock()) reread(share, prefs);
  carry_over(prefs);  // written with the next change, which starts from the file as it was read
  return prefs;
}

std::string to_text(const CanvasPrefs& prefs) {
  return json::to_pretty(prefs);
}

void save(const CanvasPrefs& prefs, const std::filesystem::path& path) {
  Share& share = share_of(path);
  std::lock_guard lock(share.mutex);
  write_share(share, path, prefs);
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

namespace {

// Sets the cards whose values differ from `before` to `after` and drops those `after` lacks.
template <typename Map, typename Put>
void change_cards(const Map& before, const Map& after, Put&& put) {
  for (const auto& [card, v] : after)
    if (auto it = before.find(card); it == before.end() || !(it->second == v)) put(card, &v);
  for (const auto& [card, v] : before)
    if (!after.contains(card)) put(card, decltype(&v){});
}

}  // namespace

void change_scope(CanvasPrefs& prefs, const std::string& key, const ScopePrefs& before, const ScopePrefs& after,
                  bool expert_before, bool expert_after) {
  if (expert_before != expert_after) prefs.expert = expert_after;
  if (before.layout != after.layout) {
    if (const char* name = layout_name(after.layout)) prefs.layouts[key] = name;
    else prefs.layouts.erase(key);
  } else if (auto it = prefs.layouts.find(key); it != prefs.layouts.end() && layout_of(it->second) == canvas::CanvasLayoutKind::Grid) {
    // A name that reads as the grid ("grid", "Grid", an unknown one) goes: the grid has no entry.
    prefs.layouts.erase(it);
  }
  if (before.collapsed != after.collapsed) {
    std::set<std::string> cards;
    if (auto it = prefs.collapsed.find(key); it != prefs.collapsed.end()) cards.insert(it->second.begin(), it->second.end());
    for (const std::string& k : after.collapsed)
      if (!before.collapsed.contains(k)) cards.insert(k);
    for (const std::string& k : before.collapsed)
      if (!after.collapsed.contains(k)) cards.erase(k);
    if (cards.empty()) prefs.collapsed.erase(key);
    else prefs.collapsed[key] = std::vector<std::string>(cards.begin(), cards.end());
  }
  if (before.sizes != after.sizes) {
    auto& sizes = prefs.sizes[key];
    change_cards(before.sizes, after.sizes, [&](const std::string& card, const Pair* v) {
      if (v) sizes[card] = *v;
      else sizes.erase(card);
    });
    if (sizes.empty()) prefs.sizes.erase(key);
  }
  if (before.positions != after.positions) {
    auto& modes = prefs.positions[key];
    static const canvas::PositionMap none;
    std::set<std::string> names;
    for (const auto& [mode, points] : before.positions) names.insert(mode);
    for (const auto& [mode, points] : after.positions) names.insert(mode);
    for (const std::string& mode : names) {
      auto b = before.positions.find(mode), a = after.positions.find(mode);
      auto& points = modes[mode];
      change_cards(b != before.positions.end() ? b->second : none, a != after.positions.end() ? a->second : none,
                   [&](const std::string& card, const canvas::Pt* p) {
                     if (p) points[card] = {p->x, p->y};
                     else points.erase(card);
                   });
      if (points.empty()) modes.erase(mode);
    }
    if (modes.empty()) prefs.positions.erase(key);
  }
}

void update(const std::filesystem::path& path, const std::function<void(CanvasPrefs&)>& change) {
  Share& share = share_of(path);
  std::lock_guard lock(share.mutex);
  // The change is made to the record as this process last had it, so what it leaves alone (and
  // what another process changed meanwhile) is not written back.
  CanvasPrefs next = share.seen;
  carry_over(next);
  change(next);
  if (!(next == share.seen) || !std::filesystem::exists(path)) write_share(share, path, next);
}

void set_canvas_space(const std::filesystem::path& path, const std::string& space_id, bool shown) {
  Share& share = share_of(path);
  std::lock_guard lock(share.mutex);
  reread(share, read_prefs(path));
  CanvasPrefs next = share.seen;
  const bool changed = shown ? next.canvas_spaces.insert(space_id).second : next.canvas_spaces.erase(space_id) > 0;
  if (changed) write_share(share, path, next);
}

}  // namespace canvas_prefs
