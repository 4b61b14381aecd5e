#include "state/settings/writing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace writing {

using api::WritingBilling;
using api::WritingProvider;

float field_width(std::string_view key) {
  for (const Field& f : kFields)
    if (f.key == key) return f.width;
  return 224;
}

bool field_shown(api::WritingProvider provider, std::string_view key) {
  switch (provider) {
    case api::WritingProvider::Agent: return key == "agentModel";
    case api::WritingProvider::Anthropic: return key == "anthropicModel" || key == kCapField;
    case api::WritingProvider::Openai: return key == "openaiModel" || key == kCapField;
    case api::WritingProvider::Ollama: return key == "ollamaModel" || key == "ollamaUrl";
  }
  return false;
}

const KeyProvider* key_provider(std::string_view key) {
  for (const KeyProvider& k : kKeyProviders)
    if (k.key == key) return &k;
  return nullptr;
}

const KeyProvider* key_provider(WritingProvider provider) {
  for (const KeyProvider& k : kKeyProviders)
    if (k.provider == provider) return &k;
  return nullptr;
}

std::string_view provider_option(WritingProvider provider) {
  switch (provider) {
    case WritingProvider::Agent: return "Agent (subscription)";
    case WritingProvider::Anthropic: return "Anthropic API";
    case WritingProvider::Openai: return "OpenAI API";
    case WritingProvider::Ollama: return "Ollama (local)";
  }
  return {};
}

std::string_view provider_description(WritingProvider provider) {
  switch (provider) {
    case WritingProvider::Agent:
      return "Cloud: runs the agent CLI you already use on this host (Claude Code or Codex), signed in with your own "
             "subscription. The text you send leaves this machine for that CLI\xE2\x80\x99s provider (Anthropic or "
             "OpenAI). No API key, no per-request cost; it counts against your plan\xE2\x80\x99s usage limits.";
    case WritingProvider::Anthropic:
      return "Cloud: the text you send leaves this machine for Anthropic\xE2\x80\x99s API. Billed to your API key, "
             "capped per month.";
    case WritingProvider::Openai:
      return "Cloud: the text you send leaves this machine for OpenAI\xE2\x80\x99s API. Billed to your API key, capped "
             "per month.";
    case WritingProvider::Ollama:
      return "Local: nothing leaves this machine. The model is loaded when you ask and released 30 seconds later, so "
             "it does not hold the GPU.";
  }
  return {};
}

// ---- labels

std::string privacy_note(WritingProvider provider, std::string_view name) {
  std::string n(name);
  switch (provider) {
    case WritingProvider::Agent:
      return "Sent through your agent CLI (" + n + ") to its provider, on your own subscription.";
    case WritingProvider::Anthropic: return "Sent to Anthropic's API (" + n + "), billed to your key.";
    case WritingProvider::Openai: return "Sent to OpenAI's API (" + n + "), billed to your key.";
    case WritingProvider::Ollama: return "Runs on this machine with " + n + ": nothing leaves it.";
  }
  return {};
}

bool is_claude_seat(std::string_view seat) { return seat.substr(0, seat.find(':')) == "claude"; }

std::vector<SeatChoice> seat_choices(const api::WritingStatus& status) {
  std::vector<SeatChoice> out;
  const auto& agent = status.agent;
  out.push_back({"", "Host default (" + seat_label(agent ? agent->default_seat : "claude") + ")"});
  if (agent) {
    for (const api::WritingAgentTool& tool : agent->tools) {
      out.push_back({tool.tool, tool.label()});
      for (const std::string& seat : tool.seats) out.push_back({seat, seat_label(seat)});
    }
  }
  const auto& stored = status.settings.agent_seat;
  if (stored && !stored->empty() &&
      std::none_of(out.begin(), out.end(), [&](const SeatChoice& c) { return c.value == *stored; }))
    out.push_back({*stored, seat_label(*stored)});
  return out;
}

std::optional<api::WritingKey> key_state(const api::WritingStatus& status, WritingProvider provider) {
  if (provider != WritingProvider::Anthropic && provider != WritingProvider::Openai) return std::nullopt;
  if (status.keys) {
    auto it = status.keys->find(std::string(api::wire_name(provider)));
    if (it != status.keys->end()) return it->second;
  }
  if (provider == WritingProvider::Anthropic) return api::WritingKey{status.key_configured, status.key_hint};
  return std::nullopt;
}

// ---- what changes send

std::string decimal_text(double value) {
  if (value == 0) return "0";  // and no "-0"
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return std::to_string(value);
  return std::string(buf, end);
}

std::string saved_text(const api::WritingStatus& status, std::string_view field) {
  const api::WritingSettings& s = status.settings;
  if (field == "agentModel") return s.agent_model;
  if (field == "anthropicModel") return s.anthropic_model;
  if (field == "openaiModel") return s.openai_model;
  if (field == "ollamaModel") return s.ollama_model;
  if (field == "ollamaUrl") return s.ollama_url;
  return decimal_text(s.monthly_cap_usd);
}

std::optional<double> parse_cap(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

corvex::Result<json::Value> field_patch(std::string_view key, std::string_view trimmed) {
  if (key == kCapField) {
    std::optional<double> cap = parse_cap(trimmed);
    if (!cap) return corvex::Error(std::string(kCapError));
    return json::Value::object({{std::string(key), json::Value(*cap)}});
  }
  return json::Value::object({{std::string(key), json::Value(trimmed)}});
}

json::Value provider_patch(WritingProvider provider) {
  return json::Value::object({{"provider", json::Value(api::wire_name(provider))}});
}

json::Value seat_patch(std::string_view value) {
  return json::Value::object({{"agentSeat", value.empty() ? json::Value(nullptr) : json::Value(value)}});
}

json::Value key_body(std::string_view provider_key, const std::optional<std::string>& key) {
  return json::Value::object({{"provider", json::Value(provider_key)}, {"key", key ? json::Value(*key) : json::Value(nullptr)}});
}

// ---- usage

double fill_fraction(double spent, double cap) { return cap > 0 ? std::min(spent / cap, 1.0) : 1.0; }

SpendLevel spend_level(double fraction) {
  if (fraction >= 1.0) return SpendLevel::Over;
  if (fraction >= 0.8) return SpendLevel::Warning;
  return SpendLevel::Normal;
}

std::string amount_text(double usd) {
  char buf[64];
  std::snprintf(buf, sizeof buf, usd > 0 && usd < 0.01 ? "US$ %.4f" : "US$ %.2f", usd);
  return buf;
}

std::string usage_title(double spent, double cap) { return amount_text(spent) + " of " + amount_text(cap); }

std::string usage_requests(std::uint32_t requests) {
  return std::to_string(requests) + (requests == 1 ? " request" : " requests") + " this month, on every provider";
}

std::string usage_description(std::string_view month) {
  return "This month (" + std::string(month) +
         "): what each API request cost, against the cap. Agent requests use your subscription and local ones are free";
}

WritingBilling entry_billing(WritingProvider provider) {
  switch (provider) {
    case WritingProvider::Agent: return WritingBilling::Subscription;
    case WritingProvider::Ollama: return WritingBilling::Local;
    default: return WritingBilling::Api;
  }
}

std::int64_t whole_ms(double at) {
  if (std::isnan(at)) return 0;
  constexpr double top = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  if (at >= top) return std::numeric_limits<std::int64_t>::max();
  if (at <= -top) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(at);
}

}  // namespace writing
