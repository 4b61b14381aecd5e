#pragma once
// The file-type icon of a file name: its kind, asset and colours for light and dark themes.
#include <string_view>

namespace file_icon {

struct FileKind {
  std::string_view kind;
  std::string_view asset;
  std::string_view light;  // "#rrggbb"
  std::string_view dark;
  bool operator==(const FileKind&) const = default;
};

// By the whole base name for a few special names, else by the longest known suffix after a ".".
FileKind for_name(std::string_view name);

}  // namespace file_icon
