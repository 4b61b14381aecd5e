#pragma once
// Helpers of the record tests: reading from text and from the parsed value, tables of cases, and
// error texts compared without the " at line L column C" that text reading adds.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "result.h"

namespace records_test {

// A message without the " at line L column C" that text reading appends; other messages unchanged.
inline std::string without_position(std::string message) {
  std::size_t at = message.rfind(" at line ");
  if (at != std::string::npos && message.find(" column ", at) != std::string::npos) message.erase(at);
  return message;
}

// Single quotes stand for double quotes; the records never need a literal single quote here.
inline std::string J(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\'') c = '"';
  }
  return out;
}

// The message of a failed read without its position; "ok" for a read that succeeded.
template <typename T>
std::string error_of(const corvex::Result<T>& r) {
  return r ? std::string("ok") : without_position(r.error().message);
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

template <typename T>
::testing::AssertionResult fails_with(const corvex::Result<T>& result, std::string_view expected) {
  if (result.ok()) return ::testing::AssertionFailure() << "read, expected failure: " << expected;
  std::string got = without_position(result.error().message);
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

// One input and what reading it gives: "" for a text that reads, else the error without position.
struct ErrorCase {
  const char* text;
  const char* error;
};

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

// One input and what reading it gives: "ok", or the error text without its position.
struct Case {
  std::string text;
  std::string expect;
};

// Reads every case with `read` and compares the outcome.
template <typename Read>
void expect_cases(const std::vector<Case>& cases, Read read) {
  for (const Case& c : cases) {
    auto r = read(std::string_view(c.text));
    EXPECT_EQ(error_of(r), c.expect) << "input: " << c.text;
  }
}

// Reads every case from text and from the parsed value: both roads must agree, error texts included
// (a value carries no position). Cases with a key given twice belong to the text road alone.
template <typename T>
void expect_both_roads(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    auto from_text = T::from_json(c.text);
    EXPECT_EQ(error_of(from_text), c.expect) << "text: " << c.text;
    json::Result<json::Value> parsed = json::parse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    auto from_value = T::from_value(*parsed);
    EXPECT_EQ(error_of(from_value), c.expect) << "value: " << c.text;
    if (from_text && from_value) {
      EXPECT_TRUE(*from_text == *from_value) << c.text;
    }
  }
}

}  // namespace records_test
