/*
 * Reads the status of the agent optimizations and the separate LaunchOptimizations record, and
 * derives two values from what was read. AgentOptimizationsStatus joins the memory, rtk and
 * caveman parts, each read by its own table. The records keep the received text and numbers;
 * state_kind and commands_rewritten interpret them on each call, so odd input is settled there and
 * not while reading.
 */
#include "api/records/optimization.h"

#include <cmath>

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(AgentMemoryStatus) {
  using M = AgentMemoryStatus;
  // The state is kept as the word received, so one that is not known here is still there for the
  // caller to show or compare.
  static const auto r = json::Record<M>("AgentMemoryStatus")
                            .required("state", &M::state)
                            .optional_default("binary", &M::binary)
                            .required("serverUrl", &M::server_url)
                            .defaulted("commands", &M::commands);
  return r;
}

JSON_TYPE(RtkStats) {
  using S = RtkStats;
  static const auto r = json::Record<S>("RtkStats")
                            .defaulted("commands", &S::commands)
                            .defaulted("tokensSaved", &S::tokens_saved)
                            .defaulted("savedPercent", &S::saved_percent);
  return r;
}

JSON_TYPE(RtkStatus) {
  using S = RtkStatus;
  // Missing "stats" stay none, which differs from an empty stats object: that one is present, with
  // each figure at its default.
  static const auto r = json::Record<S>("RtkStatus")
                            .optional_default("binary", &S::binary)
                            .defaulted("commands", &S::commands)
                            .optional_default("stats", &S::stats);
  return r;
}

JSON_TYPE(CavemanSource) {
  using S = CavemanSource;
  static const auto r = json::Record<S>("CavemanSource")
                            .defaulted("project", &S::project)
                            .defaulted("version", &S::version)
                            .defaulted("license", &S::license)
                            .defaulted("url", &S::url);
  return r;
}

JSON_TYPE(CavemanStatus) {
  using S = CavemanStatus;
  static const auto r = json::Record<S>("CavemanStatus")
                            .defaulted("source", &S::source)
                            .defaulted("levels", &S::levels);
  return r;
}

JSON_TYPE(AgentOptimizationsStatus) {
  using S = AgentOptimizationsStatus;
  // All three parts must be present. An empty object will do for rtk and caveman, whose own fields
  // have fallbacks, but memory must still bring "state" and "serverUrl".
  static const auto r = json::Record<S>("AgentOptimizationsStatus")
                            .required("memory", &S::memory)
                            .required("rtk", &S::rtk)
                            .required("caveman", &S::caveman);
  return r;
}

JSON_TYPE(LaunchOptimizations) {
  using L = LaunchOptimizations;
  // "memory" falls back to a plain default, while the other three stay none when missing, so a
  // caller can tell "not given" from a given value.
  static const auto r = json::Record<L>("LaunchOptimizations")
                            .defaulted("memory", &L::memory)
                            .optional_default("rtk", &L::rtk)
                            .optional_default("caveman", &L::caveman)
                            .optional_default("corvexFirst", &L::corvex_first);
  return r;
}

corvex::Result<AgentMemoryStatus> AgentMemoryStatus::from_json(std::string_view t) { return records::read_text<AgentMemoryStatus>(t); }
corvex::Result<AgentMemoryStatus> AgentMemoryStatus::from_value(const json::Value& v) { return records::read_value<AgentMemoryStatus>(v); }
corvex::Result<AgentOptimizationsStatus> AgentOptimizationsStatus::from_json(std::string_view t) {
  return records::read_text<AgentOptimizationsStatus>(t);
}
corvex::Result<LaunchOptimizations> LaunchOptimizations::from_json(std::string_view t) { return records::read_text<LaunchOptimizations>(t); }
// For answers that may be null: a success can hold none, so callers check the Result first and
// then the optional inside it.
corvex::Result<std::optional<LaunchOptimizations>> LaunchOptimizations::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<LaunchOptimizations>>(t);
}
corvex::Result<RtkStats> RtkStats::from_json(std::string_view t) { return records::read_text<RtkStats>(t); }
corvex::Result<std::optional<RtkStats>> RtkStats::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<RtkStats>>(t);
}
corvex::Result<RtkStatus> RtkStatus::from_json(std::string_view t) { return records::read_text<RtkStatus>(t); }
corvex::Result<CavemanSource> CavemanSource::from_json(std::string_view t) { return records::read_text<CavemanSource>(t); }
corvex::Result<CavemanStatus> CavemanStatus::from_json(std::string_view t) { return records::read_text<CavemanStatus>(t); }

MemoryState AgentMemoryStatus::state_kind() const {
  // The words are compared exactly, case included. Any other word, also an empty one, ends as
  // NotInstalled, so a new state needs its own test before the last return.
  if (state == "ready") return MemoryState::Ready;
  if (state == "not-running") return MemoryState::NotRunning;
  if (state == "other-service") return MemoryState::OtherService;
  return MemoryState::NotInstalled;
}

std::uint64_t RtkStats::commands_rewritten() const {
  // NaN fails the comparison and counts as nothing, like a negative figure.
  if (!(commands > 0.0)) return 0;
  // Halves go away from zero: 2.5 gives 3, while 0.4 gives 0 although it passed the test above.
  const double rounded = std::round(commands);
  // The bound is 2 to the power 64, which a double holds exactly; UINT64_MAX itself would be
  // rounded up to it. Converting a double this large to the integer type is undefined, so the test
  // must come before the cast. Infinity ends here too.
  if (rounded >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(rounded);
}

}  // namespace api
