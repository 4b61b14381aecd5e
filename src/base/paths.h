#pragma once
// Paths as the interface shows them: "/" separators, no trailing separator, home as "~".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paths {

// "\" becomes "/", trailing "/" go; a path of separators only becomes empty.
std::string normalize(std::string_view path);
// The display form: "~" for the home folder, "~/rest" beneath it, else the path ("/" stays "/").
std::string abbreviate_home(std::string_view path, std::optional<std::string_view> home);
// Whether one folder, without its trailing "/", equals the path byte for byte.
bool contains_folder(const std::vector<std::string>& folders, std::string_view path);

}  // namespace paths
