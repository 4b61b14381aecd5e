// Fuzzes the forge-markdown conversion and the front-matter reader: any text converts without a
// crash or a stall, and its front matter is read or refused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/markdown/outline.h"
#include "state/markdown/forge_markdown.h"
#include "state/markdown/front_matter.h"
#include "state/markdown/vault_links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // The first byte picks the options, so every option is explored from one corpus.
  forge_markdown::Options options;
  if (size > 0) {
    if (data[0] & 1) options.base = "corvex-asset:p1/7/";
    options.scheme = static_cast<forge_markdown::Scheme>((data[0] >> 1) % 3);
  }
  std::string md = forge_markdown::to_markdown(text, options);
  // The result is markdown too: converting it again must also hold.
  (void)forge_markdown::to_markdown(md, {});
  if (auto split = markdown_frontmatter::split(text)) {
    (void)markdown_frontmatter::table(split->entries);
  }
  (void)markdown::word_count(text);
  (void)document_outline::headings(text);
  (void)vault::wiki_links_to_markdown(text);
  return 0;
}
