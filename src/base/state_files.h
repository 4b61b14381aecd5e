#pragma once
// Where the program's own small files live, and how they are read and written so that an
// interrupted write never leaves a half-written file behind.

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace state {

// The state folder joined with `name` + ".json": `$XDG_STATE_HOME/corvex/` when that is set and
// absolute, else `$HOME/.local/state/corvex/`. Reads the environment on every call, creates nothing.
std::filesystem::path state_path(std::string_view name);

// The sibling of a base file with its last extension replaced: sibling("a.b.json", "keys.json")
// is "a.b.keys.json"; a bare name gives a marker such as "a.b.onboarded".
std::filesystem::path sibling(const std::filesystem::path& base, std::string_view file_name);

enum class FileMode { Default, OwnerOnly };

// Writes `text` to a temporary sibling ("json" becomes "json.tmp"), flushes it to disk, then renames
// it over `path`. Parent folders are created. With OwnerOnly the file is 0600 from its first byte.
// Writes of one path within this process are serialised. On failure the old file is untouched.
corvex::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text,
                                       FileMode mode = FileMode::Default);

enum class ReadStatus { Ok, Missing, Unreadable };

struct FileText {
  ReadStatus status = ReadStatus::Missing;
  std::string text;
};

// Reads a whole small file, telling a file that is not there from one that could not be read.
FileText read_file(const std::filesystem::path& path);

}  // namespace state
