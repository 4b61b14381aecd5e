// Route patterns and route files: matching a request to the most specific route.
#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixture_hub {

using Params = std::vector<std::pair<std::string, std::string>>;

std::string percent_decode(std::string_view text);
std::string percent_encode(std::string_view text);
Params parse_query(std::string_view query);

// "/api/spaces/{id}/tabs" with optional query constraints {"workspace": "w1"} ("{name}" captures,
// "*" wants the key present with any value).
class Pattern {
 public:
  Pattern() = default;
  Pattern(std::string method, const std::string& path, Params query = {});
  // The captured parameters when `method`, `path` (still encoded) and `query` match.
  std::optional<Params> match(const std::string& method, const std::string& path,
                              const Params& query) const;
  // Larger is more specific: literal segments first, then query constraints.
  int specificity() const { return literals_ * 64 + query_literals_ * 4 + query_wild_; }
  const std::string& text() const { return text_; }

 private:
  std::string method_;
  std::vector<std::string> segments_;  // "{name}" or a literal
  Params query_;
  int literals_ = 0;
  int query_literals_ = 0;
  int query_wild_ = 0;
  std::string text_;
};

struct RouteSpec {
  Pattern pattern;
  nlohmann::json spec;  // the file's object: status, body, text, base64, stream, events, …
  int times = -1;       // overrides: how often it still applies; -1 always
  std::string source;
};

// Reads one route object (or array of them); an error text names what is wrong.
std::optional<std::string> read_routes(const nlohmann::json& value, const std::string& source,
                                       std::vector<RouteSpec>& out);
// Every *.json under `dir`, recursively, in path order.
std::optional<std::string> load_route_dir(const std::string& dir, std::vector<RouteSpec>& out);

// The best match among `routes`, with its parameters.
const RouteSpec* best_route(const std::vector<RouteSpec>& routes, const std::string& method,
                            const std::string& path, const Params& query, Params& params);

// Moves every time in `value` by `ms`: a whole number under "at" or a key ending in "At", read as
// milliseconds since 1970 (or seconds, when it has the size of seconds of this era).
void shift_times(nlohmann::json& value, std::int64_t ms);

// Replaces "{name}" inside every string of `value`.
nlohmann::json substitute(const nlohmann::json& value, const Params& params);
std::string substitute_text(std::string text, const Params& params);

}  // namespace fixture_hub
