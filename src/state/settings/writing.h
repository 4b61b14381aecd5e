#pragma once
// The writing assistant's rules and texts without drawing: the settings page's fields and key
// rows, what a change sends to the host, the labels of cost, privacy, provider and seat, the seat
// choices, the usage figures, and the request the block editor sends.
//
//   writing::seat_choices(status)     // {"", "Host default (Claude Code)"}, …
//
// The records keep the rules they share with other views (api::WritingStatus::seat_in_use,
// model_in_use, key_for; api::writing_choice_label, token_count_text, billing_label); the names here follow the
// page's words.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/writing_agent.h"
#include "api/records/writing_status.h"
#include "api/records/writing_stream.h"
#include "json/value.h"
#include "result.h"

namespace writing {

// ---- the page's fixed tables

// A text field of the page: the key it saves under and its input's width (px at 100 %).
struct Field {
  std::string_view key;
  float width;
};
inline constexpr std::string_view kCapField = "monthlyCapUsd";
inline constexpr std::array<Field, 6> kFields = {{{"agentModel", 224},
                                                  {"anthropicModel", 224},
                                                  {"openaiModel", 224},
                                                  {"ollamaModel", 224},
                                                  {"ollamaUrl", 224},
                                                  {kCapField, 96}}};
// The width of a field's input; 224 for a key that is not a field.
float field_width(std::string_view key);
// Whether the section of `provider` shows the field `key` (the cap belongs to both API providers).
bool field_shown(api::WritingProvider provider, std::string_view key);

// An API provider whose key the host keeps: where such a key is made, and the start of its form
// that its empty input shows.
struct KeyProvider {
  api::WritingProvider provider;
  std::string_view key;
  std::string_view key_page;
  std::string_view placeholder;
};
inline constexpr std::array<KeyProvider, 2> kKeyProviders = {{
    {api::WritingProvider::Anthropic, "anthropic", "console.anthropic.com", "sk-ant-…"},
    {api::WritingProvider::Openai, "openai", "platform.openai.com", "sk-…"},
}};
const KeyProvider* key_provider(std::string_view key);
const KeyProvider* key_provider(api::WritingProvider provider);

inline constexpr std::string_view kCapError = "Type an amount in US dollars, such as 5 or 2.50.";
inline constexpr std::string_view kOlderServer = "This host has no writing assistant (an older server).";
inline constexpr std::string_view kReplaceKey = "Replace the key…";

// The option label ("Anthropic API") and the description under "Provider".
std::string_view provider_option(api::WritingProvider provider);
std::string_view provider_description(api::WritingProvider provider);

// ---- labels

std::string privacy_note(api::WritingProvider provider, std::string_view name);
// What writes, as one line: the seat (and " · model") for the agent, else the provider's model.
inline std::string provider_label(const api::WritingStatus& status) { return status.model_in_use(); }
// The seat in force: the chosen one, else the host's default, else "claude".
inline std::string effective_seat(const api::WritingStatus& status) { return status.seat_in_use(); }
inline std::string seat_label(std::string_view seat) { return api::writing_choice_label(seat); }
// Whether the tool part of a seat ("claude:work") is exactly "claude".
bool is_claude_seat(std::string_view seat);

// One entry of the seat menu: the value stored as `agentSeat` (empty: the host's default).
struct SeatChoice {
  std::string value;
  std::string label;
  bool operator==(const SeatChoice&) const = default;
};
// The host default, then each tool with its seats, then the stored seat when none of them is it.
std::vector<SeatChoice> seat_choices(const api::WritingStatus& status);

// The stored key of "anthropic" or "openai": its `keys` entry; Anthropic falls back to the older
// single-key fields; none for OpenAI without an entry.
std::optional<api::WritingKey> key_state(const api::WritingStatus& status, api::WritingProvider provider);

inline std::string group_thousands(std::uint64_t n) { return api::token_count_text(n); }

// ---- what changes send

// The text a field's input holds when it shows the stored value: the text as stored, the cap in
// plain decimals with the fewest digits that read back the same ("5", "2.5", "0.25").
std::string saved_text(const api::WritingStatus& status, std::string_view field);
std::string decimal_text(double value);
// An amount in US dollars as typed (already trimmed): finite and not below zero.
std::optional<double> parse_cap(std::string_view text);
// The one-key PATCH body of a field save ({key: text}, the cap as a number), or the cap error.
corvex::Result<json::Value> field_patch(std::string_view key, std::string_view trimmed);
json::Value provider_patch(api::WritingProvider provider);
// The host's default (the empty value) is sent as null, so later host changes still apply.
json::Value seat_patch(std::string_view value);
// PUT /api/writing/key: {"provider", "key"}; no key removes the stored one.
json::Value key_body(std::string_view provider_key, const std::optional<std::string>& key);

// ---- usage

// spent / cap, at most 1; a cap of 0 (or less) is full.
double fill_fraction(double spent, double cap);
enum class SpendLevel : std::uint8_t { Normal, Warning, Over };
SpendLevel spend_level(double fraction);
// "US$ 5.00"; four decimals for an amount above 0 and below 0.01.
std::string amount_text(double usd);
std::string usage_title(double spent, double cap);
std::string usage_requests(std::uint32_t requests);
std::string usage_description(std::string_view month);
// How an entry of the recent list was paid for.
api::WritingBilling entry_billing(api::WritingProvider provider);
// A time in milliseconds as a whole number, saturated (not a number is 0).
std::int64_t whole_ms(double at);

}  // namespace writing
