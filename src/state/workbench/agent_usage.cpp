/*
 * Turns an agent's reported context, limits, cost and account into display text. compact_chips
 * builds a row of short chips in display order, and fit_chips thins that row to a width using
 * estimated_width. detail_rows and launch_rows produce the longer listings from the same record.
 * Absent values leave out their chip or row, with a dash for some settings that are unknown, and
 * percentages shown on chips pass through clamped first.
 */
#include "state/workbench/agent_usage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "state/lookups.h"


namespace agent_usage {

namespace {

// NaN is tested first because std::clamp would hand it back, and rounding it to an integer has no
// defined result.
double clamped(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 100.0); }

std::size_t chars(const std::string& s) {
  std::size_t n = 0;
  // Counts UTF-8 lead bytes, so an accented letter adds one character to the width estimate and
  // not two.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

Chip meter(ChipKind kind, double percent, const char* label) {
  Chip c;
  c.kind = kind;
  c.meter = true;
  c.percent = clamped(percent);
  c.text = std::to_string(rounded_percent(percent)) + "%";
  c.label = label;
  return c;
}

}  // namespace

// Halves round away from zero, so 49.5 shows as 50; values above 100 show as 100.
long rounded_percent(double value) { return std::lround(clamped(value)); }

// An empty name counts as missing and gives way to the id.
std::optional<std::string> model_label(const api::AgentContext& c) {
  if (!c.model) return std::nullopt;
  if (c.model->name && !c.model->name->empty()) return *c.model->name;
  if (c.model->id && !c.model->id->empty()) return *c.model->id;
  return std::nullopt;
}

std::string cost_text(double cost) {
  // A cost of 0.004 would otherwise print as $0.00 and look free. Zero, negative and NaN costs do
  // print as $0.00.
  if (cost > 0 && cost < 0.01) return "<$0.01";
  char buf[64];
  std::snprintf(buf, sizeof buf, "$%.2f", std::max(0.0, std::isnan(cost) ? 0.0 : cost));
  return buf;
}

std::vector<Chip> compact_chips(const api::AgentContext& c) {
  std::vector<Chip> out;
  const auto model = model_label(c);
  const bool effort = c.effort && !c.effort->empty();
  // The effort is folded into the model chip, as in "name (high)". It gets a chip of its own
  // further down when there is no model to carry it.
  if (model) out.push_back(Chip{ChipKind::Model, false, 0, effort ? *model + " (" + *c.effort + ")" : *model, std::nullopt});
  if (c.context) {
    if (auto p = c.context->shown_percent()) out.push_back(meter(ChipKind::Context, *p, "ctx"));
  }
  if (c.limits.five_hour) out.push_back(meter(ChipKind::FiveHour, c.limits.five_hour->used_percent, "5h"));
  if (c.limits.weekly) out.push_back(meter(ChipKind::Weekly, c.limits.weekly->used_percent, "7d"));
  if (effort && !model) out.push_back(Chip{ChipKind::Effort, false, 0, *c.effort, std::nullopt});
  if (c.cost_usd) out.push_back(Chip{ChipKind::Cost, false, 0, cost_text(*c.cost_usd), std::nullopt});
  if (!c.seat.empty()) {
    const std::string account = c.account ? c.account->display_name(c.seat) : c.seat;
    out.push_back(Chip{ChipKind::Account, false, 0, account, std::nullopt});
  }
  return out;
}

// A meter chip "42%" labelled "ctx" counts 3 + 3 + 1 = 7 characters, the 1 being the gap, which
// gives 22 + 44.8 + 12 = 78.8.
float estimated_width(const Chip& chip) {
  std::size_t n = chars(chip.text);
  if (chip.label) n += chars(*chip.label) + 1;
  return (chip.meter ? 22.0f : 0.0f) + static_cast<float>(n) * 6.4f + 12.0f + (chip.kind == ChipKind::Account ? 68.0f : 0.0f);
}

std::vector<Chip> fit_chips(const std::vector<Chip>& chips, float width) {
  // A width of zero or less sets no limit and keeps the whole row.
  if (width <= 0) return chips;
  float budget = width - 27;
  // This is the order of importance for keeping chips, which differs from the order they are shown
  // in.
  const ChipKind order[] = {ChipKind::Account, ChipKind::Context, ChipKind::FiveHour, ChipKind::Model,
                            ChipKind::Weekly,  ChipKind::Cost,    ChipKind::Effort};
  std::vector<bool> keep(chips.size(), false);
  for (ChipKind kind : order) {
    auto it = std::find_if(chips.begin(), chips.end(), [&](const Chip& c) { return c.kind == kind; });
    if (it == chips.end()) continue;
    const float w = estimated_width(*it);
    // The first chip that does not fit ends the search, so a less important one never takes its
    // place. The account chip is kept even when it is too wide; the budget can then go negative,
    // which shuts out the rest. At width 200 the budget is 173: a two-letter account takes 92.8, a
    // 78.8 context meter still fits, and 1.4 is left.
    if (kind != ChipKind::Account && w > budget) break;
    budget -= w;
    keep[static_cast<std::size_t>(it - chips.begin())] = true;
  }
  std::vector<Chip> out;
  // Walks the input again so that the kept chips stay in their display order.
  for (std::size_t i = 0; i < chips.size(); ++i)
    if (keep[i]) out.push_back(chips[i]);
  return out;
}

ContextButtons context_buttons(std::optional<double> context_percent, float width) {
  // Below 75 percent, or with no reading, there are no buttons at any width.
  if (!context_percent || *context_percent < 75) return {};
  if (width <= 0) return {true, true, 0};
  if (width < 320) return {};
  // Between 320 and 520 there is room for just the first: 80 percent at width 400 gives {true,
  // false, 64}.
  if (width < 520) return {true, false, 64};
  return {true, true, 172};
}

UsageDetails detail_rows(const api::AgentContext& c, const std::function<std::optional<std::string>(double)>& resets) {
  UsageDetails d;
  if (c.context) {
    const auto& u = *c.context;
    auto tokens = [&]() -> std::optional<std::string> {
      if (u.used_tokens && u.window_size) return format::compact_count(*u.used_tokens) + " / " + format::compact_count(*u.window_size) + " tokens";
      if (u.used_tokens) return format::compact_count(*u.used_tokens) + " tokens";
      return std::nullopt;
    };
    // A reported percentage wins over one worked out from tokens. Otherwise 50000 of 200000 tokens
    // gives 25, and a window of zero yields no row, which avoids the division.
    if (u.used_percent) {
      d.rows.push_back({"Context", tokens(), std::isnan(*u.used_percent) ? 0.0 : *u.used_percent});
    } else if (u.used_tokens && u.window_size && *u.window_size > 0) {
      d.rows.push_back({"Context", tokens(), *u.used_tokens / *u.window_size * 100.0});
    }
  }
  auto limit = [&](const char* label, const std::optional<api::LimitWindow>& w) {
    if (!w) return;
    std::optional<std::string> text;
    // An empty resets function is allowed and leaves the text unset; calling it would throw.
    if (w->resets_at && resets) text = resets(*w->resets_at);
    d.rows.push_back({label, text, clamped(w->used_percent)});
  };
  limit("5-hour", c.limits.five_hour);
  limit("Weekly", c.limits.weekly);
  d.model = model_label(c);
  if (c.effort && !c.effort->empty()) d.effort = c.effort;
  if (c.cost_usd) d.cost = cost_text(*c.cost_usd);
  if (!c.seat.empty()) d.seat = c.seat;
  if (c.account) {
    if (c.account->email) {
      if (!c.account->email->empty()) d.account = c.account->email;
    } else if (c.account->name && !c.account->name->empty()) {
      d.account = c.account->name;
    }
  }
  if (c.plan && !c.plan->empty()) d.plan = c.plan;
  d.tool = c.tool;
  return d;
}

LaunchRows launch_rows(const api::AgentContext& c) {
  LaunchRows r;
  // A hub that does not report optimizations gives no rows; one that cannot tell for this launch
  // (null) gives the rows with a dash.
  if (c.optimizations && !*c.optimizations) {
    for (const char* label : {"Memory", "RTK", "Caveman", "Prefer corvex"}) r.optimizations.push_back({label, "\u2014"});
  } else if (c.optimizations) {
    // The outer optional says the hub reported the field and the inner one that it holds values;
    // both are set here.
    const auto& o = **c.optimizations;
    r.optimizations.push_back({"Memory", o.memory ? "On" : "Off"});
    r.optimizations.push_back({"RTK", o.rtk ? "On \u00b7 " + *o.rtk : "Off"});
    r.optimizations.push_back({"Caveman", o.caveman == "caveman" ? "Caveman" : o.caveman == "ultracave" ? "Ultracave" : "Off"});
    r.optimizations.push_back({"Prefer corvex", !o.corvex_first ? "\u2014" : *o.corvex_first ? "On" : "Off"});
  }
  if (c.tokens) {
    r.tokens.push_back({"Input", format::compact_count(c.tokens->input)});
    r.tokens.push_back({"Output", format::compact_count(c.tokens->output)});
    r.tokens.push_back({"Cache read", format::compact_count(c.tokens->cache_read)});
  }
  const std::string account = c.account ? c.account->display_name(c.seat) : c.seat;
  // The raw seat is listed when it contains a colon and the account is displayed under another
  // name, so the same text is not shown twice.
  if (c.seat.find(':') != std::string::npos && account != c.seat) r.account.push_back({"Seat", c.seat});
  // The name gets its row only beside a non-empty email.
  if (c.account && c.account->email && !c.account->email->empty() && c.account->name && !c.account->name->empty())
    r.account.push_back({"Name", *c.account->name});
  if (c.account && c.account->organization && !c.account->organization->empty())
    r.account.push_back({"Organization", *c.account->organization});
  if (c.history_seat) r.account.push_back({"History on", *c.history_seat});
  return r;
}

}  // namespace agent_usage
