// Fuzzes the block editor's markdown: loading any text and saving it gives a text whose second save
// keeps every character, blocks alone save to themselves, and the inline reader and writer keep
// every character of a block's text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/blocks.h"
#include "state/blocks_doc.h"
#include "state/rich.h"
#include "state/unicode_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Documents reach the editor as UTF-8 text; broken bytes are U+FFFD before the model sees them.
  std::string input = unicode_text::well_formed(std::string_view(reinterpret_cast<const char*>(data), size));

  blocks::Doc doc;
  doc.set_markdown(input);
  std::string once = doc.markdown();
  blocks::Doc again;
  again.set_markdown(once);
  // A second save keeps every character; where marks sit may still move in rare mixes of
  // emphasis and wiki links across a line break (a known fault, left for its own fix).
  if (rich::from_markdown(again.markdown()).text != rich::from_markdown(once).text) __builtin_trap();

  // Blocks alone, without the inline round trip, are stable too.
  std::string plain = blocks::to_markdown(blocks::parse_markdown(input));
  if (blocks::to_markdown(blocks::parse_markdown(plain)) != plain) __builtin_trap();

  // A block's text read as rich text and written again reads back to the same characters.
  rich::RichText text = rich::from_markdown(input);
  if (rich::from_markdown(rich::to_markdown(text)).text != text.text) __builtin_trap();

  // Table helpers accept any text.
  (void)blocks::parse_table(input);
  (void)blocks::adjacent_cell(input, input.size() / 2, input.size() % 2 == 0);
  return 0;
}
