#pragma once
// Reading what the user pastes to pair a host: a "corvex://pair?…" link, or a host address followed
// by its ten-character code. Pure functions; a refusal carries the sentence the prompt shows.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace corvex::remote {

struct PairRequest {
  std::string code;               // ten characters of the code alphabet, no hyphen
  std::vector<std::string> urls;  // normalised host addresses, in the order given
  std::optional<std::string> server;
  std::optional<std::string> name;
  std::optional<std::string> key;
  std::optional<std::string> relay;  // without trailing "/"
  bool operator==(const PairRequest&) const = default;
};

namespace pair {

inline constexpr std::string_view kCodeAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";

Result<PairRequest> parse_pairing_text(std::string_view text);
Result<std::string> normalize_host_url(std::string_view text);
Result<std::string> parse_code(std::string_view text);
std::string normalize_code_text(std::string_view text);

// True when the trimmed, ASCII-lower-cased text begins "corvex:".
bool is_link(std::string_view text);
// The text without Unicode white space at either end.
std::string_view trim_unicode(std::string_view text);

}  // namespace pair
}  // namespace corvex::remote
