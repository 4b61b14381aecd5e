#pragma once
// What an agent wrote, as the context panel lists it: files inside the agent's worktree as paths
// relative to it, every other file under its folder (home abbreviated). And the hub's coloured
// code tokens as one text with coloured byte ranges, ready for shaping. Pure functions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/diff.h"

namespace written_files {

struct WrittenFile {
  std::string label;  // relative to the root (inside), or the file name (in a folder)
  std::string path;   // exactly as given, for opening
  bool operator==(const WrittenFile&) const = default;
};

struct WrittenFolder {
  std::string label;  // home abbreviated; empty for bare file names
  std::string dir;    // normalised, not abbreviated
  std::vector<WrittenFile> files;
  bool operator==(const WrittenFolder&) const = default;
};

struct WrittenFiles {
  std::vector<WrittenFile> inside;     // in the order the paths first appear
  std::vector<WrittenFolder> outside;  // by label, files by label (case-folded, stable)
};

// The path relative to `root`, or none when it is not strictly below it.
std::optional<std::string> relative_to(std::string_view root, std::string_view path);

// Paths that differ only in separators or trailing slashes count once; the first one wins.
WrittenFiles collect(const std::vector<std::string>& paths, std::optional<std::string_view> root,
                     std::optional<std::string_view> home);

}  // namespace written_files

namespace highlight {

struct ColorRun {
  std::uint64_t start = 0, end = 0;  // byte offsets, start < end
  std::uint32_t color = 0;           // 0xRRGGBB
  bool operator==(const ColorRun&) const = default;
};

struct HighlightedText {
  std::string text;  // tabs expanded to four spaces
  std::vector<ColorRun> runs;
};

// One run per non-empty token, never merged; a colour that is not "#" and six hex digits takes
// `default_color`.
HighlightedText tokens_to_runs(const std::vector<api::DiffToken>& tokens, std::uint32_t default_color);

}  // namespace highlight
