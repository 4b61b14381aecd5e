#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.h"

namespace sample {

enum class Forge { Github, Gitlab };
JSON_TYPE(Forge);

struct Item {
  std::string id;
  std::uint32_t count = 0;
  std::optional<std::string> note;
  std::optional<Forge> forge;
  bool flag = true;
  std::vector<std::string> tags;
};
JSON_TYPE(Item);

JSON_TYPE(Forge) {
  static const json::Enum<Forge> e("Forge", {{"github", Forge::Github}, {"gitlab", Forge::Gitlab}});
  return e;
}

JSON_TYPE(Item) {
  static const auto r = json::Record<Item>("Item")
                            .required("id", &Item::id)
                            .required("count", &Item::count)
                            .optional("note", &Item::note)
                            .optional_default("forge", &Item::forge)
                            .defaulted("flag", &Item::flag)
                            .defaulted("tags", &Item::tags);
  return r;
}

}  // namespace sample

TEST(Record, ReadsObjectAndArrayForms) {
  auto a = json::from_text<sample::Item>(R"({"count":3,"id":"x","skip":{"a":[1,2]},"forge":"gitlab"})");
  ASSERT_TRUE(a) << a.error().message;
  EXPECT_EQ(a->id, "x");
  EXPECT_EQ(a->count, 3u);
  EXPECT_FALSE(a->note);
  EXPECT_EQ(a->forge, sample::Forge::Gitlab);
  EXPECT_TRUE(a->flag);

  auto b = json::from_text<sample::Item>(R"(["y", 4, null])");
  ASSERT_TRUE(b) << b.error().message;
  EXPECT_EQ(b->id, "y");

  auto c = json::from_text<sample::Item>(R"(["y", 4])");
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().message, "invalid length 2, expected struct Item with 6 elements at line 1 column 8");
}
