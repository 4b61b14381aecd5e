#pragma once
// The layout file's writes of one window. A second process with the same app id writes the same
// file: each write replaces only the keys this window changed since its start, so the other's
// stay. The owner serialises the calls (they run off the main thread).
#include <filesystem>
#include <memory>

#include "state/shell_prefs.h"

namespace state {

class ObjectWrites;

// The layout as the file holds it: a width that is not a finite number is absent.
ClientLayout as_written(const ClientLayout& layout);

class LayoutWrites {
 public:
  // `loaded`: the layout as the window read it at its start.
  explicit LayoutWrites(const ClientLayout& loaded);
  ~LayoutWrites();
  LayoutWrites(const LayoutWrites&) = delete;
  LayoutWrites& operator=(const LayoutWrites&) = delete;
  void write(const std::filesystem::path& path, const ClientLayout& layout);

 private:
  std::unique_ptr<ObjectWrites> writes_;
};

}  // namespace state
