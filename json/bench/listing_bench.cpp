// Reading large hub listings into records, against a DOM parse of the same text by nlohmann-json
// in the same run: a 5 MB listing of conversation summaries and 5 MB and 20 MB lists of tabs (each
// tab with its panes and its layout tree, a union tagged by "kind"). After the runs a table gives
// each listing's times and how many times faster the records are read than nlohmann parses.
//
//   cmake --build build --target json_bench && nice build/json/json_bench --benchmark_repetitions=5
//
// Instruction counts of one read (LISTING: conversations, tabs-5mb or tabs-20mb; READER: records,
// value or nlohmann):
//
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no
//       --toggle-collect='bench::counted_read*' build/json/json_bench --count=LISTING/READER 2>&1 | grep Collected
//
// (one command line).
//
// Beside serde_json: serde_peer/ is a Cargo project that reads the same listings into typed
// structs of the same shape (Debian's crates: apt-get install librust-serde-json-dev
// librust-serde-derive-dev; its .cargo/config.toml builds offline from them). Built and run by
// hand, not by the build or the tests:
//
//   (cd json/bench/serde_peer && CARGO_TARGET_DIR=$PWD/../../../build/serde_peer cargo build --release --offline)
//   nice build/json/json_bench --beside=build/serde_peer/release/serde_peer [--rounds=9]
//
// reads each listing in a process of its own and in the peer by turns, warm (in a process that has
// read it before) and cold (a new process's first read), and tables both by the clock and on the processor (the
// latter what a read costs whatever else the machine runs). `--write=DIR` leaves the listings in
// DIR (NAME.json) for the peer's own runs, and `--from=DIR` reads them from there instead of
// making them; the peer's instruction counts of one read:
//
//   valgrind --tool=callgrind --callgrind-out-file=/dev/null --collect-atstart=no
//       --toggle-collect='*counted_read*' build/serde_peer/release/serde_peer DIR --count=LISTING 2>&1 | grep Collected

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <time.h>
#include <unistd.h>
#include <variant>
#include <vector>

#include "json/json.h"
#include "json/record.h"

namespace bench {

// --- conversation summaries ---

enum class Mode { Terminal, Chat };
enum class Activity { Idle, Working, Blocked };
enum class Attention { Permission, Question };

struct Usage {
  std::uint64_t input = 0;
  std::uint64_t output = 0;
  double cost = 0;
};

struct ConversationSummary {
  std::string id;
  std::string title;
  Mode mode = Mode::Terminal;
  Activity activity = Activity::Idle;
  std::int64_t createdAt = 0;
  std::int64_t updatedAt = 0;
  std::string agent;
  std::optional<std::string> model;
  std::optional<Attention> attention;
  std::string workspaceId;
  std::optional<std::string> spaceId;
  std::uint32_t unread = 0;
  bool pinned = false;
  std::vector<std::string> labels;
  Usage usage;
  std::optional<std::string> preview;
};

JSON_TYPE(Mode) {
  static const json::Enum<Mode> e("ConversationMode", {{"terminal", Mode::Terminal}, {"chat", Mode::Chat}});
  return e;
}
JSON_TYPE(Activity) {
  static const json::Enum<Activity> e(
      "AgentActivity", {{"idle", Activity::Idle}, {"working", Activity::Working}, {"blocked", Activity::Blocked}});
  return e;
}
JSON_TYPE(Attention) {
  static const json::Enum<Attention> e("AttentionKind",
                                       {{"permission", Attention::Permission}, {"question", Attention::Question}});
  return e;
}
JSON_TYPE(Usage) {
  static const auto r = json::Record<Usage>("Usage")
                            .defaulted("input", &Usage::input)
                            .defaulted("output", &Usage::output)
                            .defaulted("cost", &Usage::cost);
  return r;
}
JSON_TYPE(ConversationSummary) {
  using C = ConversationSummary;
  static const auto r = json::Record<C>("ConversationSummary")
                            .required("id", &C::id)
                            .required("title", &C::title)
                            .required("mode", &C::mode)
                            .required("activity", &C::activity)
                            .required("createdAt", &C::createdAt)
                            .required("updatedAt", &C::updatedAt)
                            .required("agent", &C::agent)
                            .optional("model", &C::model)
                            .optional("attention", &C::attention)
                            .required("workspaceId", &C::workspaceId)
                            .optional("spaceId", &C::spaceId)
                            .defaulted("unread", &C::unread)
                            .defaulted("pinned", &C::pinned)
                            .defaulted("labels", &C::labels)
                            .defaulted("usage", &C::usage)
                            .optional("preview", &C::preview);
  return r;
}

// About `bytes` of listing text, in the shape the hub sends (with a few keys the record skips).
std::string make_conversations(std::size_t bytes) {
  std::string out = "[";
  for (int i = 0; out.size() < bytes; ++i) {
    if (i) out += ",";
    std::string n = std::to_string(i);
    out += R"({"id":"conv-)" + n + R"(-7f3a9c","title":"Fix the flaky \"login\" test in module )" + n +
           R"(","mode":")" + (i % 3 ? "terminal" : "chat") + R"(","activity":")" +
           (i % 5 == 0 ? "working" : i % 7 == 0 ? "blocked" : "idle") + R"(","createdAt":17000000)" + n +
           R"(,"updatedAt":17000001)" + n + R"(,"agent":"claude","model":)" +
           (i % 4 ? R"("opus-4")" : "null") + R"(,"attention":)" + (i % 9 == 0 ? R"("question")" : "null") +
           R"(,"workspaceId":"ws-)" + std::to_string(i % 17) + R"(","spaceId":"space-)" + std::to_string(i % 101) +
           R"(","unread":)" + std::to_string(i % 13) + R"(,"pinned":)" + (i % 11 ? "false" : "true") +
           R"(,"labels":["bug","ui","p)" + std::to_string(i % 4) + R"("],"usage":{"input":)" +
           std::to_string(1000 + i * 37) + R"(,"output":)" + std::to_string(200 + i * 11) + R"(,"cost":0.)" +
           std::to_string(1000 + i % 9000) + R"(},"preview":"The test fails about one run in ten because the session cookie is read before it is written; the fix waits for the write.","hubOnly":{"seq":)" +
           n + R"(,"flags":[1,2,3]}})";
  }
  out += "]";
  return out;
}

// --- tabs: panes and a layout tree ---

enum class LabelSource { Name, Agent, Number };
enum class TabNaming { Agent, Number, Both };
enum class Direction { Right, Down };
enum class WaitingKind { Queued, Background, Other };

struct FileRef {
  std::string path;
  std::string name;
};

struct Waiting {
  WaitingKind kind = WaitingKind::Other;
  std::string command;
  std::optional<std::uint32_t> position;
  std::int64_t since = 0;
};

struct Pane {
  std::string id;
  std::uint32_t number = 0;
  std::optional<std::string> name;
  std::string label;
  std::optional<std::string> conversationId;
  std::optional<Mode> mode;
  std::optional<Activity> activity;
  std::optional<std::string> tool;
  std::optional<std::string> title;
  std::optional<FileRef> file;
  std::optional<Waiting> waiting;
};

struct Layout;
struct Leaf {
  std::string paneId;
};
struct Split {
  std::string id;
  Direction direction = Direction::Right;
  float ratio = 0.5f;
  std::unique_ptr<Layout> first;
  std::unique_ptr<Layout> second;
};
struct Layout : std::variant<Leaf, Split> {
  using variant::variant;
};

struct Creator {
  std::optional<std::string> conversationId;
  std::optional<std::string> tabId;
  std::optional<std::string> paneId;
  std::optional<std::string> spaceId;
};

struct Tab {
  std::string id;
  std::string spaceId;
  std::uint32_t number = 0;
  std::optional<std::string> name;
  std::string label;
  LabelSource labelSource = LabelSource::Number;
  TabNaming naming = TabNaming::Agent;
  std::vector<Pane> panes;
  Layout layout;
  std::optional<Activity> activity;
  std::optional<std::string> parentTabId;
  bool preview = false;
  std::optional<Creator> createdBy;
};

JSON_TYPE(LabelSource) {
  static const json::Enum<LabelSource> e(
      "LabelSource", {{"name", LabelSource::Name}, {"agent", LabelSource::Agent}, {"number", LabelSource::Number}});
  return e;
}
JSON_TYPE(TabNaming) {
  static const json::Enum<TabNaming> e(
      "TabNaming", {{"agent", TabNaming::Agent}, {"number", TabNaming::Number}, {"both", TabNaming::Both}});
  return e;
}
JSON_TYPE(Direction) {
  static const json::Enum<Direction> e("SplitDirection", {{"right", Direction::Right}, {"down", Direction::Down}});
  return e;
}
JSON_TYPE(WaitingKind) {
  static const auto e = json::Enum<WaitingKind>("WaitingKind", {{"queued", WaitingKind::Queued},
                                                                {"background", WaitingKind::Background},
                                                                {"other", WaitingKind::Other}})
                            .other(WaitingKind::Other);
  return e;
}
JSON_TYPE(FileRef) {
  static const auto r =
      json::Record<FileRef>("PaneFileRef").required("path", &FileRef::path).required("name", &FileRef::name);
  return r;
}
JSON_TYPE(Waiting) {
  static const auto r = json::Record<Waiting>("AgentWaiting")
                            .required("kind", &Waiting::kind)
                            .required("command", &Waiting::command)
                            .optional_default("position", &Waiting::position)
                            .required("since", &Waiting::since);
  return r;
}
JSON_TYPE(Pane) {
  static const auto r = json::Record<Pane>("PaneSummary")
                            .required("id", &Pane::id)
                            .required("number", &Pane::number)
                            .optional("name", &Pane::name)
                            .required("label", &Pane::label)
                            .optional("conversationId", &Pane::conversationId)
                            .optional_default("mode", &Pane::mode)
                            .optional("activity", &Pane::activity)
                            .optional_default("tool", &Pane::tool)
                            .optional("title", &Pane::title)
                            .optional_default("file", &Pane::file)
                            .optional_default("waiting", &Pane::waiting);
  return r;
}
JSON_TYPE(Leaf) {
  static const auto r = json::Record<Leaf>::variant("PaneLayout::Pane").required("paneId", &Leaf::paneId);
  return r;
}
JSON_TYPE(Split) {
  static const auto r = json::Record<Split>::variant("PaneLayout::Split")
                            .required("id", &Split::id)
                            .required("direction", &Split::direction)
                            .required("ratio", &Split::ratio)
                            .required("first", &Split::first)
                            .required("second", &Split::second);
  return r;
}
JSON_TYPE(Layout) {
  static const auto u = json::Union<Layout>("PaneLayout", "kind").variant<Leaf>("pane").variant<Split>("split");
  return u;
}
JSON_TYPE(Creator) {
  static const auto r = json::Record<Creator>("Creator")
                            .optional_default("conversationId", &Creator::conversationId)
                            .optional_default("tabId", &Creator::tabId)
                            .optional_default("paneId", &Creator::paneId)
                            .optional_default("spaceId", &Creator::spaceId);
  return r;
}
JSON_TYPE(Tab) {
  static const auto r = json::Record<Tab>("TabSummary")
                            .required("id", &Tab::id)
                            .required("spaceId", &Tab::spaceId)
                            .required("number", &Tab::number)
                            .optional("name", &Tab::name)
                            .required("label", &Tab::label)
                            .defaulted("labelSource", &Tab::labelSource, LabelSource::Number)
                            .defaulted("naming", &Tab::naming, TabNaming::Agent)
                            .required("panes", &Tab::panes)
                            .required("layout", &Tab::layout)
                            .optional("activity", &Tab::activity)
                            .optional_default("parentTabId", &Tab::parentTabId)
                            .defaulted("preview", &Tab::preview, false)
                            .optional_default("createdBy", &Tab::createdBy);
  return r;
}

// The layout of panes [from, to): halves split in turn, right then down.
std::string layout_text(const std::string& tab, int from, int to, int depth) {
  if (to - from == 1) return R"({"kind":"pane","paneId":"p-)" + tab + "-" + std::to_string(from) + R"("})";
  int mid = (from + to) / 2;
  return R"({"kind":"split","id":"split-)" + tab + "-" + std::to_string(from) + R"(","direction":")" +
         (depth % 2 ? "down" : "right") + R"(","ratio":0.)" + std::to_string(35 + (from * 7 + to) % 30) +
         R"(,"first":)" + layout_text(tab, from, mid, depth + 1) + R"(,"second":)" +
         layout_text(tab, mid, to, depth + 1) + "}";
}

// About `bytes` of tab list text as the hub writes it: one to six panes a tab, agents, shells and
// files among them.
std::string make_tabs(std::size_t bytes) {
  std::string out = "[";
  for (int i = 0; out.size() < bytes; ++i) {
    if (i) out += ",";
    std::string t = std::to_string(i);
    int panes = 1 + i % 6;
    out += R"({"id":"t-)" + t + R"(","spaceId":"s-)" + std::to_string(i % 23) + R"(","number":)" +
           std::to_string(1 + i % 40) + R"(,"name":)" + (i % 5 ? "null" : R"("Release )" + t + R"(")") +
           R"(,"label":"Partial refunds )" + t + R"(","labelSource":")" + (i % 5 ? "agent" : "name") +
           R"(","naming":"agent","panes":[)";
    for (int p = 0; p < panes; ++p) {
      if (p) out += ",";
      std::string id = "p-" + t + "-" + std::to_string(p);
      out += R"({"id":")" + id + R"(","number":)" + std::to_string(p + 1) + R"(,"name":null,)";
      if (p % 3 == 2) {
        out += R"("label":"ledger.ts","conversationId":null,"mode":null,"activity":null,"tool":null,)"
               R"("title":"ledger.ts","file":{"path":"/home/demo/src/api/src/ledger.ts","name":"ledger.ts"},)"
               R"("waiting":null})";
      } else {
        out += R"("label":"Partial refunds","conversationId":"c-)" + t + "-" + std::to_string(p) +
               R"(","mode":")" + (p % 2 ? "terminal" : "chat") + R"(","activity":")" +
               (i % 4 ? "working" : "blocked") + R"(","tool":"claude","title":"Partial refunds for invoices",)"
               R"("file":null,"waiting":)" +
               (i % 7 ? "null" : R"({"kind":"queued","command":"cargo build","position":2,"since":1700000000000})") +
               "}";
      }
    }
    out += R"(],"layout":)" + layout_text(t, 0, panes, 0) + R"(,"activity":")" + (i % 4 ? "working" : "blocked") +
           R"(","parentTabId":null,"preview":false,"createdBy":)" +
           (i % 3 ? "null" : R"({"conversationId":"c-)" + t + R"(-0","tabId":null,"paneId":null,"spaceId":null})") +
           "}";
  }
  out += "]";
  return out;
}

// --- runs ---

struct Listing {
  const char* name;
  std::string (*make)(std::size_t bytes);
  std::size_t bytes;
};
constexpr Listing kListings[] = {
    {"conversations", make_conversations, 5u << 20},
    {"tabs-5mb", make_tabs, 5u << 20},
    {"tabs-20mb", make_tabs, 20u << 20},
};
constexpr std::size_t kListingCount = sizeof(kListings) / sizeof(kListings[0]);

// Where `--from=DIR` has the listings read from the files `--write=DIR` made; else none.
const char* g_from = nullptr;

const std::string& listing(std::size_t i) {
  static std::string texts[kListingCount];
  if (texts[i].empty() && g_from) {
    // As the peer reads them (one block of the file's size), so that a cold read follows the same
    // work in both processes: growing the text by doubling would free large blocks first, which
    // moves the allocator's threshold for mapping blocks of their own and so changes its behaviour.
    std::string path = std::string(g_from) + "/" + kListings[i].name + ".json";
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      if (std::fseek(f, 0, SEEK_END) == 0) {
        long size = std::ftell(f);
        std::rewind(f);
        if (size > 0) {
          texts[i].resize(static_cast<std::size_t>(size));
          texts[i].resize(std::fread(texts[i].data(), 1, texts[i].size(), f));
        }
      }
      std::fclose(f);
    }
  }
  if (texts[i].empty()) texts[i] = kListings[i].make(kListings[i].bytes);
  return texts[i];
}

// One read of listing `i`; false when the records fail to read.
[[gnu::noinline]] bool counted_read_records(std::size_t i, const std::string& text) {
  if (i == 0) {
    auto r = json::from_text<std::vector<ConversationSummary>>(text);
    benchmark::DoNotOptimize(r);
    return r.ok();
  }
  auto r = json::from_text<std::vector<Tab>>(text);
  benchmark::DoNotOptimize(r);
  return r.ok();
}
[[gnu::noinline]] bool counted_read_value(const std::string& text) {
  auto r = json::parse(text);
  benchmark::DoNotOptimize(r);
  return r.ok();
}
[[gnu::noinline]] bool counted_read_nlohmann(const std::string& text) {
  auto j = nlohmann::json::parse(text);
  benchmark::DoNotOptimize(j);
  return !j.is_discarded();
}

void BM_Records(benchmark::State& state) {
  auto i = static_cast<std::size_t>(state.range(0));
  const std::string& text = listing(i);
  for (auto _ : state)
    if (!counted_read_records(i, text)) state.SkipWithError("the records failed to read");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kListings[i].name);
}

void BM_Value(benchmark::State& state) {
  auto i = static_cast<std::size_t>(state.range(0));
  const std::string& text = listing(i);
  for (auto _ : state) counted_read_value(text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kListings[i].name);
}

void BM_Nlohmann(benchmark::State& state) {
  auto i = static_cast<std::size_t>(state.range(0));
  const std::string& text = listing(i);
  for (auto _ : state) counted_read_nlohmann(text);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(kListings[i].name);
}

void BM_ConversationsToText(benchmark::State& state) {
  auto records = json::from_text<std::vector<ConversationSummary>>(listing(0));
  for (auto _ : state) {
    std::string s = json::to_text(*records);
    benchmark::DoNotOptimize(s);
  }
}

void listings(benchmark::internal::Benchmark* b) {
  for (std::size_t i = 0; i < kListingCount; ++i) b->Arg(static_cast<std::int64_t>(i));
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Records)->Apply(listings);
BENCHMARK(BM_Value)->Apply(listings);
BENCHMARK(BM_Nlohmann)->Apply(listings);
BENCHMARK(BM_ConversationsToText)->Unit(benchmark::kMillisecond);

// Prints as the console does and keeps each run's time per iteration (the median when repeated),
// for the table of ratios.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      std::string name = r.run_name.function_name + "/" + r.run_name.args;
      // With repetitions the median replaces the single runs.
      if (!aggregate && medians_.count(name)) continue;
      if (aggregate) medians_.insert(name);
      ms_[name] = r.GetAdjustedRealTime();
    }
  }
  void table() const {
    std::printf("\n%-14s %9s %12s %9s %14s\n", "listing", "records", "json::parse", "nlohmann", "nlohmann/records");
    for (std::size_t i = 0; i < kListingCount; ++i) {
      std::string arg = std::to_string(i);
      auto at = [&](const char* f) {
        auto it = ms_.find(std::string(f) + "/" + arg);
        return it == ms_.end() ? 0.0 : it->second;
      };
      double rec = at("BM_Records"), val = at("BM_Value"), nl = at("BM_Nlohmann");
      if (rec <= 0 || nl <= 0) continue;
      std::printf("%-14s %6.1f ms %9.1f ms %6.1f ms %13.2fx\n", kListings[i].name, rec, val, nl, nl / rec);
    }
  }

 private:
  std::map<std::string, double> ms_;
  std::set<std::string> medians_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The time this thread has run on a processor, in ms: what a read costs whatever else the
// machine runs.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// `--count=LISTING/READER`: one read, for instruction counts under callgrind; with `--reads=K`,
// K reads and the medians of their times.
int g_reads = 1;
int count_one(const char* what) {
  std::string w = what;
  auto slash = w.find('/');
  std::string name = w.substr(0, slash), reader = slash == std::string::npos ? "" : w.substr(slash + 1);
  for (std::size_t i = 0; i < kListingCount; ++i) {
    if (name != kListings[i].name) continue;
    const std::string& text = listing(i);
    std::vector<double> ms, cpu;
    bool ok = true;
    for (int k = 0; k < g_reads && ok; ++k) {
      double c = cpu_ms();
      auto t = std::chrono::steady_clock::now();
      ok = reader == "records"    ? counted_read_records(i, text)
           : reader == "value"    ? counted_read_value(text)
           : reader == "nlohmann" ? counted_read_nlohmann(text)
                                  : (std::fprintf(stderr, "reader: records, value or nlohmann\n"), false);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count());
      cpu.push_back(cpu_ms() - c);
    }
    // One read: the process's first, which also takes its memory from the system. By the clock
    // and on the processor.
    if (ok) std::printf("%s %.3f %.3f\n", kListings[i].name, median(ms), median(cpu));
    return ok ? 0 : 1;
  }
  std::fprintf(stderr, "listing: conversations, tabs-5mb or tabs-20mb\n");
  return 2;
}

// `--write=DIR`: the listings as files DIR/NAME.json, for the serde_json peer.
int write_listings(const char* dir) {
  for (std::size_t i = 0; i < kListingCount; ++i) {
    std::string path = std::string(dir) + "/" + kListings[i].name + ".json";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const std::string& text = listing(i);
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      return 1;
    }
  }
  return 0;
}

struct Times {
  double ms = -1;   // by the clock
  double cpu = -1;  // on the processor
};

// A read's or a command's "NAME MS CPU_MS".
Times run_for_times(const std::string& cmd) {
  std::FILE* out = popen(cmd.c_str(), "r");
  if (!out) return {};
  char name[64];
  Times t;
  if (std::fscanf(out, "%63s %lf %lf", name, &t.ms, &t.cpu) != 3) t = {};
  if (pclose(out) != 0) t = {};
  return t;
}

// `--beside=PEER`: the records read here and by the serde_json peer in turns, `rounds` rounds so
// that both see the same load. A round reads each listing five times in a new process of each
// (warm: their medians), then once in a new process of each (cold: the first read, which also
// takes its memory from the system). Both read the listing from the same file into one block, so
// the allocator starts from the same state in both: the warm reads here once ran in this process,
// after it had made the listings and run other reads, whose large freed blocks had raised glibc's
// thresholds and left the heap untrimmed. Each figure is a median of the rounds, by
// the clock and on the processor; "x" is how many times faster the records read.
int beside(const char* peer, int rounds) {
  char self[4096];
  ssize_t self_len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (self_len <= 0) {
    std::perror("/proc/self/exe");
    return 1;
  }
  self[self_len] = 0;
  char dir[] = "/tmp/json_bench_XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return 1;
  }
  if (int rc = write_listings(dir)) return rc;
  constexpr int kReads = 5;
  // [listing][warm ours, warm theirs, cold ours, cold theirs]
  std::vector<Times> runs[kListingCount][4];
  bool ok = true;
  for (int r = 0; r < rounds && ok; ++r) {
    for (std::size_t i = 0; i < kListingCount && ok; ++i) {
      const std::string ours = std::string(self) + " --from=" + dir + " --count=" + kListings[i].name + "/records";
      runs[i][0].push_back(run_for_times(ours + " --reads=" + std::to_string(kReads)));
      const std::string peer_cmd = std::string(peer) + " " + dir + " ";
      runs[i][1].push_back(run_for_times(peer_cmd + std::to_string(kReads) + " " + kListings[i].name));
      runs[i][2].push_back(run_for_times(ours));
      runs[i][3].push_back(run_for_times(peer_cmd + "1 " + kListings[i].name));
      for (int k = 1; k < 4; ++k)
        if (runs[i][k].back().ms < 0) ok = false;
    }
  }
  for (std::size_t i = 0; i < kListingCount; ++i) std::remove((std::string(dir) + "/" + kListings[i].name + ".json").c_str());
  rmdir(dir);
  if (!ok) {
    std::fprintf(stderr, "a read failed (here or in %s)\n", peer);
    return 1;
  }
  std::printf("ms, medians of %d rounds: records | serde_json | x%s\n", rounds,
              "  (x: how many times faster the records read)");
  std::printf("%-14s %-24s %-24s %-24s %-24s\n", "listing", "warm, clock", "warm, processor", "cold, clock",
              "cold, processor");
  for (std::size_t i = 0; i < kListingCount; ++i) {
    std::printf("%-14s", kListings[i].name);
    for (int warm = 0; warm < 4; warm += 2)
      for (bool on_cpu : {false, true}) {
        auto pick = [&](int k) {
          std::vector<double> v;
          for (const Times& t : runs[i][k]) v.push_back(on_cpu ? t.cpu : t.ms);
          return median(v);
        };
        double a = pick(warm), b = pick(warm + 1);
        std::printf(" %6.1f %6.1f %5.2fx    ", a, b, b / a);
      }
    std::printf("\n");
  }
  return 0;
}

}  // namespace bench

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--from=", 7) == 0) bench::g_from = argv[i] + 7;
    if (std::strncmp(argv[i], "--reads=", 8) == 0) bench::g_reads = std::max(1, std::atoi(argv[i] + 8));
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--count=", 8) == 0) return bench::count_one(argv[i] + 8);
    if (std::strncmp(argv[i], "--write=", 8) == 0) return bench::write_listings(argv[i] + 8);
    if (std::strncmp(argv[i], "--beside=", 9) == 0) {
      int rounds = 9;
      for (int j = 1; j < argc; ++j)
        if (std::strncmp(argv[j], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[j] + 9));
      return bench::beside(argv[i] + 9, rounds);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.table();
  benchmark::Shutdown();
  return 0;
}
