#pragma once
// A space's files as a folder tree for a list: each folder's sub-folders and files by name (case
// ignored first), every folder above a set of paths, and the rows of the folders that are open.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace codebase_tree {

struct FolderEntry {
  std::vector<std::string> folders;  // full paths of the direct sub-folders, by name
  std::vector<std::string> files;    // full paths of the files directly inside, by name
  bool registered = false;           // entered in its parent's folders (every folder but the root)
};

// Folder path ("" for the root) → its entry.
using FolderIndex = std::unordered_map<std::string, FolderEntry>;

struct TreeRow {
  std::string path, name;
  std::uint64_t depth = 0;
  bool folder = false;
  bool open = false;
  bool operator==(const TreeRow&) const = default;
};

// By the names after the last "/": lower-cased first, then as they are, byte by byte.
std::strong_ordering compare_names(std::string_view a, std::string_view b);
FolderIndex build(const std::vector<std::string>& paths);
std::unordered_set<std::string> folders_above(const std::vector<std::string>& paths);
// Appends the rows of `folder` at `depth`: its sub-folders (an open one followed by its own rows),
// then its files.
void rows(const FolderIndex& index, const std::unordered_set<std::string>& open, const std::string& folder, std::uint64_t depth,
          std::vector<TreeRow>& out);

}  // namespace codebase_tree
