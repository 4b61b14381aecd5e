#pragma once
// The one-line usage summary of an agent pane: which chips it shows (model, context and limit
// meters, effort, cost, account), which of them fit a width, and when the context buttons show.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/records/agent_context.h"

namespace agent_usage {

enum class ChipKind { Model, Context, FiveHour, Weekly, Effort, Cost, Account };

struct Chip {
  ChipKind kind = ChipKind::Model;
  bool meter = false;
  double percent = 0;  // 0..100, for meters
  std::string text;
  std::optional<std::string> label;  // "ctx", "5h", "7d"
  bool operator==(const Chip&) const = default;
};

// Clamped to 0..100 (NaN is 0), then rounded half away from zero.
long rounded_percent(double value);
// The model's name, else its id; none when both are empty.
std::optional<std::string> model_label(const api::AgentContext& c);
// "<$0.01" under a cent, else "$" and two decimals (negative counts as 0).
std::string cost_text(double cost);

// One chip per kind at most, in kind order.
std::vector<Chip> compact_chips(const api::AgentContext& c);
// The chips that fit `width` (all of them when it is not known), in kind order. The account chip is
// always kept; the first other chip that does not fit ends the fitting.
std::vector<Chip> fit_chips(const std::vector<Chip>& chips, float width);
float estimated_width(const Chip& chip);

// The "Compact" / "New with summary" buttons of a context at 75 % or more.
struct ContextButtons {
  bool compact = false;
  bool fresh = false;
  float reserved = 0;
  bool operator==(const ContextButtons&) const = default;
};
ContextButtons context_buttons(std::optional<double> context_percent, float width);

// What the context hint shows.
struct DetailRow {
  std::string label;  // "Context", "5-hour", "Weekly"
  std::optional<std::string> text;
  double percent = 0;
  bool operator==(const DetailRow&) const = default;
};
struct UsageDetails {
  std::vector<DetailRow> rows;
  std::optional<std::string> model;
  std::optional<std::string> effort;
  std::optional<std::string> cost;
  std::optional<std::string> seat;
  std::optional<std::string> account;
  std::optional<std::string> plan;
  std::string tool;
  bool operator==(const UsageDetails&) const = default;
};
// `resets` turns a window's reset time (seconds since the epoch) into its text; unset leaves the
// limit rows without one.
UsageDetails detail_rows(const api::AgentContext& c,
                         const std::function<std::optional<std::string>(double resets_at)>& resets = {});

// The rows of the launch hint: how the agent was launched, its tokens so far and its account.
struct LaunchRow {
  std::string label;
  std::string value;
  bool operator==(const LaunchRow&) const = default;
};
struct LaunchRows {
  std::vector<LaunchRow> optimizations;
  std::vector<LaunchRow> tokens;
  std::vector<LaunchRow> account;
  bool empty() const { return optimizations.empty() && tokens.empty() && account.empty(); }
  bool operator==(const LaunchRows&) const = default;
};
LaunchRows launch_rows(const api::AgentContext& c);

}  // namespace agent_usage
