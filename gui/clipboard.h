#pragma once
// Clipboard contents by type: what another program copied (text, an image, a list of files) or
// what this one offers. The clipboard and the primary selection hold one `ClipboardItem` each.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gui {

enum class ClipboardKind : uint8_t { Clipboard, Primary };

// Encoded image bytes as the source gave them ("image/png", "image/jpeg", ...).
struct ClipboardImage {
  std::string mime_type;
  std::vector<uint8_t> bytes;
  bool operator==(const ClipboardImage&) const = default;
};

// Files, as file managers copy them. `cut` when the source asked for a move.
struct ClipboardPaths {
  std::vector<std::filesystem::path> paths;
  bool cut = false;
  bool operator==(const ClipboardPaths&) const = default;
};

// One entry: plain text (UTF-8), an image or files.
using ClipboardEntry = std::variant<std::string, ClipboardImage, ClipboardPaths>;

// Entries in the order a reader should prefer them: files, then an image, then text (a file
// manager's copy also offers the paths as text, so text comes last).
struct ClipboardItem {
  std::vector<ClipboardEntry> entries;

  static ClipboardItem of_text(std::string text) { return {{ClipboardEntry(std::move(text))}}; }
  static ClipboardItem of_image(ClipboardImage image) { return {{ClipboardEntry(std::move(image))}}; }
  static ClipboardItem of_paths(std::vector<std::filesystem::path> paths, bool cut = false) {
    return {{ClipboardEntry(ClipboardPaths{std::move(paths), cut})}};
  }
  // The first entry of each kind, if any.
  const std::string* text() const { return first<std::string>(); }
  const ClipboardImage* image() const { return first<ClipboardImage>(); }
  const ClipboardPaths* paths() const { return first<ClipboardPaths>(); }
  bool empty() const { return entries.empty(); }
  bool operator==(const ClipboardItem&) const = default;

 private:
  template <class T>
  const T* first() const {
    for (const auto& e : entries)
      if (const T* t = std::get_if<T>(&e)) return t;
    return nullptr;
  }
};

// Wire forms shared by the X11 and Wayland clipboards and drags.
namespace clipboard_format {

inline constexpr std::string_view kUriList = "text/uri-list";
// GNOME's and most file managers' copied files: "copy" or "cut", then one file:// URI a line.
inline constexpr std::string_view kCopiedFiles = "x-special/gnome-copied-files";

// "file:///a%20b" from "/a b": bytes outside the unreserved set and "/" are percent-encoded.
std::string file_uri(const std::filesystem::path& path);
// The local path of a file:// URI ("file:///x", "file://localhost/x"), percent-decoded; none for
// other schemes, other hosts, a relative or empty path, or an encoded NUL.
std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri);
// text/uri-list (RFC 2483): one URI a line, "#" lines are comments, CR LF or LF. Local files only;
// other URIs are skipped.
std::vector<std::filesystem::path> parse_uri_list(std::string_view text);
std::string format_uri_list(const std::vector<std::filesystem::path>& paths);
// "copy\nfile:///a\nfile:///b" (no newline at the end). None when the first line is neither "copy"
// nor "cut" or no line names a local file.
std::optional<ClipboardPaths> parse_copied_files(std::string_view text);
std::string format_copied_files(const ClipboardPaths& paths);

}  // namespace clipboard_format

}  // namespace gui
