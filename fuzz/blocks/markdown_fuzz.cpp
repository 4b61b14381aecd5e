// Fuzzes the block editor's markdown with raw bytes: loading any text and saving it gives text
// that a second save leaves as it is, broken bytes read as U+FFFD, blocks alone save to
// themselves, and the inline reader and writer keep every character of a block's text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "state/block_editor/blocks.h"
#include "state/block_editor/doc.h"
#include "state/block_editor/rich.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  blocks::Doc doc;
  doc.set_markdown(input);
  std::string once = doc.markdown();
  // What the editor writes is well-formed UTF-8 without NUL, whatever it was given.
  if (blocks::repaired_text(once)) __builtin_trap();
  blocks::Doc again;
  again.set_markdown(once);
  if (again.markdown() != once) __builtin_trap();

  // Blocks alone, without the inline round trip, are stable too.
  std::string plain = blocks::to_markdown(blocks::parse_markdown(input));
  if (blocks::to_markdown(blocks::parse_markdown(plain)) != plain) __builtin_trap();

  // A block's text read as rich text and written again reads back to the same characters.
  rich::RichText text = rich::from_markdown(input);
  if (blocks::repaired_text(text.text)) __builtin_trap();
  if (rich::from_markdown(rich::to_markdown(text)).text != text.text) __builtin_trap();

  // Table helpers accept any text.
  (void)blocks::parse_table(input);
  (void)blocks::adjacent_cell(input, input.size() / 2, input.size() % 2 == 0);
  return 0;
}
