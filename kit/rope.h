#pragma once
// A text buffer for editors: UTF-8 held in chunks of at most a few kilobytes, each with a summary
// (bytes, line breaks, UTF-16 units). An edit touches one or two chunks and refreshes the summary
// prefix sums from there on; a lookup by byte, line or UTF-16 offset is a binary search over the
// chunks and a scan inside one. Chunks are shared and immutable, so copying a rope (a snapshot
// for background work) copies only pointers.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

struct TextPoint {
  std::size_t line = 0;
  std::size_t column = 0;  // bytes from the line start
  bool operator==(const TextPoint&) const = default;
};

class Rope {
 public:
  Rope() = default;
  explicit Rope(std::string_view text) { assign(text); }

  void assign(std::string_view text);
  std::size_t size() const { return bytes_.empty() ? 0 : bytes_.back(); }
  bool empty() const { return size() == 0; }
  // Lines are separated by '\n'; an empty rope has one (empty) line.
  std::size_t line_count() const { return (breaks_.empty() ? 0 : breaks_.back()) + 1; }
  std::size_t utf16_size() const { return utf16_.empty() ? 0 : utf16_.back(); }

  // Offsets are clamped to the text and moved back to a character boundary.
  void insert(std::size_t offset, std::string_view text);
  void erase(std::size_t offset, std::size_t len);
  void replace(std::size_t offset, std::size_t len, std::string_view text);

  std::string slice(std::size_t offset, std::size_t len) const;
  std::string to_string() const { return slice(0, size()); }
  char byte_at(std::size_t offset) const;

  // Lines.
  std::size_t line_start(std::size_t line) const;
  // The end of the line, before its '\n'.
  std::size_t line_end(std::size_t line) const;
  std::string line_text(std::size_t line) const { return slice(line_start(line), line_end(line) - line_start(line)); }
  TextPoint point_for_offset(std::size_t offset) const;
  std::size_t offset_for_point(TextPoint p) const;

  // UTF-16 code units, which input methods speak.
  std::size_t utf16_for_offset(std::size_t offset) const;
  std::size_t offset_for_utf16(std::size_t utf16) const;

  // Character boundaries (code points).
  std::size_t clip(std::size_t offset) const;
  std::size_t next_char(std::size_t offset) const;
  std::size_t prev_char(std::size_t offset) const;
  // The code point that starts at `offset` (0 at the end).
  char32_t char_at(std::size_t offset) const;

  std::size_t chunk_count() const { return chunks_.size(); }

 private:
  using Chunk = std::shared_ptr<const std::string>;
  // Index of the chunk holding byte `offset` (the last chunk for the end).
  std::size_t chunk_for_offset(std::size_t offset) const;
  std::size_t chunk_start(std::size_t ix) const { return ix == 0 ? 0 : bytes_[ix - 1]; }
  void rebuild_sums(std::size_t from);
  // Splits `text` into chunks at character boundaries and puts them at `at`.
  void insert_chunks(std::size_t at, std::string_view text);

  struct Summary {
    std::size_t bytes = 0, breaks = 0, utf16 = 0;
  };
  static Summary summarize(std::string_view s);

  std::vector<Chunk> chunks_;
  std::vector<Summary> sums_;
  // Running totals to the end of each chunk.
  std::vector<std::size_t> bytes_, breaks_, utf16_;
};

// UTF-8 helpers shared by the editors.
inline bool is_utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
std::size_t utf8_char_count(std::string_view s);

}  // namespace kit
