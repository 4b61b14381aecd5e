#pragma once
// Tables of a record's optional and defaulted keys: for each key, what the field reads as when
// the key is absent, when it holds a value, and when it holds a value of the wrong type. The other
// keys are those a default-made record writes, so each row varies its key alone.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../support/records.h"
#include "json/json.h"

namespace records_keys {

template <typename T>
struct KeyRow {
  std::string key;
  std::function<std::string(const T&)> field;  // the field as it is written
  std::string absent;                          // the field, written, when the key is not there
  std::string present;                         // a value for the key, as written: the field reads as it
  std::string wrong;                           // a value of another type
  std::string error;                           // its failure without the place; "" when it reads as written
};

// Failure texts of the wrong values the tables give: 5 where a string or an object belongs, "yes"
// where a boolean does, "7" where a number or a list does.
inline const std::string kNotString = "invalid type: integer `5`, expected a string";
inline const std::string kNotBool = "invalid type: string \"yes\", expected a boolean";
inline const std::string kNotList = "invalid type: string \"7\", expected a sequence";
inline const std::string kNotVariant = "expected value";  // an enumeration given a number
inline std::string not_number(const char* type) { return std::string("invalid type: string \"7\", expected ") + type; }
inline std::string not_record(const char* name) { return std::string("invalid type: integer `5`, expected struct ") + name; }

// The field `m` of a record, as written.
#define KEY_FIELD(m) [](const auto& r) { return json::to_text(r.m); }

template <typename T>
std::string read_field(const json::Value& object, const KeyRow<T>& row, std::string* error) {
  std::string text = json::to_text(object);
  json::Result<T> r = json::from_text<T>(text);
  if (!r) {
    *error = records_test::without_position(r.error().message);
    return {};
  }
  error->clear();
  return row.field(*r);
}

template <typename T>
void expect_keys(const std::vector<KeyRow<T>>& rows) {
  const json::Value base = json::to_value(T{});
  ASSERT_TRUE(base.is_object()) << json::to_text(base);
  for (const KeyRow<T>& row : rows) {
    SCOPED_TRACE("key \"" + row.key + "\"");
    std::string error;
    json::Value object = base;
    object.erase(row.key);
    EXPECT_EQ(read_field(object, row, &error), row.absent);
    EXPECT_EQ(error, "");

    json::Result<json::Value> present = json::parse(row.present);
    ASSERT_TRUE(present) << row.present;
    object.set(row.key, *present);
    EXPECT_EQ(read_field(object, row, &error), row.present);
    EXPECT_EQ(error, "");

    json::Result<json::Value> wrong = json::parse(row.wrong);
    ASSERT_TRUE(wrong) << row.wrong;
    object.set(row.key, *wrong);
    std::string got = read_field(object, row, &error);
    EXPECT_EQ(error, row.error);
    if (row.error.empty()) {
      EXPECT_EQ(got, row.wrong);
    }
  }
}

}  // namespace records_keys
