/*
 * Splits messages into list rows and words the small texts inside them. `message_segments` first
 * asks `message_visible`, then walks the parts, gathering short ones into shared rows and cutting
 * long texts at the offsets from `text_cuts`. The remaining functions are independent helpers that
 * turn a status, output, input or usage into text.
 */
#include "views/chat/rows.h"

#include "json/json.h"
#include "state/chat/answers.h"

namespace chat {

std::vector<std::size_t> text_cuts(std::string_view text) {
  std::vector<std::size_t> cuts;
  std::size_t last_cut = 0;
  char fence = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) break;  // an unfinished line may still grow
    std::string_view line = text.substr(start, nl - start);
    std::size_t lead = line.find_first_not_of(' ');
    std::string_view rest = lead == std::string_view::npos ? std::string_view() : line.substr(lead);
    // As in Markdown, a fence may be indented by up to three spaces; from four on the line is
    // code.
    if (lead != std::string_view::npos && lead < 4) {
      for (char f : {'`', '~'}) {
        if (rest.size() >= 3 && rest[0] == f && rest[1] == f && rest[2] == f) {
          if (fence == 0) fence = f;
          else if (fence == f) fence = 0;
        }
      }
    }
    bool blank = line.find_first_not_of(" \t\r") == std::string_view::npos;
    // An indented line after the blank one continues a list item or a code block: no cut there.
    bool next_starts_block = nl + 1 < text.size() && text[nl + 1] != ' ' && text[nl + 1] != '\t';
    // With a cut at 2100 the next can come no earlier than 4148. A blank line at the very end
    // waits, because the character after it is still unknown.
    if (fence == 0 && blank && nl + 1 - last_cut >= kPieceBytes && next_starts_block) {
      cuts.push_back(nl + 1);
      last_cut = nl + 1;
    }
    start = nl + 1;
  }
  return cuts;
}

bool message_visible(const api::ChatMessage& m) {
  if (m.role != api::ChatRole::Assistant) return true;
  if (!m.parts.empty()) return true;
  return m.done && !is_blank_reply(m);
}

std::vector<Segment> message_segments(const api::ChatMessage& m) {
  std::vector<Segment> out;
  if (!message_visible(m)) return out;
  if (m.role != api::ChatRole::Assistant || m.parts.empty()) {
    out.push_back(Segment{0, 0, m.parts.size(), false, true, true});
    return out;
  }
  for (std::size_t i = 0; i < m.parts.size(); ++i) {
    const auto* t = std::get_if<api::ChatTextPart>(&m.parts[i]);
    // Parts of 100 bytes of text, a tool call, 5000 bytes of text and a tool call give a row [0,
    // 2), the pieces of part 2, and a row [3, 4).
    if (!t || t->text.size() < kPieceBytes) {
      // Parts other than long texts share a row: parts [part, end).
      if (out.empty() || out.back().piece) out.push_back(Segment{i, 0, 0, false, false, false});
      out.back().end = i + 1;
      continue;
    }
    std::size_t from = 0;
    for (std::size_t cut : text_cuts(t->text)) {
      out.push_back(Segment{i, from, cut, true, false, false});
      from = cut;
    }
    // The tail after the last cut, or the whole text when there was none. It is never empty, since
    // a cut needs a character after it.
    out.push_back(Segment{i, from, t->text.size(), true, false, false});
  }
  out.front().first = true;
  out.back().last = true;
  return out;
}

std::string request_state_label(std::string_view status) {
  if (status == "allowed") return "Allowed";
  if (status == "denied") return "Denied";
  if (status == "answered") return "Answered";
  if (status == "expired") return "No longer waiting";
  return std::string(status);
}

std::string shown_output(std::string_view output) {
  constexpr std::size_t kMax = 4000;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < output.size(); ++i) {
    // UTF-8 continuation bytes are not counted, so the cut below falls on the first byte of a
    // character and never inside one.
    if ((static_cast<unsigned char>(output[i]) & 0xC0) == 0x80) continue;
    // Reached only at character 4001; exactly 4000 characters return whole, without the ellipsis.
    if (chars == kMax) return std::string(output.substr(0, i)) + "\u2026";
    ++chars;
  }
  return std::string(output);
}

std::optional<std::string> input_text(const json::Value& input) {
  if (input.is_null()) return std::nullopt;
  if (input.is_object())
    if (const auto* c = input.find("command"); c && c->is_string()) return c->as_string();
  return json::to_pretty(input);
}

std::string meta_line(const api::ChatMessage& m) {
  std::string out;
  if (auto cost = cost_label(m.cost_usd)) out = *cost;
  // A count of zero is treated like a missing one.
  if (m.usage && m.usage->output_tokens && *m.usage->output_tokens) {
    if (!out.empty()) out += " \u00b7 ";
    out += std::to_string(*m.usage->output_tokens) + " tokens out";
  }
  return out;
}

}  // namespace chat
