/*
 * Keeps highlighting answers per theme and text, and turns code into display text with coloured
 * byte ranges. After set_source, take_request hands out the client once per key, store_highlight
 * files the answer, and code_runs picks it up on a later call, using plain text until then.
 * mark_product_runs then lays accent ranges over a list of runs.
 */
#include "state/chat/last_action_colors.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "state/chat/corvex_command.h"
#include "theme/palette.h"

namespace last_action {
namespace {

struct Cache {
  // None while the request runs or after it failed.
  std::map<std::pair<bool, std::string>, std::shared_ptr<const api::HighlightedCode>> entries;
  std::optional<api::ApiClient> source;
};

// One cache per thread: an answer stored on another thread is not seen here.
Cache& cache() {
  static thread_local Cache c;
  return c;
}

// Checks each digit before std::stoul, which would otherwise throw on text such as "#zzzzzz".
std::optional<gui::Hsla> hex_color(std::string_view s) {
  if (s.size() != 7 || s[0] != '#') return std::nullopt;
  for (char c : s.substr(1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  return theme::to_hsla(static_cast<theme::ColorValue>(std::stoul(std::string(s.substr(1)), nullptr, 16)));
}

}  // namespace

void set_source(api::ApiClient client) { cache().source = std::move(client); }

std::optional<api::ApiClient> take_request(const HighlightKey& key) {
  auto& c = cache();
  if (!c.source) return std::nullopt;
  // The null entry claims the key, so later calls get nothing and no second request starts, even
  // after a failure. Without a source no entry is made, and the key can still be requested later.
  auto [it, inserted] = c.entries.try_emplace({key.dark, key.text}, nullptr);
  if (!inserted) return std::nullopt;
  return c.source;
}

void store_highlight(const HighlightKey& key, api::HighlightedCode answer) {
  cache().entries[{key.dark, key.text}] = std::make_shared<const api::HighlightedCode>(std::move(answer));
}

std::shared_ptr<const api::HighlightedCode> cached_highlight(const HighlightKey& key) {
  auto& e = cache().entries;
  auto it = e.find({key.dark, key.text});
  return it == e.end() ? nullptr : it->second;
}

// Clears the source too, so take_request gives nothing until set_source is called again.
void reset_highlights() { cache() = Cache{}; }

CodeRuns code_runs(std::string_view code, ToolKind kind, std::optional<std::string_view> hint, bool dark, gui::Hsla fg) {
  CodeRuns out;
  std::shared_ptr<const api::HighlightedCode> answer;
  // The hint's value is not used; its presence alone allows the lookup.
  if (hint) answer = cached_highlight(HighlightKey{dark, std::string(code)});
  // An answer that spells another text is not this code's colouring: the code stays as it is.
  if (answer) {
    std::string spelled;
    for (std::size_t li = 0; li < answer->lines.size(); ++li) {
      if (li) spelled += '\n';
      for (const auto& token : answer->lines[li]) spelled += token.text;
    }
    std::string_view want = code;
    // One final newline is ignored, so an answer with the single line "a" matches the code "a\n".
    if (!want.empty() && want.back() == '\n') want.remove_suffix(1);
    if (spelled != want) answer = nullptr;
  }
  if (answer) {
    gui::Hsla base = hex_color(answer->foreground).value_or(theme::to_hsla(0x888888));
    for (std::size_t li = 0; li < answer->lines.size(); ++li) {
      if (li) out.text += '\n';
      for (const auto& token : answer->lines[li]) {
        // Offsets are taken from the output, not the token, because each tab grows to four spaces.
        std::size_t start = out.text.size();
        for (char c : token.text) {
          if (c == '\t') out.text += "    ";
          else out.text += c;
        }
        if (out.text.size() > start) out.runs.push_back(ColorRun{start, out.text.size(), hex_color(token.color).value_or(base)});
      }
    }
  } else {
    out.text = std::string(code);
    // Without an answer only file text gets a run; shell and other text is returned with none.
    if (kind == ToolKind::File && !out.text.empty()) out.runs.push_back(ColorRun{0, out.text.size(), fg});
  }
  if (kind == ToolKind::Shell) {
    for (auto r : corvex_command::command_word_ranges(code))
      if (r.second <= out.text.size()) out.product.push_back(r);
  }
  return out;
}

std::vector<ColorRun> mark_product_runs(std::vector<ColorRun> runs, const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
                                        gui::Hsla accent) {
  for (const auto& range : ranges) {
    std::size_t start = range.first, end = range.second;
    // Ranges are half-open, so a run that merely touches the mark stays: for mark [0,6), run
    // [6,10) survives and [4,8) is removed whole.
    std::erase_if(runs, [start, end](const ColorRun& r) { return r.start < end && start < r.end; });
    runs.push_back(ColorRun{start, end, accent});
  }
  // Marks were appended at the end, so order by start has to be restored.
  std::stable_sort(runs.begin(), runs.end(), [](const ColorRun& a, const ColorRun& b) { return a.start < b.start; });
  return runs;
}

}  // namespace last_action
