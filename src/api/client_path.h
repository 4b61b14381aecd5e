#pragma once
// Path and body helpers shared by the endpoint files.

#include <optional>
#include <string>
#include <string_view>

#include "api/client.h"
#include "json/value.h"

namespace api::path {

inline std::string enc(std::string_view s) { return percent_encode(s); }

// The text, or JSON null when absent.
inline json::Value text_or_null(const std::optional<std::string>& s) {
  return s ? json::Value(*s) : json::Value(nullptr);
}

// A finite number, or JSON null.
json::Value finite_or_null(double d);

json::Value text_array(const std::vector<std::string>& items);

}  // namespace api::path
