#pragma once
// The listing page's filter records and their file, filters.json: one record per filtered kind
// (agents, pull requests, processes), each a search text and a few choices and switches.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gui {
class App;
}

namespace listing {

// The kinds of the listing page; the byte values name the saved page ("agents", "pulls", ...).
enum class ListingKind : std::uint8_t { Agents = 0, Conversations = 1, PullRequests = 2, Documents = 3, Processes = 4 };
std::string_view kind_word(ListingKind kind);

enum class ProcessKindFilter : std::uint8_t { Servers, Builds, Containers, Other };

struct PullFilter {
  std::string query = {};
  std::optional<std::string> state = std::nullopt;
  std::optional<std::string> space_id = std::nullopt;
  std::optional<std::string> author = std::nullopt;
  bool mine = false;
  bool with_agents = false;
  bool operator==(const PullFilter&) const = default;
};

struct AgentFilter {
  std::string query = {};
  std::optional<std::string> state = std::nullopt;
  std::optional<std::string> workspace_id = std::nullopt;
  std::optional<std::string> space_id = std::nullopt;
  std::optional<std::string> provider = std::nullopt;
  bool with_pr = false;
  bool operator==(const AgentFilter&) const = default;
};

// The kind is held as its value: a word that names no kind reads as none.
struct ProcessFilter {
  std::string query = {};
  std::optional<ProcessKindFilter> kind = std::nullopt;
  std::optional<std::string> top_id = std::nullopt;
  bool only_running = false;
  bool operator==(const ProcessFilter&) const = default;
};

struct ListingFilters {
  ProcessFilter processes;
  AgentFilter agents;
  PullFilter pulls;
  bool operator==(const ListingFilters&) const = default;
};

// One entry of a filter menu.
struct FilterOption {
  std::string value = {};
  std::string label = {};
  bool operator==(const FilterOption&) const = default;
};

// The value sets in menu order: (wire word, label).
struct Word {
  std::string_view word;
  std::string_view label;
};
inline constexpr std::array<Word, 7> kPullStates{{{"open", "Open"},
                                                   {"draft", "Draft"},
                                                   {"ready", "Ready to merge"},
                                                   {"changes-requested", "Changes requested"},
                                                   {"failing", "Failing checks"},
                                                   {"merged", "Merged"},
                                                   {"closed", "Closed"}}};
inline constexpr std::array<Word, 4> kAgentStates{
    {{"needs-you", "Needs you"}, {"working", "Working"}, {"idle", "Idle"}, {"ended", "Ended"}}};
inline constexpr std::array<Word, 4> kProcessKinds{
    {{"servers", "Servers"}, {"builds", "Builds"}, {"containers", "Containers"}, {"other", "Other"}}};

std::string_view process_kind_word(ProcessKindFilter kind);
std::optional<ProcessKindFilter> parse_process_kind(std::string_view word);
// The index of a state word in its set, or none for a word outside it (case counts).
std::optional<std::size_t> pull_state_index(std::string_view word);
std::optional<std::size_t> agent_state_index(std::string_view word);

// The query with white space trimmed from both ends.
std::string trimmed(std::string_view text);

namespace listing_filters {

// {app id}.filters.json beside the session file.
std::filesystem::path file_path();
// Never fails: a file that cannot be read or parsed gives the defaults of all three records.
ListingFilters load(const std::filesystem::path& path);
// Pretty JSON, two spaces per level, every member written, no final newline.
std::string to_json(const ListingFilters& filters);

// The application's copy of filters.json. A page puts its own kind's record through it; the save
// runs on the background executor, where it merges the waiting records into the file as it is
// then and writes it atomically. Saves of one file are serialised and each takes the newest
// waiting records, so the file ends with the last keystroke, and a page set up later reads the
// newest records at once.
class Store {
 public:
  // Read from disk the first time the application asks for `path`, and again each later time,
  // so that a page set up later sees what another program of the same app id saved.
  static std::shared_ptr<Store> open(gui::App& app, const std::filesystem::path& path);
  explicit Store(std::filesystem::path path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  const ListingFilters& filters() const { return filters_; }
  // Takes the record of `kind` (agents, pulls; every other kind the processes record). Failures
  // of the write are ignored.
  // The records as the file holds them now, but for those still waiting for their save.
  void refresh();
  void put(ListingKind kind, const AgentFilter& agents, const PullFilter& pulls, const ProcessFilter& processes,
           gui::App& app);

 private:
  struct Pending;
  std::filesystem::path path_;
  ListingFilters filters_;
  std::shared_ptr<Pending> pending_;
};

}  // namespace listing_filters

}  // namespace listing
