#pragma once
// The documents graph's preference file: the node kinds the user hid from the picture.
#include <filesystem>
#include <string>
#include <vector>

namespace graph_prefs {

struct GraphPagePrefs {
  std::vector<std::string> hidden;  // kind names, as written
  bool operator==(const GraphPagePrefs&) const = default;
};

// "{app id}.graph.json" in the state folder.
std::filesystem::path path();
// A missing, unreadable or invalid file reads as nothing hidden; unknown keys are ignored.
GraphPagePrefs load(const std::filesystem::path& file);
GraphPagePrefs parse(const std::string& text);
std::string to_text(const GraphPagePrefs& prefs);
// Writes the kinds this process hid or showed since it last read or wrote the file over the file
// as it is now (another program's stay); a failure is not reported.
void save(const GraphPagePrefs& prefs, const std::filesystem::path& file);

}  // namespace graph_prefs
