#pragma once
// What the markdown renderer asks of the program: fenced code blocks as diagrams, collapsible
// blocks or hub-coloured code. (The block editor hands the renderer its own link handler; the
// download page of `corvex::OpenReleases` is the root view's, views/app/actions.h.)
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace markdown {

struct BlockInput {
  bool code_block = false;
  std::optional<std::string> info;  // after the opening fence; none for an indented block
  std::string literal;
};

struct DetailsToggle {
  bool open = false;
};

struct CustomBlock {
  std::string kind;                        // "mermaid", "details" or "code"
  std::optional<std::string> language;     // "code" only
  std::shared_ptr<DetailsToggle> toggle;   // "details" only
  std::string content;
  std::optional<std::string> copy;
};

// None: the renderer draws the block itself.
std::optional<CustomBlock> code_block_hook(const BlockInput& block);

}  // namespace markdown
