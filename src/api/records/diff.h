#pragma once
// The changed files of a pull request, its coloured diff lines, and code and file previews that
// the hub has coloured.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

enum class FileChangeStatus { Added, Deleted, Modified, Renamed, Copied };
enum class DiffLineKind { Context, Addition, Deletion };
enum class FilePreviewKind { Code, Markdown, Image, Binary, TooLarge, Missing };

JSON_TYPE(FileChangeStatus);
JSON_TYPE(DiffLineKind);
JSON_TYPE(FilePreviewKind);

std::string_view wire_name(FileChangeStatus status);
std::string_view wire_name(DiffLineKind kind);
std::string_view wire_name(FilePreviewKind kind);

// A colour text: exactly a number sign and six hexadecimal digits, as 0xRRGGBB; none otherwise.
std::optional<std::uint32_t> parse_hex_color(std::string_view text);

struct PullRequestFileEntry {
  std::string path;
  std::optional<std::string> old_path;  // for a file moved or copied
  FileChangeStatus status = FileChangeStatus::Modified;
  bool binary = false;
  std::uint32_t additions = 0;
  std::uint32_t deletions = 0;
  bool viewed = false;  // the user's viewed mark, kept by the hub

  static corvex::Result<PullRequestFileEntry> from_json(std::string_view text);
  bool operator==(const PullRequestFileEntry&) const = default;
};
JSON_TYPE(PullRequestFileEntry);

struct PullRequestFileList {
  std::string base_sha;
  std::string head_sha;
  std::optional<std::string> commit;  // set when the list holds the changes of one commit
  std::vector<PullRequestFileEntry> files;

  static corvex::Result<PullRequestFileList> from_json(std::string_view text);
  bool operator==(const PullRequestFileList&) const = default;
};
JSON_TYPE(PullRequestFileList);

// A piece of text with its colour: the unit of all hub-coloured code.
struct DiffToken {
  std::string text;
  std::string color;  // a colour text; one that does not parse is drawn in the default colour

  std::optional<std::uint32_t> rgb() const { return parse_hex_color(color); }

  static corvex::Result<DiffToken> from_json(std::string_view text);
  static corvex::Result<DiffToken> from_value(const json::Value& value);
  bool operator==(const DiffToken&) const = default;
};
JSON_TYPE(DiffToken);

struct DiffLine {
  DiffLineKind kind = DiffLineKind::Context;
  std::optional<std::uint32_t> old_line;
  std::optional<std::uint32_t> new_line;
  bool no_newline = false;  // the line ends its file without a line feed
  std::vector<DiffToken> tokens;

  static corvex::Result<DiffLine> from_json(std::string_view text);
  bool operator==(const DiffLine&) const = default;
};
JSON_TYPE(DiffLine);

struct DiffHunk {
  std::uint32_t old_start = 0;
  std::uint32_t old_lines = 0;
  std::uint32_t new_start = 0;
  std::uint32_t new_lines = 0;
  std::string section;  // the heading after the line ranges; may be empty
  std::vector<DiffLine> lines;

  static corvex::Result<DiffHunk> from_json(std::string_view text);
  bool operator==(const DiffHunk&) const = default;
};
JSON_TYPE(DiffHunk);

// The coloured diff of one file of a pull request.
struct PullRequestDiffLines {
  std::string path;
  std::string foreground;  // the scheme's default text colour
  std::vector<DiffHunk> hunks;

  static corvex::Result<PullRequestDiffLines> from_json(std::string_view text);
  bool operator==(const PullRequestDiffLines&) const = default;
};
JSON_TYPE(PullRequestDiffLines);

// Code coloured by the hub; read from the parsed answer only.
struct HighlightedCode {
  std::string foreground;
  std::vector<std::vector<DiffToken>> lines;

  static corvex::Result<HighlightedCode> from_value(const json::Value& value);
  bool operator==(const HighlightedCode&) const = default;
};
JSON_TYPE(HighlightedCode);

// What a pane's file looks like for the file view.
struct FilePreview {
  std::string path;
  std::string name;
  FilePreviewKind kind = FilePreviewKind::Missing;
  double size = 0;
  double mtime_ms = 0;
  std::vector<std::vector<DiffToken>> lines;
  std::string foreground;
  bool highlighted = false;  // `lines` holds the file coloured by the hub
  std::optional<std::string> text;
  std::optional<std::string> media_type;

  // Whether an image already loaded for `other` still shows this file.
  bool same_file_as(const FilePreview& other) const {
    return kind == other.kind && path == other.path && size == other.size && mtime_ms == other.mtime_ms;
  }

  static corvex::Result<FilePreview> from_json(std::string_view text);
  bool operator==(const FilePreview&) const = default;
};
JSON_TYPE(FilePreview);

}  // namespace api
