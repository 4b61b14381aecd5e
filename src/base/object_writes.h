#pragma once
// One process's share of a state file that holds one JSON object. Another process of the program
// may write the same file (a second start with the same app id): writing the whole object would
// erase what it set, and laying everything this process holds over it would undo its newer
// choices. So each write takes only what this process changed since it last read or wrote the
// file, and lays that over the file as it is now, under the lock every process takes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/state_files.h"
#include "json/value.h"

namespace state {

class ObjectWrites {
 public:
  using Path = std::vector<std::string>;

  // How the member at a path merges with what the file holds there.
  enum class Merge : std::uint8_t {
    Members,   // an object, member by member (the default for objects)
    Whole,     // one record (a page, a set of tabs), changed only whole (the default for the rest)
    Elements,  // an array whose elements come and go one by one (a set of rows, a list of pins)
    ById,      // the same, each element an object named by its "id" member (the app tabs)
    Appended,  // a list kept oldest first (closed tabs): elements added here go after the file's,
               // which another process may have added later than this one read the file
  };
  using Rules = std::function<Merge(const Path& path)>;
  // The text to write for the merged object, as its owner writes its record (its keys in its
  // order, keys it does not know dropped); none when the object is no record of the owner's. A
  // file whose own object the shape refuses is one the owner did not read (a value of the wrong
  // type): it adds nothing to the write.
  using Shape = std::function<std::optional<std::string>(const json::Value& merged)>;

  // `seen`: the object as this process read it from the file at its start.
  explicit ObjectWrites(json::Value seen, Rules rules = {});

  // Takes what `object` changed since the object last seen or written (a member it lacks as
  // removed) and lays it over the file as it is now: a member it did not change stays as the file
  // holds it, whoever wrote it. A file that is missing, holds no object, repeats a key or is
  // refused by `shape` gets `object` whole (a damaged or refused one is kept aside first). Without
  // `shape` the merged object is written pretty-printed. The owner serialises the calls. A write
  // that fails keeps its changes for the next one.
  corvex::Result<void> write(const std::filesystem::path& path, const json::Value& object,
                             FileMode mode = FileMode::Default, const Shape& shape = {});

  // `theirs` with what `mine` changed since `base` laid over it.
  json::Value merged(const json::Value& base, const json::Value& mine, const json::Value& theirs) const;

  // This process read the file again and now shows `now`: its next write changes only what
  // differs from it.
  void reread(json::Value now);
  // This process read one top-level member of the file again and now shows `now` there.
  void reread_member(const std::string& key, json::Value now);

 private:
  std::optional<json::Value> merge(const json::Value* base, const json::Value* mine, const json::Value* theirs,
                                   Path& path) const;
  json::Value merge_elements(const json::Value* base, const json::Value& mine, const json::Value& theirs,
                             Merge how) const;

  json::Value last_;
  Rules rules_;
};

// Whether `text` is one JSON value in which no object gives a key twice (the program's readers
// refuse such files; the generic parser would keep the later value silently).
bool no_repeated_keys(std::string_view text);

}  // namespace state
