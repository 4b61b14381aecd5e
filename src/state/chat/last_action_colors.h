#pragma once
// Shell commands of the last-action views coloured by the hub: a per-thread cache of answers
// keyed by colour scheme and text (one request each for the program's life), and the colour runs
// a view draws, with the product's own command word in the accent colour.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/client.h"
#include "api/records/diff.h"
#include "gui/color.h"
#include "state/chat/last_action.h"

namespace last_action {

struct HighlightKey {
  bool dark = true;
  std::string text;
  bool operator==(const HighlightKey&) const = default;
};

struct ColorRun {
  std::size_t start = 0, end = 0;  // bytes of the shown text
  gui::Hsla color;
  bool operator==(const ColorRun&) const = default;
};

struct CodeRuns {
  std::string text;
  std::vector<ColorRun> runs;
  std::vector<std::pair<std::size_t, std::size_t>> product;  // the product's command words
};

void set_source(api::ApiClient client);
// The source when the key is new and a source is set; the key is then pending. Nothing for a key
// already asked for (pending or answered) or without a source.
std::optional<api::ApiClient> take_request(const HighlightKey& key);
void store_highlight(const HighlightKey& key, api::HighlightedCode answer);
std::shared_ptr<const api::HighlightedCode> cached_highlight(const HighlightKey& key);
// Forgets every entry and the source (tests).
void reset_highlights();

// `fg` colours a file path; `hint` is "command.sh" for shell commands and none otherwise.
CodeRuns code_runs(std::string_view code, ToolKind kind, std::optional<std::string_view> hint, bool dark, gui::Hsla fg);
// Each product range replaces the runs it overlaps with one run in `accent`; sorted by start.
std::vector<ColorRun> mark_product_runs(std::vector<ColorRun> runs, const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                        gui::Hsla accent);

}  // namespace last_action
