#pragma once
// Where the program's own small files live, and how they are read and written so that an
// interrupted write never leaves a half-written file behind.

#include <filesystem>
#include <functional>
#include <optional>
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

// When the file was last written; none when it is missing or cannot be read. Followers of a file
// another program may write compare it from one look to the next.
std::optional<std::filesystem::file_time_type> modified_time(const std::filesystem::path& path);

enum class FileMode { Default, OwnerOnly };

// Writes `text` to a temporary sibling of its own ("x.json.tmp.PID.N", created exclusively, so two
// writers never share one), flushes it to disk, then renames it over `path`. Parent folders are
// created. Temporaries of `path` left by a writer killed mid-write are removed first. With OwnerOnly the file is 0600 from its first byte. Writes of one path are serialised
// within this process and, through an advisory lock on "x.json.lock" beside it, across processes.
// A ".json" file whose current text does not parse is first kept aside (keep_damaged), except an
// OwnerOnly one: such files may hold secrets, and their owners keep a cleaned copy themselves.
// On failure the old file is untouched and no temporary is left.
corvex::Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view text,
                                       FileMode mode = FileMode::Default);

enum class ReadStatus { Ok, Missing, Unreadable };

struct FileText {
  ReadStatus status = ReadStatus::Missing;
  std::string text;
};

// Reads a whole small file, telling a file that is not there from one that could not be read.
FileText read_file(const std::filesystem::path& path);

// Read, change and write one file as a single step for every process: under the lock that
// write_file_atomic takes, `change` gets the file as it is now and returns the text to write (none
// leaves the file as it is). A file that could not be read is not replaced; a damaged one is kept
// aside first, as write_file_atomic does.
using FileChange = std::function<std::optional<std::string>(const FileText& current)>;
corvex::Result<void> update_file(const std::filesystem::path& path, const FileChange& change,
                                 FileMode mode = FileMode::Default);

// Keeps the text of a file that does not parse (or, as `why` says, that its owner refuses) as
// "NAME.damaged" beside it, replacing an older copy, before anything replaces the file, and
// reports it. The caller holds the file's lock (update_file's change, write_file_atomic).
void keep_damaged(const std::filesystem::path& path, std::string_view text, std::string_view why = "does not parse");
// Where the reports go (the program's log); none by default.
void set_damage_report(void (*report)(std::string_view message));

namespace testing {
// Called with each temporary file as soon as it is created, before its first byte is written (the
// tests look at its mode there); none by default.
void set_temporary_hook(void (*hook)(const std::filesystem::path& temporary));
}  // namespace testing

}  // namespace state
