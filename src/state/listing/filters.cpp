/*
 * Keeps the listing filters in memory and in a JSON file. Reading is lenient, so damage costs as
 * little as possible, and writing always produces all three records. A Store is shared per path
 * through the app's global: opening it again refreshes it from disk, and put changes the memory at
 * once and saves on a background task. What is waiting to be saved sits in Pending, whose mutex
 * also covers the changes that refresh and put make to the filters.
 */
#include "state/listing/filters.h"

#include <map>
#include <mutex>

#include "gui/app.h"
#include "json/json.h"
#include "json/record.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"

namespace listing {

namespace {

// The processes record as stored: its kind is a word.
struct StoredProcesses {
  std::string query;
  // Kept as text so that an unknown word does not spoil the record; from_text turns such a word
  // into no kind at all.
  std::optional<std::string> kind;
  std::optional<std::string> top_id;
  bool only_running = false;
};


}  // namespace

JSON_TYPE(PullFilter);
JSON_TYPE(PullFilter) {
  // Built once, on first use. read_record tries objects with a single member, so every field has
  // to be declared as one that may be missing.
  static const auto r = json::Record<PullFilter>("PullFilter")
                            .defaulted("query", &PullFilter::query)
                            .optional_default("state", &PullFilter::state)
                            .optional_default("space_id", &PullFilter::space_id)
                            .optional_default("author", &PullFilter::author)
                            .defaulted("mine", &PullFilter::mine)
                            .defaulted("with_agents", &PullFilter::with_agents);
  return r;
}

JSON_TYPE(AgentFilter);
JSON_TYPE(AgentFilter) {
  // These keys have to agree with the ones to_json writes by hand; a key changed on one side only
  // would no longer be read back.
  static const auto r = json::Record<AgentFilter>("AgentFilter")
                            .defaulted("query", &AgentFilter::query)
                            .optional_default("state", &AgentFilter::state)
                            .optional_default("workspace_id", &AgentFilter::workspace_id)
                            .optional_default("space_id", &AgentFilter::space_id)
                            .optional_default("provider", &AgentFilter::provider)
                            .defaulted("with_pr", &AgentFilter::with_pr);
  return r;
}

namespace {

JSON_TYPE(StoredProcesses);
JSON_TYPE(StoredProcesses) {
  static const auto r = json::Record<StoredProcesses>("ProcessFilter")
                            .defaulted("query", &StoredProcesses::query)
                            .optional_default("kind", &StoredProcesses::kind)
                            .optional_default("top_id", &StoredProcesses::top_id)
                            .defaulted("only_running", &StoredProcesses::only_running);
  return r;
}

}  // namespace

std::string_view kind_word(ListingKind kind) {
  switch (kind) {
    case ListingKind::Agents: return "agents";
    case ListingKind::Conversations: return "conversations";
    case ListingKind::PullRequests: return "pulls";
    case ListingKind::Documents: return "documents";
    case ListingKind::Processes: return "processes";
  }
  // Reached only by a value outside the enumerators, such as one cast from a stray number.
  return "agents";
}

// The enum's value is the position in kProcessKinds, here and in parse_process_kind. The table
// therefore has to follow the enum's order, or words would be stored for the wrong kind.
std::string_view process_kind_word(ProcessKindFilter kind) { return kProcessKinds[static_cast<std::size_t>(kind)].word; }

std::optional<ProcessKindFilter> parse_process_kind(std::string_view word) {
  for (std::size_t i = 0; i < kProcessKinds.size(); ++i)
    if (kProcessKinds[i].word == word) return static_cast<ProcessKindFilter>(i);
  return std::nullopt;
}

namespace {
template <std::size_t N>
std::optional<std::size_t> index_in(const std::array<Word, N>& words, std::string_view word) {
  // The match is exact, case included; the result is the word's position in the table.
  for (std::size_t i = 0; i < N; ++i)
    if (words[i].word == word) return i;
  return std::nullopt;
}
}  // namespace

std::optional<std::size_t> pull_state_index(std::string_view word) { return index_in(kPullStates, word); }
// agent_view compares this position with the number of an AgentState, so kAgentStates has to keep
// the enum's order.
std::optional<std::size_t> agent_state_index(std::string_view word) { return index_in(kAgentStates, word); }

// Strips only the six ASCII white-space characters, whatever the locale. Text made of nothing else
// becomes empty.
std::string trimmed(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

namespace listing_filters {

std::filesystem::path file_path() { return state::pref_path("filters.json"); }

namespace {

// One record of the file: read whole when it can be, else member by member, so that a field of
// the wrong type (a newer build's, a hand edit's) costs only itself.
template <class T>
T read_record(const json::Value* record) {
  // A record that is absent from the file, or is not an object, gives the default filter.
  if (!record) return T{};
  if (auto whole = json::from_value<T>(*record)) return std::move(*whole);
  if (!record->is_object()) return T{};
  json::Value kept = json::Value::object();
  for (const auto& member : record->as_object()) {
    // Each member is tried in an object of its own, and only those that read are gathered in
    // `kept`. From {"query": "fix", "only_running": "yes"} the query survives, while only_running
    // falls back to false.
    json::Value alone = json::Value::object();
    alone.set(member.key.view(), member.value);
    if (json::from_value<T>(alone)) kept.set(member.key.view(), member.value);
  }
  auto read = json::from_value<T>(kept);
  return read ? std::move(*read) : T{};
}

ListingFilters from_text(std::string_view text) {
  auto parsed = json::parse(text);
  // Text that does not parse, or whose top level is not an object, gives default filters
  // throughout.
  if (!parsed || !parsed->is_object()) return {};
  ListingFilters out;
  out.agents = read_record<AgentFilter>(parsed->find("agents"));
  out.pulls = read_record<PullFilter>(parsed->find("pulls"));
  auto processes = read_record<StoredProcesses>(parsed->find("processes"));
  out.processes.query = std::move(processes.query);
  if (processes.kind) out.processes.kind = parse_process_kind(*processes.kind);
  out.processes.top_id = std::move(processes.top_id);
  out.processes.only_running = processes.only_running;
  return out;
}

}  // namespace

ListingFilters load(const std::filesystem::path& path) {
  state::FileText file = state::read_file(path);
  if (file.status != state::ReadStatus::Ok) return {};
  return from_text(file.text);
}

namespace {
// An unset value is written as null, not left out, so the file shows every key.
void text_or_null(json::Writer& w, std::string_view key, const std::optional<std::string>& v) {
  w.key(key);
  if (v) w.string(*v);
  else w.null();
}
}  // namespace

std::string to_json(const ListingFilters& f) {
  json::Writer w(json::Writer::Style::Pretty);
  w.begin_object();
  w.key("processes").begin_object();
  w.key("query").string(f.processes.query);
  w.key("kind");
  // Stored as its word, not its number, so the file does not depend on the numbering of the enum.
  if (f.processes.kind) w.string(process_kind_word(*f.processes.kind));
  else w.null();
  text_or_null(w, "top_id", f.processes.top_id);
  w.key("only_running").boolean(f.processes.only_running);
  w.end_object();
  w.key("agents").begin_object();
  w.key("query").string(f.agents.query);
  text_or_null(w, "state", f.agents.state);
  text_or_null(w, "workspace_id", f.agents.workspace_id);
  text_or_null(w, "space_id", f.agents.space_id);
  text_or_null(w, "provider", f.agents.provider);
  w.key("with_pr").boolean(f.agents.with_pr);
  w.end_object();
  w.key("pulls").begin_object();
  w.key("query").string(f.pulls.query);
  text_or_null(w, "state", f.pulls.state);
  text_or_null(w, "space_id", f.pulls.space_id);
  text_or_null(w, "author", f.pulls.author);
  w.key("mine").boolean(f.pulls.mine);
  w.key("with_agents").boolean(f.pulls.with_agents);
  w.end_object();
  w.end_object();
  return std::string(w.text());
}

// The records put since the last save, by kind; the save that runs next writes them. Each stays
// here until the file holds it, so that a refresh meanwhile keeps this program's newest.
struct Store::Pending {
  std::mutex mutex;    // the records: held only to read or change them, never across the write
  std::mutex writing;  // one save at a time, each taking the newest records when its turn comes
  std::optional<AgentFilter> agents;
  std::optional<PullFilter> pulls;
  std::optional<ProcessFilter> processes;

  void save(const std::filesystem::path& path) {
    // Taken before `mutex` and held to the end. This is the only place that holds both, so the
    // order cannot cross with refresh or put, which take `mutex` alone.
    std::lock_guard turn(writing);
    std::optional<AgentFilter> a;
    std::optional<PullFilter> p;
    std::optional<ProcessFilter> r;
    {
      std::lock_guard lock(mutex);
      if (!agents && !pulls && !processes) return;  // an earlier save wrote them
      // Copies, because the originals stay pending during the write and are compared with these
      // afterwards.
      a = agents, p = pulls, r = processes;
    }
    // Read again under the lock every process takes: another process's records stay as it left them.
    (void)state::update_file(path, [&](const state::FileText& current) -> std::optional<std::string> {
      // Starts from what the file holds now and replaces only the records put here. With just
      // `pulls` pending, the agents and processes records come from the current text.
      ListingFilters file = current.status == state::ReadStatus::Ok ? from_text(current.text) : ListingFilters{};
      if (a) file.agents = *a;
      if (p) file.pulls = *p;
      if (r) file.processes = *r;
      return to_json(file);
    });
    // A record put again while this one was written waits for the next save.
    std::lock_guard lock(mutex);
    // If A was being written and B was put meanwhile, the two differ and B stays pending. A kind
    // that was not pending is empty on both sides, and the reset changes nothing.
    if (agents == a) agents.reset();
    if (pulls == p) pulls.reset();
    if (processes == r) processes.reset();
  }
};

namespace {
struct Stores {
  std::map<std::filesystem::path, std::shared_ptr<Store>> open;
};
}  // namespace

// filters_ is loaded from path_, not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so path_ has to be declared before
// filters_.
Store::Store(std::filesystem::path path) : path_(std::move(path)), filters_(load(path_)), pending_(std::make_shared<Pending>()) {}

Store::~Store() = default;

std::shared_ptr<Store> Store::open(gui::App& app, const std::filesystem::path& path) {
  // The global holds a shared pointer to each store, so every caller with the same path gets one
  // object and sees the others' changes. The paths are compared as given.
  if (!app.has_global<Stores>()) app.set_global(Stores{});
  auto& stores = app.global_mut<Stores>().open;
  if (auto it = stores.find(path); it != stores.end()) {
    it->second->refresh();
    return it->second;
  }
  auto store = std::make_shared<Store>(path);
  stores.emplace(path, store);
  return store;
}

void Store::refresh() {
  // A record still waiting for its save is this program's newest; the others are the file's.
  std::lock_guard lock(pending_->mutex);
  // Read with the lock held. If the file were read first, a put and its save could both finish
  // before the checks, and the old text would then replace the newer filter.
  ListingFilters disk = load(path_);
  if (!pending_->agents) filters_.agents = std::move(disk.agents);
  if (!pending_->pulls) filters_.pulls = std::move(disk.pulls);
  if (!pending_->processes) filters_.processes = std::move(disk.processes);
}

// Takes all three records but uses only the one that `kind` selects; any kind other than Agents
// and PullRequests selects the processes.
void Store::put(ListingKind kind, const AgentFilter& agents, const PullFilter& pulls, const ProcessFilter& processes,
                gui::App& app) {
  {
    std::lock_guard lock(pending_->mutex);
    // emplace returns the stored record, so the memory and the pending save get the same value
    // under one lock.
    if (kind == ListingKind::Agents) filters_.agents = pending_->agents.emplace(agents);
    else if (kind == ListingKind::PullRequests) filters_.pulls = pending_->pulls.emplace(pulls);
    else filters_.processes = pending_->processes.emplace(processes);
  }
  // The task holds the pending records and a copy of the path, not the store, so it can still
  // finish after the store is gone. Several quick puts start several saves: the first to run takes
  // the newest records, and later ones return early if nothing is left.
  app.background_spawn([pending = pending_, path = path_] { pending->save(path); }).detach();
}

}  // namespace listing_filters

}  // namespace listing
