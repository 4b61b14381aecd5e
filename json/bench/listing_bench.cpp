// Reading a large hub listing (about 5 MB of conversation summaries) into records, against a DOM
// parse of the same text by nlohmann-json in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "json/record.h"

namespace bench {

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
std::string make_listing(std::size_t bytes) {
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

const std::string& listing() {
  static const std::string text = make_listing(5 * 1024 * 1024);
  return text;
}

void BM_RecordsFromText(benchmark::State& state) {
  const std::string& text = listing();
  for (auto _ : state) {
    auto r = json::from_text<std::vector<ConversationSummary>>(text);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecordsFromText)->Unit(benchmark::kMillisecond);

void BM_ValueParse(benchmark::State& state) {
  const std::string& text = listing();
  for (auto _ : state) {
    auto r = json::parse(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ValueParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = listing();
  for (auto _ : state) {
    auto j = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(j);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_RecordsToText(benchmark::State& state) {
  auto records = json::from_text<std::vector<ConversationSummary>>(listing());
  for (auto _ : state) {
    std::string s = json::to_text(*records);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RecordsToText)->Unit(benchmark::kMillisecond);

}  // namespace bench
