/*
 * Maps the records of an agent's run to and from JSON and works out the few texts and numbers
 * shown from them. Each JSON_TYPE body builds one field table, which the from_json methods reach
 * through records::read_text by naming the type. The larger record nests the smaller ones, so
 * reading an AgentContext runs their tables too. Missing data mostly survives as an empty
 * optional, and the display helpers turn it into a fallback at the moment of use.
 */
#include "api/records/agent_context.h"

#include <algorithm>
#include <cmath>

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// Every field of these records may be left out, in the object form and where the array form ends.

namespace {

// A null "optimizations" is kept apart from a missing one.
bool read_optimizations(json::Input& in, std::optional<std::optional<LaunchOptimizations>>& out) {
  // option() tells null (End) from a value still to be read (Item). The key being absent is the
  // third state, and it is the outer optional left empty.
  switch (in.option()) {
    // emplace() without arguments fills the outer optional with an empty inner one. Assigning
    // std::nullopt would empty the outer one instead, and null would then look like a missing key.
    case json::Input::Step::End: out.emplace(); return true;
    case json::Input::Step::Fail: return false;
    case json::Input::Step::Item: break;
  }
  // Both levels must hold a value before the codec runs, since it reads in place through **out.
  out.emplace(LaunchOptimizations{});
  return json::Codec<LaunchOptimizations>::read(in, **out);
}

// Writes null for either empty level. The omit_if in the AgentContext table is what keeps a
// missing key from being written as null.
void write_optimizations(json::Writer& w, const std::optional<std::optional<LaunchOptimizations>>& v) {
  if (v && *v) json::Codec<LaunchOptimizations>::write(w, **v);
  else w.null();
}

}  // namespace

JSON_TYPE(Account) {
  // The table is a function-local static: built on the first call, then shared by later ones, so
  // it must hold nothing that belongs to a single read.
  static const auto r = json::Record<Account>("Account")
                            .optional_default("email", &Account::email)
                            .optional_default("name", &Account::name)
                            .optional_default("organization", &Account::organization);
  return r;
}

JSON_TYPE(ModelInfo) {
  static const auto r = json::Record<ModelInfo>("ModelInfo")
                            .optional_default("id", &ModelInfo::id)
                            .optional_default("name", &ModelInfo::name);
  return r;
}

JSON_TYPE(LaunchChoice) {
  static const auto r = json::Record<LaunchChoice>("LaunchChoice")
                            .optional_default("model", &LaunchChoice::model)
                            .optional_default("effort", &LaunchChoice::effort);
  return r;
}

JSON_TYPE(ContextUsage) {
  // The three numbers stay optional so that shown_percent can tell an unreported figure from a
  // real 0.
  static const auto r = json::Record<ContextUsage>("ContextUsage")
                            .optional_default("usedPercent", &ContextUsage::used_percent)
                            .optional_default("usedTokens", &ContextUsage::used_tokens)
                            .optional_default("windowSize", &ContextUsage::window_size);
  return r;
}

JSON_TYPE(LimitWindow) {
  // A missing usedPercent reads as 0, the same as an unused window. A missing resetsAt stays
  // empty, so no reset time is made up.
  static const auto r = json::Record<LimitWindow>("LimitWindow")
                            .defaulted("usedPercent", &LimitWindow::used_percent, 0.0)
                            .optional_default("resetsAt", &LimitWindow::resets_at);
  return r;
}

JSON_TYPE(Limits) {
  // Each window is optional by itself: an empty one means that no such limit was reported, which
  // differs from a window at 0 percent.
  static const auto r = json::Record<Limits>("Limits")
                            .optional_default("fiveHour", &Limits::five_hour)
                            .optional_default("weekly", &Limits::weekly);
  return r;
}

JSON_TYPE(AgentTokens) {
  // A count left out becomes 0, so the four can be added without checks. Whether any tokens were
  // reported at all shows in the optional AgentContext::tokens.
  static const auto r = json::Record<AgentTokens>("AgentTokens")
                            .defaulted("input", &AgentTokens::input, 0.0)
                            .defaulted("output", &AgentTokens::output, 0.0)
                            .defaulted("cacheRead", &AgentTokens::cache_read, 0.0)
                            .defaulted("cacheWrite", &AgentTokens::cache_write, 0.0);
  return r;
}

JSON_TYPE(AgentContext) {
  // The plain strings fall back to empty when left out, so an empty conversationId or seat is
  // possible after a successful read. Limits is defaulted too: without the key it is a Limits with
  // both windows empty, and callers test the windows, not the record. The array form tells fields
  // apart by position, so the order of these calls matters as much as the key names.
  static const auto r = json::Record<AgentContext>("AgentContext")
                            .defaulted("conversationId", &AgentContext::conversation_id)
                            .defaulted("tool", &AgentContext::tool)
                            .defaulted("seat", &AgentContext::seat)
                            .optional_default("agentLauncher", &AgentContext::agent_launcher)
                            .optional_default("plan", &AgentContext::plan)
                            .optional_default("account", &AgentContext::account)
                            .optional_default("model", &AgentContext::model)
                            .optional_default("effort", &AgentContext::effort)
                            .optional_default("context", &AgentContext::context)
                            .defaulted("limits", &AgentContext::limits)
                            .optional_default("costUsd", &AgentContext::cost_usd)
                            .optional_default("tokens", &AgentContext::tokens)
                            .optional_default("cwd", &AgentContext::cwd)
                            .optional_default("reportedAt", &AgentContext::reported_at)
                            .optional_default("historySeat", &AgentContext::history_seat)
                            .optional_default("pendingSeat", &AgentContext::pending_seat)
                            .optional_default("options", &AgentContext::options)
                            .custom("optimizations", &AgentContext::optimizations, json::Presence::OptionalDefault,
                                    &read_optimizations, &write_optimizations)
                            .omit_if([](const AgentContext& c) { return !c.optimizations.has_value(); });
  return r;
}

JSON_TYPE(AgentResumed) {
  // Unlike the records above, this one demands all its keys: an answer lacking an id fails to read
  // and does not yield empty strings.
  static const auto r = json::Record<AgentResumed>("AgentResumed")
                            .required("conversationId", &AgentResumed::conversation_id)
                            .required("tabId", &AgentResumed::tab_id)
                            .required("spaceId", &AgentResumed::space_id);
  return r;
}

// An empty string counts as missing here, so email "" with name "Ann" gives "Ann". The seat is
// returned unchecked, even when empty.
std::string Account::display_name(std::string_view seat) const {
  if (email && !email->empty()) return *email;
  if (name && !name->empty()) return *name;
  return std::string(seat);
}

// Only presence is tested, unlike in Account::display_name: a name that is present but empty is
// returned and the id is not tried.
std::string ModelInfo::display_name() const {
  if (name) return *name;
  if (id) return *id;
  return {};
}

std::optional<double> ContextUsage::shown_percent() const {
  std::optional<double> p = used_percent;
  // A reported percentage wins over the computed one. With 50000 tokens in a window of 200000 this
  // gives 25. The test for > 0 keeps out division by zero and also a NaN window, for which the
  // comparison is false.
  if (!p && used_tokens && window_size && *window_size > 0) p = *used_tokens / *window_size * 100.0;
  if (!p) return std::nullopt;
  // NaN must be caught before the clamp: its comparisons are all false, so std::clamp would hand
  // it back unchanged. Infinity needs no such care and becomes 100, as 130 does.
  if (std::isnan(*p)) return 0.0;
  return std::clamp(*p, 0.0, 100.0);
}

// The template argument alone picks the field table, so a new field needs a change in the table
// and the struct, not here. Failure comes back in the Result.
corvex::Result<Account> Account::from_json(std::string_view text) {
  return records::read_text<Account>(text);
}
corvex::Result<ModelInfo> ModelInfo::from_json(std::string_view text) {
  return records::read_text<ModelInfo>(text);
}
corvex::Result<LaunchChoice> LaunchChoice::from_json(std::string_view text) {
  return records::read_text<LaunchChoice>(text);
}
corvex::Result<ContextUsage> ContextUsage::from_json(std::string_view text) {
  return records::read_text<ContextUsage>(text);
}
corvex::Result<LimitWindow> LimitWindow::from_json(std::string_view text) {
  return records::read_text<LimitWindow>(text);
}
corvex::Result<Limits> Limits::from_json(std::string_view text) {
  return records::read_text<Limits>(text);
}
corvex::Result<AgentTokens> AgentTokens::from_json(std::string_view text) {
  return records::read_text<AgentTokens>(text);
}
corvex::Result<AgentContext> AgentContext::from_json(std::string_view text) {
  return records::read_text<AgentContext>(text);
}
// Takes a JSON value that is already parsed, so it goes through read_value in place of read_text.
corvex::Result<AgentResumed> AgentResumed::from_value(const json::Value& value) {
  return records::read_value<AgentResumed>(value);
}

}  // namespace api
