#pragma once
// agents-view.json and overview.json: how the user last looked at agents (a list, the board, the
// canvas or the graph; the "History" switch; unfolded groups; swimlanes). One reader and writer
// for both files; the reader also takes the older form with two booleans for the view.
#include <cstdint>
#include <filesystem>

namespace agents_view {

enum class AgentsView : std::uint8_t { List, Kanban, Canvas, Graph };

struct AgentsViewPrefs {
  bool history = false;
  bool ended_open = false;
  bool lanes = false;
  bool idle_open = false;
  AgentsView view = AgentsView::List;
  bool operator==(const AgentsViewPrefs&) const = default;
};

std::filesystem::path path();           // {app id}.agents-view.json in the state folder
std::filesystem::path overview_path();  // {app id}.overview.json
// Never fails: a missing or invalid file reads as the defaults.
AgentsViewPrefs load(const std::filesystem::path& path);
// Through a sibling ".tmp" and a rename; failures leave the old file as it was.
void save(const AgentsViewPrefs& prefs, const std::filesystem::path& path);

}  // namespace agents_view
