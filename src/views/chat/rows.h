#pragma once
// How the chat's messages become rows of its virtual list, without drawing: which messages show,
// and how a long text part is cut into pieces at blank lines, so that a growing reply lays out
// only its last piece while the pieces before it keep their measured heights.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/chat.h"
#include "json/value.h"

namespace chat {

// One row of a message: a run of its parts, or one piece of a long text part.
struct Segment {
  std::size_t part = 0;            // the first part of the row
  std::size_t begin = 0, end = 0;  // a piece: its byte range in the text; else parts [part, end)
  bool piece = false;         // a piece of a text part
  bool first = false, last = false;  // first and last row of the message
  bool operator==(const Segment&) const = default;
};

// Pieces start only after this many bytes since the last cut.
inline constexpr std::size_t kPieceBytes = 2048;
// Where a text is cut: the end of each blank line outside fenced blocks that an unindented line
// follows, once at least `kPieceBytes` followed the cut before. A cut depends only on the text before it, so a text that
// grows keeps its earlier cuts.
std::vector<std::size_t> text_cuts(std::string_view text);

// User and system messages always show; an assistant message with no parts shows only when it is
// done and has something to show (an error, a cost or an output count).
bool message_visible(const api::ChatMessage& m);
// The rows of a message: none when it does not show; a user message is one bubble.
std::vector<Segment> message_segments(const api::ChatMessage& m);

std::string request_state_label(std::string_view status);
// A tool's output as shown: its first 4000 characters and "…" when longer.
std::string shown_output(std::string_view output);
// The input row of a tool call: its "command" text, else the input as indented JSON; none for null.
std::optional<std::string> input_text(const json::Value& input);
// "$1.23 · 512 tokens out"; empty when neither label exists.
std::string meta_line(const api::ChatMessage& m);

}  // namespace chat
