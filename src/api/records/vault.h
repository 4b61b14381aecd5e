#pragma once
// The vault of a workspace: a tree of folders and files, and the text of one file.

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/fwd.h"
#include "result.h"

namespace json {
class Value;
}

namespace api {

struct VaultEntry;

struct VaultFolder {
  std::string path;
  std::string name;
  std::vector<VaultEntry> children;  // may be empty
  bool operator==(const VaultFolder&) const;
};
struct VaultFile {
  std::string path;  // the key by which its text is fetched
  std::string name;
  bool operator==(const VaultFile&) const = default;
};
JSON_TYPE(VaultFolder);
JSON_TYPE(VaultFile);

// A union tagged by "kind". The tree has no depth limit of its own: the reader's nesting limit
// bounds it.
struct VaultEntry : std::variant<VaultFolder, VaultFile> {
  using Folder = VaultFolder;
  using File = VaultFile;
  using variant::variant;

  bool is_folder() const { return index() == 0; }
  const std::string& path() const;
  const std::string& name() const;

  static corvex::Result<VaultEntry> from_json(std::string_view text);
  // Among held members, as a folder holds its children: the tag may also be the variant's position.
  static corvex::Result<VaultEntry> from_value(const json::Value& held);
  // The answer of GET /api/vault/tree: the top level of the tree.
  static corvex::Result<std::vector<VaultEntry>> list_from_json(std::string_view text);
  // The variant a tag names ("folder" 0, "file" 1), or the unknown-variant failure.
  static corvex::Result<std::size_t> match_variant(std::string_view tag);
};
JSON_TYPE(VaultEntry);

inline bool VaultFolder::operator==(const VaultFolder& o) const {
  return path == o.path && name == o.name && children == o.children;
}

struct VaultDocument {
  std::string path;
  std::string content;

  static corvex::Result<VaultDocument> from_json(std::string_view text);
  bool operator==(const VaultDocument&) const = default;
};
JSON_TYPE(VaultDocument);

}  // namespace api
