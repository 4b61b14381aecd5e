#pragma once
// One process's share of a state file that holds one JSON object. Another process of the program
// may write the same file (a second start with the same app id): writing the whole object would
// erase what it set. So each write lays only the members this process changed over the file as it
// is now, under the lock every process takes.
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/state_files.h"
#include "json/value.h"

namespace state {

class ObjectWrites {
 public:
  using Path = std::vector<std::string>;
  // Whether the member at `path` is one record, changed only whole (a page, a set of tabs). Nested
  // objects are otherwise merged member by member; arrays and scalars are always whole.
  using Whole = std::function<bool(const Path& path)>;
  // The text to write for the merged object, as its owner writes its record (its keys in its
  // order, keys it does not know dropped); none writes the writer's own object.
  using Shape = std::function<std::optional<std::string>(const json::Value& merged)>;

  // `seen`: the object as this process read it from the file at its start.
  explicit ObjectWrites(json::Value seen, Whole whole = {});

  // Takes every member in which `object` differs from the object last seen or written as set by
  // this process (a member it lacks as removed), then writes the file as it is now with every
  // member this process ever set laid over it, their newest values. A file that is missing or
  // holds no object gets `object` whole (a damaged one is kept aside first). Without `shape` the
  // merged object is written pretty-printed. The owner serialises the calls.
  corvex::Result<void> write(const std::filesystem::path& path, const json::Value& object,
                             FileMode mode = FileMode::Default, const Shape& shape = {});

  // `base` with this process's members laid over it.
  json::Value merged(json::Value base) const;

  // This process read the file again and now shows `now`: a member it set that holds another
  // value there was changed by someone else since, and is no longer laid over the file.
  void reread(json::Value now);

 private:
  void note(const json::Value* before, const json::Value* after, Path& path);
  void record(const Path& path, const json::Value* value);

  json::Value last_;
  Whole whole_;
  // Sorted, so a member comes before the members inside it; none removes the member.
  std::map<Path, std::optional<json::Value>> set_;
};

}  // namespace state
