#pragma once
// A pane's file as editable text, and the state of the file after a save.

#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct FileSource {
  std::string path;
  bool editable = false;
  std::optional<std::string> reason;
  std::optional<std::string> text;
  double mtime_ms = 0;
  double size = 0;
  std::string eol;

  // The notice of a file that cannot be edited, with the hub's reason when it gave one.
  std::string not_editable_text() const;

  static corvex::Result<FileSource> from_json(std::string_view text);

  bool operator==(const FileSource&) const = default;
};
JSON_TYPE(FileSource);

struct FileSaveResult {
  double mtime_ms = 0;
  double size = 0;

  static corvex::Result<FileSaveResult> from_value(const json::Value& value);

  bool operator==(const FileSaveResult&) const = default;
};
JSON_TYPE(FileSaveResult);

}  // namespace api
