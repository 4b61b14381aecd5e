#pragma once
// Facts derived from a document's markdown for its details panel: prose lines (outside fenced
// code), word counts, the outline of headings and the [[wiki]] links to other documents.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/document.h"

namespace markdown {
std::vector<std::string_view> prose_lines(std::string_view text);
std::size_t word_count(std::string_view text);
}  // namespace markdown

namespace text {
std::size_t count_words(std::string_view s);
}  // namespace text

namespace document_outline {

struct OutlineEntry {
  std::string title;
  unsigned level = 1;
  bool operator==(const OutlineEntry&) const = default;
};

struct OutlineLink {
  std::string title;
  std::optional<std::string> target;
  bool operator==(const OutlineLink&) const = default;
};

std::optional<OutlineEntry> heading(std::string_view line);
std::vector<OutlineEntry> headings(std::string_view text);
std::vector<OutlineLink> wiki_links(std::string_view text, const std::vector<api::DocumentEntry>& documents);
inline std::vector<OutlineLink> outgoing_links(std::string_view text, const std::vector<api::DocumentEntry>& documents) {
  return wiki_links(text, documents);
}

// Reading time shown beside the word count: "—" without words, else "{n} min" with
// max(1, round(words / 230)).
std::string reading_time(std::size_t words);

}  // namespace document_outline
