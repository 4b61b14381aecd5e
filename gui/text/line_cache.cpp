/*
 * Keeps shaped lines in two hash maps, one for the running frame and one for the frame before. A
 * lookup tries the current map first and moves a hit out of the previous one, so a line still in
 * use lives on while finish_frame drops the rest. The ageing counts calls of finish_frame, so an
 * extra call shortens the life of unused entries.
 */
#include "gui/text/line_cache.h"

#include <cmath>
#include <cstring>

namespace gui {

static size_t hash_combine(size_t seed, size_t v) { return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }

static bool same_float(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

size_t LineLayoutCache::Hash::operator()(const LineCacheKeyRef& k) const noexcept {
  size_t h = std::hash<std::string_view>{}(k.text);
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return static_cast<size_t>(u);
  };
  h = hash_combine(h, bits(k.font_size));
  // NaNs with different bits count as equal in same_float, so they must share one hash value.
  h = hash_combine(h, std::isnan(k.forced_advance) ? 1 : bits(k.forced_advance));
  for (const auto& [len, font] : k.runs) h = hash_combine(hash_combine(h, len), font.value);
  return h;
}

bool LineLayoutCache::Eq::same(const LineCacheKeyRef& a, const LineCacheKeyRef& b) noexcept {
  if (a.text != b.text || a.font_size != b.font_size || !same_float(a.forced_advance, b.forced_advance) ||
      a.runs.size() != b.runs.size())
    return false;
  for (size_t i = 0; i < a.runs.size(); ++i)
    if (a.runs[i] != b.runs[i]) return false;
  return true;
}

const LineLayoutCache::Entry* LineLayoutCache::find(const LineCacheKeyRef& key) {
  if (auto it = current_.find(key); it != current_.end()) return &it->second;
  if (auto it = previous_.find(key); it != previous_.end()) {
    // Moving the node carries key and layout over without copying either, and the entry is then in
    // one map only.
    auto node = previous_.extract(it);
    auto res = current_.insert(std::move(node));
    return &res.position->second;
  }
  return nullptr;
}

const LineLayoutCache::Entry& LineLayoutCache::insert(const LineCacheKeyRef& key, Entry entry) {
  LineCacheKey owned{std::string(key.text), key.font_size, {key.runs.begin(), key.runs.end()},
                     key.forced_advance};
  auto [it, inserted] = current_.insert_or_assign(std::move(owned), std::move(entry));
  (void)inserted;
  return it->second;
}

void LineLayoutCache::finish_frame() {
  previous_ = std::move(current_);
  current_ = Map{};
  current_.reserve(previous_.size());
}

}  // namespace gui
