#pragma once
// What the codebase graph view computes without drawing: its preference file (mode and paint),
// the model built from a files answer, which agents wrote which files, and the values a space
// overview hands the graph on each refresh of its space.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/codebase.h"
#include "state/graph/codebase_layout.h"

namespace api {
struct ConversationSummary;
struct SpaceSummary;
}  // namespace api

namespace gui {
class App;
}

namespace codebase_graph {

enum class GraphMode : std::uint8_t { Treemap = 0, Dependencies = 1, Architecture = 2 };
enum class GraphPaint : std::uint8_t { Changes = 0, Agents = 1, Language = 2, Imported = 3 };

struct GraphPrefs {
  GraphMode mode = GraphMode::Treemap;
  GraphPaint paint = GraphPaint::Changes;
  bool operator==(const GraphPrefs&) const = default;
};

// "{app id}.codebase-graph.json" in the state folder.
std::filesystem::path prefs_path();
// A missing, unreadable or invalid file (a value that is no wire string, a repeated key) gives
// both defaults; unknown keys are ignored.
GraphPrefs parse_prefs(std::string_view text);
GraphPrefs load_prefs(const std::filesystem::path& file);
std::string prefs_text(const GraphPrefs& prefs);
// Written through a temporary sibling; a failure is dropped.
void save_prefs(const GraphPrefs& prefs, const std::filesystem::path& file);
// The same on the background executor; the newest of them is what the file ends with.
void save_prefs_soon(const GraphPrefs& prefs, const std::filesystem::path& file, gui::App& app);

// One agent of the space that wrote files.
struct AgentWrites {
  std::string conversation_id;
  std::string title;
  std::vector<std::string> written;
  bool operator==(const AgentWrites&) const = default;
};

// The model of a files answer: links naming a file past the list are dropped.
std::shared_ptr<const codebase_layout::CodebaseModel> build_model(const api::CodebaseFiles& answer);

// Which agents wrote which files. A written path counts for the model file it names: relative to
// the answer's folder when it lies inside it, else as it stands, else by its longest suffix after
// a "/" that the model knows.
codebase_layout::AgentMap agent_map(const codebase_layout::CodebaseModel& model, const std::vector<AgentWrites>& agents);

// The space and all its worktree spaces, depth first.
std::vector<std::string> space_ids(const api::SpaceSummary& space);
std::uint64_t written_total(const std::vector<api::ConversationSummary>& conversations, const std::vector<std::string>& ids);
std::vector<AgentWrites> agent_writes(const std::vector<api::ConversationSummary>& conversations,
                                      const std::vector<std::string>& ids);

// The text shortened to fit `width` at 6.1 px a character: whole, or its start and "…", or empty.
std::string fit_label(std::string_view text, double width);
// The room a group's label takes under its circle: 6.1 px a character and 16 for its icon and padding.
double label_width(std::string_view text);

}  // namespace codebase_graph
