#include "state/canvas/spaces.h"

#include "state/canvas/prefs.h"

namespace canvas_spaces {

std::filesystem::path file_path() { return canvas_prefs::path(); }

std::set<std::string> load(const std::filesystem::path& path) { return canvas_prefs::load(path).canvas_spaces; }

bool set_space_open(const std::filesystem::path& path, const std::string& space, bool open) {
  // Through the canvas settings' own read-modify-write, so that a layout saved at the same time
  // is not lost.
  canvas_prefs::set_canvas_space(path, space, open);
  return true;
}

}  // namespace canvas_spaces
