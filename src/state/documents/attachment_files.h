#pragma once
// Where document attachments land on disk: the download folder and the attachment cache, with
// names from the hub reduced to single safe path components, so that whatever name the hub gives
// a file stays inside its folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace attachments {

// XDG_DOWNLOAD_DIR, else "Downloads" under HOME, else under TMPDIR (or /tmp).
std::filesystem::path downloads_dir();
// XDG_CACHE_HOME, else ".cache" under HOME, else TMPDIR (or /tmp); then corvex/attachments.
std::filesystem::path cache_dir();

// One path component made of a hub-given name: separators, NUL and control characters become
// "_"; an empty name, "." and ".." become "attachment".
std::string safe_component(std::string_view name);

// cache/documentId/id/name, each part a safe component.
std::filesystem::path cache_path(std::string_view document_id, std::string_view id, std::string_view name);

// A free name in `folder` for `name`: the name itself, else "stem (n).ext" for n = 1, 2, ...
std::filesystem::path unique_path(const std::filesystem::path& folder, std::string_view name);

// The last component of a local path as text, "" when it has none.
std::string file_name_of(std::string_view path);

}  // namespace attachments
