/*
 * Builds small texts for showing attachments and drawn markdown; the functions keep no state.
 * table_preview_text writes wiki links as markdown links with blanks encoded as "%20", and
 * opened_link restores those blanks when such a target is opened.
 */
#include "state/block_editor/image.h"

namespace blocks {

std::string dimension_text(std::uint32_t width, std::uint32_t height) {
  // The escaped bytes are the UTF-8 form of the multiplication sign.
  return std::to_string(width) + "\xC3\x97" + std::to_string(height);
}

std::string opened_link(std::string_view target) {
  if (target.size() < 5 || target.substr(0, 5) != "wiki:") return std::string(target);
  std::string out = "wiki:";
  std::string_view rest = target.substr(5);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // Only "%20" is decoded; other percent sequences pass through. The loop's own step skips the
    // third character.
    if (rest.substr(i, 3) == "%20") {
      out += ' ';
      i += 2;
    } else {
      out += rest[i];
    }
  }
  return out;
}

std::string table_preview_text(std::string_view table) {
  // Each wiki link becomes a markdown link, as the vault's conversion makes them, with a "|" of
  // its label escaped; the vault's conversion itself would take an escaped "|" into the target.
  std::string out;
  out.reserve(table.size() + 16);
  auto trim = [](std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    return v;
  };
  for (std::size_t i = 0; i < table.size();) {
    std::size_t open = table.find("[[", i);
    std::size_t close = open == std::string_view::npos ? open : table.find("]]", open + 2);
    // Without a closing "]]" the remaining text is copied as it stands.
    if (close == std::string_view::npos) {
      out += table.substr(i);
      break;
    }
    out += table.substr(i, open - i);
    std::string_view inner = table.substr(open + 2, close - open - 2);
    std::size_t pipe = inner.find('|');
    std::string_view name = inner.substr(0, pipe);
    // The part from "#" on is dropped: "[[Meeting notes#Plan|Mon]]" becomes
    // "[Mon](wiki:Meeting%20notes)".
    name = trim(name.substr(0, name.find('#')));
    std::string_view label = pipe == std::string_view::npos ? std::string_view() : trim(inner.substr(pipe + 1));
    if (label.empty()) label = name;
    out += '[';
    for (char c : label) {
      // An unescaped "|" would end the table cell, and a bracket could end the label early.
      if (c == '|' || c == '[' || c == ']') out += '\\';
      out += c;
    }
    out += "](wiki:";
    for (char c : name) {
      if (c == ' ') out += "%20";
      else if (c == '|') out += "%7C";
      else out += c;
    }
    out += ')';
    i = close + 2;
  }
  return out;
}

}  // namespace blocks
