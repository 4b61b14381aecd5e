#pragma once
// The front-matter block of a markdown file (a small YAML subset between "---" lines): read into
// values, flattened into display pairs and written as a one-row markdown table. Anything outside
// the grammar makes the whole block count as absent.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace markdown_frontmatter {

struct FrontEntry;
// Not a vector of std::pair: a pair of a still incomplete FrontValue is refused by clang.
using FrontEntries = std::vector<FrontEntry>;

struct FrontValue {
  enum class Kind { Text, List, Map };
  Kind kind = Kind::Text;
  std::string text;
  std::vector<FrontValue> items;  // List
  FrontEntries entries;           // Map

  static FrontValue make_text(std::string t);
};

// A key and its value, named like a pair's members.
struct FrontEntry {
  std::string first;
  FrontValue second;

  FrontEntry() = default;
  FrontEntry(std::string key, FrontValue value) : first(std::move(key)), second(std::move(value)) {}
};

inline FrontValue FrontValue::make_text(std::string t) {
  FrontValue v;
  v.text = std::move(t);
  return v;
}

struct Split {
  FrontEntries entries;
  std::string body;
};

std::optional<Split> split(std::string_view text);
std::string value_text(const FrontValue& v);
std::vector<std::pair<std::string, std::string>> flatten(const FrontEntries& entries, std::string_view prefix = {});
std::string table(const FrontEntries& entries);

}  // namespace markdown_frontmatter
