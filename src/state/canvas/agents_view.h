#pragma once
// agents-view.json and overview.json: how the user last looked at agents (a list, the board, the
// canvas or the graph; the "History" switch; unfolded groups; swimlanes). Several views share each
// file, so each sets only its own key through the application's one store of the file
// (`state::KeyedFile`), which writes off the main thread and tells the readers. The reader also
// takes the older form with two booleans for the view.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace gui {
class App;
}
namespace state {
class KeyedFile;
}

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

// Never fails: a missing or invalid file, or a key of the wrong type, reads as the default.
AgentsViewPrefs read(const state::KeyedFile& file);
// The application's store of agents-view.json or overview.json, and what it holds.
std::shared_ptr<state::KeyedFile> store(gui::App& app, const std::filesystem::path& path);
AgentsViewPrefs load(gui::App& app, const std::filesystem::path& path);

enum class Flag : std::uint8_t { History, EndedOpen, Lanes, IdleOpen };
// Each sets one key and keeps the others as the store holds them; a failed write is not reported.
void set_view(gui::App& app, const std::filesystem::path& path, AgentsView view);
void set_flag(gui::App& app, const std::filesystem::path& path, Flag flag, bool on);

}  // namespace agents_view
