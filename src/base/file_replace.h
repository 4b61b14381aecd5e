#pragma once
// Replacing a small file through a temporary sibling, for the files whose temporary name or
// folder rule differs from the preference files' (the theme file, the palette usage file).
#include <filesystem>
#include <string_view>

namespace file_replace {

// Writes `text` to a temporary named `tmp_base` + ".PID.N", flushes it to disk, then renames it
// over `path`. False on any failure; the old file is then untouched and the temporary removed.
bool write_then_rename(const std::filesystem::path& path, const std::filesystem::path& tmp_base, std::string_view text);

}  // namespace file_replace
