#pragma once
// The source files of a space's folder: a plain listing and an import graph.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace api {

struct CodebaseListing {
  std::string folder;
  std::vector<std::string> files;
  bool capped = false;

  // The full path of one entry: the folder without its trailing slashes, "/", then the entry.
  std::string full_path(std::string_view file) const;

  static corvex::Result<CodebaseListing> from_json(std::string_view text);
  bool operator==(const CodebaseListing&) const = default;
};
JSON_TYPE(CodebaseListing);

struct CodebaseMapFile {
  std::string path;
  std::optional<std::string> language;
  uint64_t lines = 0;
  bool written = false;
  bool changed = false;
  uint64_t importers = 0;
  uint64_t imports = 0;

  bool operator==(const CodebaseMapFile&) const = default;
};
JSON_TYPE(CodebaseMapFile);

// An import link between two files, each named by its position in "files".
using CodebaseLink = std::pair<uint64_t, uint64_t>;

struct CodebaseFiles {
  std::string folder;
  std::optional<std::string> commit;
  bool truncated = false;
  std::vector<CodebaseMapFile> files;
  std::vector<CodebaseLink> links;

  static corvex::Result<CodebaseFiles> from_json(std::string_view text);
  bool operator==(const CodebaseFiles&) const = default;
};
JSON_TYPE(CodebaseFiles);

struct CodebaseFileMatch {
  std::string path;
  uint64_t importers = 0;
  uint64_t imports = 0;

  // The answer of the codebase search: a JSON array of matches.
  static corvex::Result<std::vector<CodebaseFileMatch>> list_from_json(std::string_view text);
  bool operator==(const CodebaseFileMatch&) const = default;
};
JSON_TYPE(CodebaseFileMatch);

struct CodebaseFile {
  std::string path;
  std::optional<std::string> language;
  uint64_t lines = 0;
  std::vector<CodebaseFileMatch> importers;
  std::vector<CodebaseFileMatch> imports;
  std::vector<std::string> nearby;

  static corvex::Result<CodebaseFile> from_json(std::string_view text);
  bool operator==(const CodebaseFile&) const = default;
};
JSON_TYPE(CodebaseFile);

}  // namespace api
