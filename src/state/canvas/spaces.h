#pragma once
// The spaces shown as their agent canvas, kept under "canvas_spaces" in canvas.json of the state
// folder. The root asks it whether a space opens as its canvas; the workbench's canvas switch
// records the choice. The file is the canvas settings' (`canvas_prefs`).
#include <filesystem>
#include <set>
#include <string>

namespace canvas_spaces {

std::filesystem::path file_path();
// The listed space ids; none for a missing or unreadable file.
std::set<std::string> load(const std::filesystem::path& path);
// Adds or removes the space and writes the file when the set changed (blocking: run it off the
// main thread). A write that fails leaves the file as it was.
bool set_space_open(const std::filesystem::path& path, const std::string& space, bool open);

}  // namespace canvas_spaces
