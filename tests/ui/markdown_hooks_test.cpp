// The markdown renderer's code-block hook.
#include <gtest/gtest.h>

#include "gui/test_platform.h"
#include "views/ui/markdown_hooks.h"

namespace {

using markdown::BlockInput;
using markdown::code_block_hook;

// The mermaid match ignores case and a trailing blank, while "mermaid-js" and "mermaidx" stay code
// under their own names. "details" is matched with its case, so "Details" is plain code.
TEST(CodeBlockHook, KindsByInfoString) {
  struct Case {
    std::optional<std::string> info;
    const char* kind;
    std::optional<std::string> language;
    // The block fenced again, with the normalised name: "MERMAID" over "graph" copies as
    // "```mermaid\ngraph\n```". Details blocks have no copy text.
    std::optional<std::string> copy;
  } cases[] = {
      {"Mermaid ", "mermaid", std::nullopt, "```mermaid\ngraph\n```"},
      {"MERMAID", "mermaid", std::nullopt, "```mermaid\ngraph\n```"},
      {"mermaid-js", "code", "mermaid-js", "```mermaid-js\ngraph\n```"},
      {"mermaidx", "code", "mermaidx", "```mermaidx\ngraph\n```"},
      {"details", "details", std::nullopt, std::nullopt},
      {"Details", "code", "Details", "```Details\ngraph\n```"},
      {std::nullopt, "code", std::nullopt, "```\ngraph\n```"},
      {"  ", "code", std::nullopt, "```\ngraph\n```"},
  };
  for (const Case& c : cases) {
    auto b = code_block_hook(BlockInput{true, c.info, "graph"});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, c.kind) << c.info.value_or("(none)");
    EXPECT_EQ(b->language, c.language);
    EXPECT_EQ(b->copy, c.copy);
    EXPECT_EQ(b->content, "graph");
    // A toggle comes with the details kind alone; the other kinds must leave it unset.
    EXPECT_EQ(bool(b->toggle), std::string(c.kind) == "details");
  }
  EXPECT_FALSE(code_block_hook(BlockInput{false, std::nullopt, "a paragraph"}));
}

}  // namespace
