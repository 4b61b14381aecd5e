#pragma once
// Helpers for the record tests: read from text and from the parsed value, and compare errors
// without the " at line L column C" that text errors carry.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/json.h"

namespace records_test {

inline std::string without_position(std::string message) {
  auto at = message.rfind(" at line ");
  if (at != std::string::npos) message.erase(at);
  return message;
}

// "" when `text` reads as T, else the error without its position.
template <typename T>
std::string text_error(std::string_view text) {
  auto r = T::from_json(text);
  return r ? std::string() : without_position(r.error().message);
}

template <typename T>
std::string value_error(std::string_view text) {
  auto v = json::parse(text);
  if (!v) return "unparsable: " + v.error().message;
  auto r = T::from_value(*v);
  return r ? std::string() : r.error().message;
}

// Reads both ways and checks that the two records are equal; returns the text reading.
template <typename T>
T read_both(std::string_view text) {
  auto a = T::from_json(text);
  EXPECT_TRUE(a.ok()) << text << ": " << (a ? "" : a.error().message);
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  auto b = T::from_value(*v);
  EXPECT_TRUE(b.ok()) << text << ": " << (b ? "" : b.error().message);
  if (a && b) {
    EXPECT_EQ(*a, *b) << text;
  }
  return a ? *a : T{};
}

struct ErrorCase {
  const char* text;
  const char* error;  // "" for a text that reads
};

}  // namespace records_test
