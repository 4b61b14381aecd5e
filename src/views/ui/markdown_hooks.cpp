/*
 * Sorts code blocks by their trimmed info string into diagram, collapsible block or plain code,
 * and leaves anything else to the renderer.
 */
#include "views/ui/markdown_hooks.h"

#include "base/unicode_text.h"

namespace markdown {

namespace {
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}
}  // namespace

std::optional<CustomBlock> code_block_hook(const BlockInput& block) {
  if (!block.code_block) return std::nullopt;
  std::optional<std::string> language;
  if (block.info) {
    std::string_view t = unicode_text::trim(*block.info);
    // Blank info counts as no language, so the copy text opens with a bare fence.
    if (!t.empty()) language = std::string(t);
  }
  if (language && ascii_iequals(*language, "mermaid"))
    return CustomBlock{"mermaid", std::nullopt, nullptr, block.literal, "```mermaid\n" + block.literal + "\n```"};
  // Compared exactly, unlike "mermaid": "Mermaid" still makes a diagram, but "Details" becomes a
  // code block with that language.
  if (language && *language == "details")
    return CustomBlock{"details", std::nullopt, std::make_shared<DetailsToggle>(), block.literal, std::nullopt};
  return CustomBlock{"code", language, nullptr, block.literal, "```" + language.value_or("") + "\n" + block.literal + "\n```"};
}

}  // namespace markdown
