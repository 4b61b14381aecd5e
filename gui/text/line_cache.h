#pragma once
// Layouts of the current and the previous frame, keyed by everything that determines them (text,
// size, face runs, forced advance). A layout used in a frame survives into the next;
// one unused for a whole frame is dropped. Lookups with an unchanged key allocate nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/text.h"

namespace gui {

struct LineCacheKeyRef {
  std::string_view text;
  float font_size;
  std::span<const std::pair<size_t, FontId>> runs;
  float forced_advance;  // NaN when none
};

struct LineCacheKey {
  std::string text;
  float font_size = 0;
  std::vector<std::pair<size_t, FontId>> runs;
  float forced_advance = 0;
  LineCacheKeyRef ref() const { return {text, font_size, runs, forced_advance}; }
};

class LineLayoutCache {
 public:
  struct Entry {
    std::shared_ptr<const LineLayout> layout;
  };

  const Entry* find(const LineCacheKeyRef& key);
  const Entry& insert(const LineCacheKeyRef& key, Entry entry);
  void finish_frame();
  size_t size() const { return current_.size() + previous_.size(); }

 private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(const LineCacheKeyRef& k) const noexcept;
    // Not noexcept on purpose: that makes the table keep each node's hash, so that walking a
    // bucket does not hash every key it passes.
    size_t operator()(const LineCacheKey& k) const { return (*this)(k.ref()); }
  };
  struct Eq {
    using is_transparent = void;
    static bool same(const LineCacheKeyRef& a, const LineCacheKeyRef& b) noexcept;
    bool operator()(const LineCacheKey& a, const LineCacheKey& b) const noexcept { return same(a.ref(), b.ref()); }
    bool operator()(const LineCacheKeyRef& a, const LineCacheKey& b) const noexcept { return same(a, b.ref()); }
    bool operator()(const LineCacheKey& a, const LineCacheKeyRef& b) const noexcept { return same(a.ref(), b); }
  };
  using Map = std::unordered_map<LineCacheKey, Entry, Hash, Eq>;
  Map current_;
  Map previous_;
};

}  // namespace gui
