// Reading the two largest forge answers into records: the coloured diff of one file (about 20 MB)
// and the log of a long CI job (about 20 MB), each beside a parse of the same text into a Value.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "api/records/diff.h"
#include "api/records/job_log.h"
#include "json/json.h"

namespace {

// Generates one large JSON text for a diff and one for a job log, then times two readers on each:
// the record's own from_json and the general json::parse. Both readers of a pair take the same
// text, so their throughputs can be compared directly. The texts are built on first use and kept
// for the rest of the run. They are put together by hand from string pieces, so every piece has to
// be valid JSON already.
constexpr std::size_t kAnswerBytes = 20 * 1024 * 1024;

// Tokens of a typical highlighted source line, with an escape now and then.
void append_tokens(std::string& out, int i) {
  static const char* const colors[] = {"#d73a49", "#6f42c1", "#005cc5", "#24292e", "#032f62", "#6a737d"};
  const std::string n = std::to_string(i);
  const std::string pieces[] = {"    ", "let", " ", "value_" + n, " = ", "compute(\\\"key\\\", " + n + ")", ";",
                                i % 7 ? "" : " // keeps the\\told order"};
  out += "[";
  bool first = true;
  for (std::size_t p = 0; p < std::size(pieces); ++p) {
    // Skipped before the comma is written, so an empty piece leaves no stray comma behind.
    if (pieces[p].empty()) continue;
    if (!first) out += ",";
    first = false;
    out += R"({"text":")" + pieces[p] + R"(","color":")" + colors[(p + static_cast<std::size_t>(i)) % 6] + R"("})";
  }
  out += "]";
}

// A diff answer of about `bytes`, in the shape the hub sends.
std::string make_diff(std::size_t bytes) {
  std::string out = R"({"path":"src/engine/scheduler.rs","foreground":"#24292e","hunks":[)";
  int line = 1;
  // The size is checked only between hunks, so the text ends on a whole hunk and may run past
  // `bytes` by about one.
  for (int h = 0; out.size() < bytes; ++h) {
    if (h) out += ",";
    out += R"({"oldStart":)" + std::to_string(line) + R"(,"oldLines":40,"newStart":)" + std::to_string(line + 2) +
           R"(,"newLines":42,"section":"impl Scheduler {","lines":[)";
    for (int l = 0; l < 48; ++l, ++line) {
      if (l) out += ",";
      // The test for 6 comes first, so l = 18 is an addition although 9 divides it too. Of 48
      // lines, 8 are additions, 3 deletions (9, 27 and 45) and 37 context.
      int kind = l % 6 == 0 ? 1 : l % 9 == 0 ? 2 : 0;
      static const char* const kinds[] = {"context", "addition", "deletion"};
      // An addition has no old line and a deletion no new one, so that side is null; a context
      // line has both.
      out += R"({"kind":")" + std::string(kinds[kind]) + R"(","oldLine":)" + (kind == 1 ? "null" : std::to_string(line)) +
             R"(,"newLine":)" + (kind == 2 ? "null" : std::to_string(line + 2)) + R"(,"noNewline":false,"tokens":)";
      append_tokens(out, line);
      out += "}";
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

// A job log of about `bytes`: steps of plain lines, groups, and styled lines with both colour forms.
std::string make_log(std::size_t bytes) {
  // The job id is odd and above 2^53, so a double could not hold it exactly.
  std::string out = R"({"jobId":9184467440737095,"complete":true,"available":true,"steps":[)";
  for (int s = 0; out.size() < bytes; ++s) {
    if (s) out += ",";
    out += R"({"number":)" + std::to_string(s + 1) + R"(,"name":"Run cargo test --workspace","dropped":0,"lines":[)";
    for (int n = 1; n <= 2000; ++n) {
      if (n > 1) out += ",";
      const std::string num = std::to_string(n);
      if (n % 50 == 1) {
        out += R"({"n":)" + num + R"(,"kind":"group","text":"Compiling crate )" + num + R"(","depth":0,"group":49})";
      } else if (n % 5 == 0) {
        // The last raw string is delimited with ~ because its text contains a parenthesis followed
        // by a quote, which would end a plain one early.
        out += R"({"n":)" + num + R"(,"kind":")" + (n % 20 == 0 ? "error" : "plain") +
               R"(","text":"test engine::scheduler::tests::case_)" + num + R"( ... FAILED","depth":1,"spans":[)" +
               R"({"text":"test engine::scheduler::tests::case_)" + num + R"( ... "},)" +
               R"~({"text":"FAILED","fg":1,"bold":true},{"text":" (0.02s)","fg":"#8b949e","dim":true}]})~";
      } else {
        out += R"({"n":)" + num + R"(,"kind":"plain","text":"   Compiling serde_derive v1.0.)" + num +
               R"~( (/home/runner/.cargo/registry/src/index.crates.io-6f17d22bba15001f/serde_derive)","depth":1})~";
      }
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

const std::string& diff_text() {
  // A local static is built on the first call only. The benchmarks call this before their loops,
  // so building the text is not timed.
  static const std::string text = make_diff(kAnswerBytes);
  return text;
}

const std::string& log_text() {
  static const std::string text = make_log(kAnswerBytes);
  return text;
}

void BM_DiffLinesFromText(benchmark::State& state) {
  const std::string& text = diff_text();
  for (auto _ : state) {
    // The result is destroyed at the end of each pass, so freeing the records is part of the time.
    auto r = api::PullRequestDiffLines::from_json(text);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DiffLinesFromText)->Unit(benchmark::kMillisecond);

void BM_DiffValueParse(benchmark::State& state) {
  const std::string& text = diff_text();
  for (auto _ : state) {
    auto r = json::parse(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_DiffValueParse)->Unit(benchmark::kMillisecond);

void BM_JobLogFromText(benchmark::State& state) {
  const std::string& text = log_text();
  for (auto _ : state) {
    auto r = api::CheckJobLog::from_json(text);
    if (!r) state.SkipWithError(r.error().message.c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JobLogFromText)->Unit(benchmark::kMillisecond);

void BM_JobLogValueParse(benchmark::State& state) {
  const std::string& text = log_text();
  for (auto _ : state) {
    // The Value is freed inside the pass as well, which keeps this comparable with the record
    // reader.
    auto r = json::parse(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JobLogValueParse)->Unit(benchmark::kMillisecond);

}  // namespace
