#pragma once
// Helpers for records that read from text only, and for answers read from a parsed value only.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/json.h"
#include "support.h"

namespace records_test {

// The record that `text` reads as; a failed reading is a test failure.
template <typename T>
T read_text_ok(std::string_view text) {
  auto r = T::from_json(text);
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? "" : r.error().message);
  return r ? *r : T{};
}

template <typename T>
T read_value_ok(std::string_view text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  if (!v) return T{};
  auto r = T::from_value(*v);
  EXPECT_TRUE(r.ok()) << text << ": " << (r ? "" : r.error().message);
  return r ? *r : T{};
}

// Each case read from text; the error compared without its position.
template <typename T>
void expect_text_cases(std::initializer_list<ErrorCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(text_error<T>(c.text), c.error) << c.text;
}

// Each case read from text and from the parsed value, with the same outcome.
template <typename T>
void expect_both_cases(std::initializer_list<ErrorCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(text_error<T>(c.text), c.error) << c.text;
    EXPECT_EQ(value_error<T>(c.text), c.error) << c.text;
  }
}

}  // namespace records_test
