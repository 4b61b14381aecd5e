#pragma once
// The scrollback, kept compactly. A line that leaves the screen is stored as its characters in
// UTF-8 followed by runs of attributes (and, where it has any, its zero-width characters, underline
// colours and links), packed back to back in blocks: a line of text costs about one byte a cell
// instead of a 16-byte cell. A full block is compressed (LZ4: terminal output repeats itself a
// lot), or, where LZ4 finds too few repeats (text of many different characters), Huffman-coded (such
// text still uses few of the 256 byte values); the last one or two read are kept unpacked. Lines leave in the order they came, so a block
// is freed as soon as its last line is dropped. Unpacking gives back the row as it was.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "term/terminal.h"

// Compiled twice, once more for machines with AVX2, the copy taken chosen as the program starts:
// the same vector code in three-operand instructions needs fewer copies between registers. Clang
// wants the attribute on the declaration as well, GCC only on the definition.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__ELF__)
#define TERM_HOT_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TERM_HOT_CLONES
#endif
#if defined(__clang__)
#define TERM_HOT_CLONES_DECL TERM_HOT_CLONES
#else
#define TERM_HOT_CLONES_DECL
#endif

namespace term::detail {

class History {
 public:
  explicit History(size_t max_lines = 0) : max_(max_lines) {}
  History(History&&) noexcept = default;
  History& operator=(History&&) noexcept = default;

  size_t size() const { return size_; }
  size_t max() const { return max_; }
  // The first line ever pushed is 0; line i (from the oldest) has number first() + i.
  uint64_t first() const { return next_ - size_; }

  void clear();
  // Stores the row as the newest line; the oldest drops when the history is full.
  TERM_HOT_CLONES_DECL void push(const Row& row);
  // Stores line `i` of another history as it is, without unpacking it.
  void push_packed(const History& from, size_t i);
  // Line `i` from the oldest, `cols` cells wide.
  void unpack(size_t i, Row& out, size_t cols) const;

  // Without unpacking: the cells stored (the row up to its last cell that is not a plain default
  // blank) and whether the line continues on the next.
  size_t stored_cells(size_t i) const;
  bool wrapped(size_t i) const;

  // Bytes held: blocks, the line index and the links.
  size_t memory() const;

 private:
  // Blocks are malloc'd, so that a buffer LZ4 filled can shrink to what it wrote in place.
  struct Free {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  using Buffer = std::unique_ptr<uint8_t, Free>;
  static Buffer allocate(size_t n);
  struct Block {
    Buffer data;
    uint32_t size = 0, used = 0;  // bytes held and bytes of lines in it (unpacked)
    uint8_t codec = 0;             // how data holds the lines: as they are, LZ4 or Huffman
  };
  // A compressed block unpacked for reading.
  struct Unpacked {
    uint32_t block = 0;
    bool valid = false;
    std::vector<uint8_t> bytes;
  };
  // Where a line starts, in 4 bytes: the low 16 bits of its block's number (blocks are numbered
  // as they are made, and fewer than 65,536 are kept) and its offset there (a block is 64 KiB,
  // or one line that is larger).
  struct Entry {
    uint32_t packed;
    Entry(uint32_t block, uint32_t offset) : packed(block << 16 | offset) {}
    uint32_t offset() const { return packed & 0xffff; }
    uint32_t block(uint32_t first) const { return first + (((packed >> 16) - first) & 0xffff); }
  };
  static constexpr size_t kMaxBlocks = 0xffff;
  struct Links {
    uint64_t line;
    std::vector<std::shared_ptr<const Hyperlink>> links;
  };

  const uint8_t* data(size_t i) const;
  void append(const uint8_t* bytes, size_t n, std::vector<std::shared_ptr<const Hyperlink>>&& links);
  void drop_oldest();
  // Compresses a full block; gives back its old buffer when that is a whole block's size.
  Buffer seal(Block& b);

  size_t max_ = 0;
  std::deque<Block> blocks_;
  uint32_t first_block_ = 0;  // number of blocks_.front()
  uint32_t blocks_made_ = 0;  // numbers are never used twice, so that unpacked blocks stay true
  mutable Unpacked unpacked_[2];
  mutable uint8_t unpacked_next_ = 0;
  std::vector<Entry> index_;  // a ring once full
  size_t start_ = 0, size_ = 0;
  uint64_t next_ = 0;         // number of the next line pushed
  std::deque<Links> links_;   // for the lines that have links, oldest first
  std::vector<uint8_t> scratch_;
  uint32_t last_lz4_ = 0;  // bytes LZ4 made of the last block sealed, 0 when it took another form
  static constexpr uint8_t kSkipLz4 = 7;
  uint8_t skip_lz4_ = 0;      // blocks still to seal without trying LZ4
  uint8_t skipped_form_ = 0;  // what those take: as they are, or Huffman-coded
  std::vector<uint16_t> marked_;  // columns of the line being stored that need more than text
};

}  // namespace term::detail
