/*
 * Turns a flat list of file paths into a folder index and then into display rows. build derives
 * every folder from the paths alone and sorts each entry, so rows can walk the index without
 * sorting. The open set given to rows holds full folder paths in the same form as the index keys,
 * which is also the form folders_above produces.
 */
#include "state/graph/codebase_tree.h"

#include <algorithm>

#include "base/unicode_text.h"

namespace codebase_tree {

namespace {

std::string_view name_of(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folder holding a path: the text before its last "/"; the root without one or when that
// "/" is the first character.
std::string parent_of(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return {};
  return std::string(path.substr(0, slash));
}

}  // namespace

std::strong_ordering compare_names(std::string_view a, std::string_view b) {
  const std::string_view na = name_of(a), nb = name_of(b);
  const std::string la = unicode_text::to_lower(na), lb = unicode_text::to_lower(nb);
  if (auto c = la.compare(lb); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  // Decides between names differing only in case: "README" comes before "readme" because uppercase
  // letters have smaller byte values.
  if (auto c = na.compare(nb); c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return std::strong_ordering::equal;
}

FolderIndex build(const std::vector<std::string>& paths) {
  FolderIndex index;
  for (const std::string& path : paths) {
    std::string folder = parent_of(path);
    index[folder].files.push_back(path);
    while (!folder.empty()) {
      FolderEntry& entry = index[folder];
      // A registered folder already has its whole chain up to the root, so the climb can stop.
      // This also keeps a sub-folder from being listed twice when several files share it.
      if (entry.registered) break;
      entry.registered = true;
      std::string parent = parent_of(folder);
      index[parent].folders.push_back(folder);
      folder = std::move(parent);
    }
  }
  auto by_name = [](const std::string& a, const std::string& b) { return compare_names(a, b) < 0; };
  for (auto& [folder, entry] : index) {
    std::stable_sort(entry.folders.begin(), entry.folders.end(), by_name);
    std::stable_sort(entry.files.begin(), entry.files.end(), by_name);
  }
  return index;
}

std::unordered_set<std::string> folders_above(const std::vector<std::string>& paths) {
  std::unordered_set<std::string> out;
  for (const std::string& path : paths) {
    std::string_view rest(path);
    while (true) {
      auto slash = rest.rfind('/');
      if (slash == std::string_view::npos || slash == 0) break;
      rest = rest.substr(0, slash);
      // A folder already in the set had its ancestors added at the same time, so going further up
      // would add nothing.
      if (!out.insert(std::string(rest)).second) break;
    }
  }
  return out;
}

void rows(const FolderIndex& index, const std::unordered_set<std::string>& open, const std::string& folder, std::uint64_t depth,
          std::vector<TreeRow>& out) {
  auto it = index.find(folder);
  if (it == index.end()) return;
  for (const std::string& sub : it->second.folders) {
    const bool is_open = open.contains(sub);
    out.push_back({sub, std::string(name_of(sub)), depth, true, is_open});
    // Folders marked open below a closed one yield no rows, since the recursion never reaches
    // them.
    if (is_open) rows(index, open, sub, depth + 1, out);
  }
  for (const std::string& file : it->second.files) out.push_back({file, std::string(name_of(file)), depth, false, false});
}

}  // namespace codebase_tree
