#pragma once
// Shared helpers of the record tests: reading a table of cases and comparing error texts.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "result.h"

namespace records_test {

// The message of a failed read without the " at line L column C" that text reading adds; "ok" for
// a read that succeeded.
template <typename T>
std::string error_of(const corvex::Result<T>& r) {
  if (r) return "ok";
  const std::string& m = r.error().message;
  size_t at = m.rfind(" at line ");
  if (at == std::string::npos || m.find(" column ", at) == std::string::npos) return m;
  return m.substr(0, at);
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
