#pragma once
// The coverage of monochrome icons rendered from SVG, kept in a file between runs, so that the
// first frames draw their icons without loading librsvg (about 19 libraries) first. An entry is
// found by the icon's path, size, rotation and a hash of its SVG bytes: a changed icon is rendered
// again. The file is written whole (to a temporary file, then renamed); one that cannot be read,
// or was written by another format, reads as empty. Safe to use from any thread.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gui/geometry.h"
#include "gui/result.h"

namespace gui {

class IconCoverageCache {
 public:
  // Reads `file`; a missing or unreadable file gives an empty cache that writes there.
  explicit IconCoverageCache(std::filesystem::path file);

  // FNV-1a of an SVG document's bytes: the part of the key that follows the icon's content.
  static std::uint64_t content_hash(std::span<const std::uint8_t> svg);

  std::optional<std::vector<std::uint8_t>> find(std::string_view path, Size<int> size, std::uint8_t quarter_turns,
                                                std::uint64_t hash) const;
  // Keeps a rendering; past the size budget new entries are not kept.
  void insert(std::string_view path, Size<int> size, std::uint8_t quarter_turns, std::uint64_t hash,
              std::vector<std::uint8_t> coverage);

  // Whether the file had entries when read.
  bool had_entries() const { return had_entries_; }
  // Whether entries were added since the file was read or last written.
  bool dirty() const;
  // The file's bytes for the entries held now; clears `dirty`.
  std::vector<std::uint8_t> snapshot();
  const std::filesystem::path& file() const { return file_; }

  // Writes `bytes` as the cache file: its folder is made owner-only, the file replaced at once.
  static Result<void> write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
  // Reads a cache file's entries into `out` (key → coverage); false if the file is not one.
  static bool parse(std::span<const std::uint8_t> bytes,
                    std::unordered_map<std::string, std::vector<std::uint8_t>>& out);

  static constexpr std::size_t kBudgetBytes = 4u << 20;

 private:
  static std::string key(std::string_view path, Size<int> size, std::uint8_t quarter_turns, std::uint64_t hash);

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::vector<std::uint8_t>> entries_;
  std::size_t bytes_ = 0;
  bool had_entries_ = false;
  bool dirty_ = false;
};

}  // namespace gui
