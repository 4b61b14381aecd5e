#pragma once
// Helpers shared by the record tests: failure texts without their text position, and JSON from
// single-quoted literals so that tables stay readable.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "result.h"

namespace records_test {

// Single quotes stand for double quotes; the records never need a literal single quote here.
inline std::string J(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\'') c = '"';
  }
  return out;
}

// A failure's message without the " at line L column C" that text readers append.
inline std::string strip_position(const std::string& message) {
  auto at = message.rfind(" at line ");
  if (at == std::string::npos) return message;
  return message.substr(0, at);
}

template <typename T>
::testing::AssertionResult fails_with(const corvex::Result<T>& result, std::string_view expected) {
  if (result.ok()) return ::testing::AssertionFailure() << "read, expected failure: " << expected;
  std::string got = strip_position(result.error().message);
  if (got != expected) {
    return ::testing::AssertionFailure() << "failure \"" << result.error().message << "\", expected \""
                                         << expected << "\"";
  }
  return ::testing::AssertionSuccess();
}

template <typename T>
::testing::AssertionResult reads(const corvex::Result<T>& result) {
  if (!result.ok()) return ::testing::AssertionFailure() << "failed: " << result.error().message;
  return ::testing::AssertionSuccess();
}

}  // namespace records_test
