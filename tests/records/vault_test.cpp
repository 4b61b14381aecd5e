/*
 * Checks how the vault tree and single vault documents are read, including the texts of their
 * failures. A tree entry is a tagged variant, either a file or a folder that holds further
 * entries, and may be written as an object or as an array that starts with its tag. Entries in the
 * outer list must name their tag, while nested entries and entries read from a parsed value may
 * also give it as a number. Nesting is bounded, and the bound is tested from both sides.
 */
#include "api/records/vault.h"

#include "json/json.h"
#include "../support/records.h"

using namespace records_test;
using api::VaultEntry;

namespace {

// Builds the expected file entry; the path comes first, as in the array form.
VaultEntry file(std::string path, std::string name) { return VaultEntry(VaultEntry::File{std::move(path), std::move(name)}); }

TEST(VaultTree, Forms) {
  auto empty = VaultEntry::list_from_json("[]");
  ASSERT_TRUE(reads(empty));
  EXPECT_TRUE(empty->empty());

  // The tag may stand first or last in an object. Children on a file are ignored as an unknown
  // key, so the second entry equals a plain file.
  auto tree = VaultEntry::list_from_json(J(
      "[{'path':'a.md','name':'a','kind':'file'},"
      "{'kind':'file','path':'b.md','name':'b','children':[]},"
      "['file','c.md','c'],"
      "{'kind':'folder','path':'f','name':'F','children':[['file','f/d.md','d'],{'name':'G','children':[],'kind':'folder','path':'f/g'}]}]"));
  ASSERT_TRUE(reads(tree));
  ASSERT_EQ(tree->size(), 4u);
  EXPECT_EQ((*tree)[0], file("a.md", "a"));
  EXPECT_EQ((*tree)[1], file("b.md", "b"));
  EXPECT_EQ((*tree)[2], file("c.md", "c"));
  ASSERT_TRUE((*tree)[3].is_folder());
  const auto& folder = std::get<VaultEntry::Folder>((*tree)[3]);
  ASSERT_EQ(folder.children.size(), 2u);
  EXPECT_EQ(folder.children[0], file("f/d.md", "d"));
  EXPECT_EQ(folder.children[1].name(), "G");

  // Children are held members, where a tag may also be the variant's position.
  auto by_position = VaultEntry::list_from_json(
      J("[{'kind':'folder','path':'f','name':'F','children':[{'kind':1,'path':'a','name':'b'},[0,'g','G',[]]]}]"));
  // Position 0 is the folder and 1 is the file, so changing the order of the variants changes what
  // numeric tags mean.
  ASSERT_TRUE(reads(by_position));
  const auto& held = std::get<VaultEntry::Folder>((*by_position)[0]).children;
  ASSERT_EQ(held.size(), 2u);
  EXPECT_EQ(held[0], file("a", "b"));
  EXPECT_TRUE(held[1].is_folder());
}

TEST(VaultTree, Failures) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Array lengths leave out the tag: ['folder','f','F'] counts as two of three because children is
  // missing. An empty array has no tag at all and therefore fails like an object without kind.
  // Numeric tags fail by type in the outer list, but inside children the number is accepted and
  // then checked against the range, so 2 gives an index error.
  const Case cases[] = {
      {"[{'kind':'folder','path':'f','name':'F'}]", "missing field `children`"},
      {"[['folder','f','F']]", "invalid length 2, expected struct variant VaultEntry::Folder with 3 elements"},
      {"[['file','f']]", "invalid length 1, expected struct variant VaultEntry::File with 2 elements"},
      {"[{'kind':'link','path':'f','name':'F'}]", "unknown variant `link`, expected `folder` or `file`"},
      {"[{'kind':'folder','path':'f','name':'F','children':[{'kind':'dir'}]}]",
       "unknown variant `dir`, expected `folder` or `file`"},
      {"[{'kind':1,'path':'f','name':'F'}]", "invalid type: integer `1`, expected variant identifier"},
      {"[{'path':'f'}]", "missing field `kind`"},
      {"[[]]", "missing field `kind`"},
      {"[{'kind':'file','kind':'file'}]", "duplicate field `kind`"},
      {"['file']", "invalid type: string \"file\", expected internally tagged enum VaultEntry"},
      {"[{'kind':'folder','path':'f','name':'F','children':null}]", "invalid type: null, expected a sequence"},
      {"[{'kind':'file','name':'F'}]", "missing field `path`"},
      {"[{'kind':'folder','path':'f','name':'F','children':[{'kind':2,'path':'a','name':'b'}]}]",
       "invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {"[[1,'a','b']]", "invalid type: integer `1`, expected variant identifier"},
  };
  for (const auto& c : cases) EXPECT_TRUE(fails_with(VaultEntry::list_from_json(J(c.text)), c.error)) << c.text;
}

// Nests depth folders, each inside the children of the one before. Every level opens two brackets,
// the object and its children array, and the list adds one more, so the JSON nesting is 2 * depth
// + 1.
std::string chain(int depth) {
  std::string text = "[";
  for (int i = 0; i < depth; ++i) text += J("{'kind':'folder','path':'p','name':'n','children':[");
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]";
}

TEST(VaultTree, DepthLimit) {
  // 63 folders nest 127 brackets deep and pass; 64 make 129 and are refused. The pair pins the
  // limit between those two depths.
  auto deep = VaultEntry::list_from_json(chain(63));
  ASSERT_TRUE(reads(deep));
  EXPECT_TRUE(fails_with(VaultEntry::list_from_json(chain(64)), "recursion limit exceeded"));
}

TEST(VaultTree, HeldEntry) {
  auto parse = [](std::string_view text) { return *json::parse(J(text)); };
  // Read from a value, even the outermost entry may use a numeric tag, which list_from_json
  // refuses at that level.
  auto file_at_one = VaultEntry::from_value(parse("{'name':'b','kind':1,'path':'a'}"));
  ASSERT_TRUE(reads(file_at_one));
  EXPECT_EQ(*file_at_one, file("a", "b"));
  auto folder = VaultEntry::from_value(parse("['folder','f','F',[[1,'f/a','a']]]"));
  ASSERT_TRUE(reads(folder));
  EXPECT_EQ(std::get<VaultEntry::Folder>(*folder).children.at(0), file("f/a", "a"));
  EXPECT_TRUE(fails_with(VaultEntry::from_value(parse("{'kind':2,'path':'a','name':'b'}")),
                         "invalid value: integer `2`, expected variant index 0 <= i < 2"));
  // The tag is left out of the count again: four elements, three of them fields, where a file has
  // two.
  EXPECT_TRUE(fails_with(VaultEntry::from_value(parse("['file','a','b','c']")),
                         "invalid length 3, expected 2 elements in sequence"));
}

TEST(VaultDocumentRead, Forms) {
  auto a = api::VaultDocument::from_json(J("{'path':'a.md','content':'# A'}"));
  // The array form gives path first and content second, and must equal the object form.
  auto b = api::VaultDocument::from_json(J("['a.md','# A']"));
  ASSERT_TRUE(reads(a));
  ASSERT_TRUE(reads(b));
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(fails_with(api::VaultDocument::from_json(J("{'path':'a.md'}")), "missing field `content`"));
}

}  // namespace
