/*
 * Sorts the queued commands and turns each into short text for display. A command line passes
 * through white-space collapsing, shell unwrapping and splitting at operators before it is joined
 * again, and the summary line adds the folder and the elapsed time to that result. The functions
 * share no state and take the current time as an argument, so equal input gives equal text.
 */
#include "state/sidebar/heavy_queue.h"

#include <algorithm>
#include <cstdio>

#include "base/paths.h"

namespace heavy_queue {

std::optional<Split> sorted_entries(const std::optional<api::HeavyQueue>& queue) {
  if (!queue || queue->commands.empty()) return std::nullopt;
  std::vector<api::HeavyCommand> all = queue->commands;
  // The id breaks ties between commands queued at the same time, so their order does not depend on
  // how the queue listed them.
  std::stable_sort(all.begin(), all.end(), [](const api::HeavyCommand& a, const api::HeavyCommand& b) {
    if (a.queued_at != b.queued_at) return a.queued_at < b.queued_at;
    return a.id < b.id;
  });
  Split out;
  // Splitting after the sort leaves both lists in sorted order.
  for (auto& c : all) (c.is_running() ? out.running : out.waiting).push_back(std::move(c));
  return out;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trim(std::string_view t) {
  std::size_t a = 0, b = t.size();
  while (a < b && is_blank(t[a])) ++a;
  while (b > a && is_blank(t[b - 1])) --b;
  return std::string(t.substr(a, b - a));
}

// Line breaks and tabs become single spaces too, and the ends are trimmed, which is what makes the
// command one line.
std::string collapse_white(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_blank(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    if (i > start) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

// `op` is the operator in front of the text, empty for the first part: "a && b | c" gives ("", a),
// ("&&", b), ("|", c).
struct Part {
  std::string op;
  std::string text;
};

// Splits at &&, ||, |&, ; and | outside quotes. A lone & stays in the text, so "2>&1" is not torn
// apart. With an unclosed quote the rest of the text belongs to the last part.
std::vector<Part> split_parts(std::string_view text) {
  std::vector<Part> parts;
  std::string current, op_before;
  char quote = 0;
  auto end_part = [&](std::string op) {
    parts.push_back({op_before, collapse_spaces(current)});
    current.clear();
    op_before = std::move(op);
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool has_next = i + 1 < text.size();
    // Within double quotes a backslash takes the next character along, so \" does not end the
    // quote; within single quotes a backslash is an ordinary character.
    if (quote) {
      current += c;
      if (c == quote) quote = 0;
      else if (quote == '"' && c == '\\' && has_next) current += text[++i];
      continue;
    }
    if (c == '\'' || c == '"') {
      current += c;
      quote = c;
    } else if (c == '\\' && has_next) {
      current += c;
      current += text[++i];
    } else if ((c == '&' && next == '&') || (c == '|' && (next == '|' || next == '&'))) {
      end_part(std::string{c, next});
      ++i;
    } else if (c == ';' || c == '|') {
      end_part(std::string(1, c));
    } else {
      current += c;
    }
  }
  parts.push_back({op_before, collapse_spaces(current)});
  return parts;
}

}  // namespace

std::string collapse_spaces(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  // The bound includes size() so that empty text still takes one pass; after the last word `i`
  // becomes size() + 1 and the loop ends.
  while (i <= text.size()) {
    std::size_t j = text.find(' ', i);
    if (j == std::string_view::npos) j = text.size();
    if (j > i) {
      if (!out.empty()) out += ' ';
      out.append(text.substr(i, j - i));
    }
    i = j + 1;
  }
  return trim(out);
}

// Expects single spaces between program, flag and quote, which display_command ensures by
// collapsing first. The program may carry a path, as in "/bin/bash".
std::optional<std::string> unwrap_shell_command(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view program = text.substr(0, space);
  if (auto slash = program.rfind('/'); slash != std::string_view::npos) program = program.substr(slash + 1);
  if (program != "sh" && program != "bash" && program != "dash" && program != "zsh") return std::nullopt;
  std::string_view rest = text.substr(space + 1);
  if (rest.starts_with("-c ")) rest.remove_prefix(3);
  else if (rest.starts_with("-lc ")) rest.remove_prefix(4);
  else return std::nullopt;
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  if (rest.size() < 2 || (rest.front() != '\'' && rest.front() != '"') || rest.back() != rest.front()) return std::nullopt;
  std::string_view inner = rest.substr(1, rest.size() - 2);
  std::string out;
  // A single quote inside a single-quoted shell word is written as these four characters: 'echo
  // '\''hi'\''' becomes echo 'hi'.
  constexpr std::string_view kEscaped = "'\\''";
  for (std::size_t i = 0; i < inner.size();) {
    if (inner.substr(i).starts_with(kEscaped)) {
      out += '\'';
      i += kEscaped.size();
    } else {
      out += inner[i++];
    }
  }
  return out;
}

std::string display_command(std::string_view text) {
  std::string base = collapse_white(text);
  if (auto inner = unwrap_shell_command(base)) base = std::move(*inner);
  auto parts = split_parts(base);
  // The leading cd goes only when && follows; after ; or || it stays visible. "cd /repo && make |
  // tee log" shows as "make | tee log".
  if (parts.size() >= 2 && (parts[0].text == "cd" || parts[0].text.starts_with("cd ")) && parts[1].op == "&&") {
    parts[1].op.clear();
    parts.erase(parts.begin());
  }
  std::string out;
  bool wrote = false;
  for (const auto& p : parts) {
    // An empty part takes its operator with it, so a trailing ; disappears.
    if (p.text.empty()) continue;
    if (!wrote) out += p.text;
    else if (p.op == ";") out += "; " + p.text;
    else out += " " + p.op + " " + p.text;
    wrote = true;
  }
  // When no part has text the unsplit command is shown instead: "cd /repo &&" stays as it is
  // rather than becoming empty.
  return wrote ? out : base;
}

// Units are cut, not rounded: 59999 ms reads "59s", 65000 ms reads "1m 05s" and 7620000 ms reads
// "2h 07m".
std::string elapsed(std::int64_t ms) {
  const std::int64_t d = std::max<std::int64_t>(ms, 0);
  char buf[48];
  if (d < 60000) std::snprintf(buf, sizeof buf, "%llds", static_cast<long long>(d / 1000));
  else if (d < 3600000)
    std::snprintf(buf, sizeof buf, "%lldm %02llds", static_cast<long long>(d / 60000), static_cast<long long>(d % 60000 / 1000));
  else
    std::snprintf(buf, sizeof buf, "%lldh %02lldm", static_cast<long long>(d / 3600000),
                  static_cast<long long>(d % 3600000 / 60000));
  return buf;
}

std::string running_time(const api::HeavyCommand& command, std::int64_t now_ms) {
  return elapsed(now_ms - command.shown_time());
}

std::optional<std::string> place(std::string_view cwd, const std::optional<std::string>& space_path,
                                 const std::optional<std::string>& home) {
  const std::string folder = paths::normalize(cwd);
  if (space_path) {
    const std::string root = paths::normalize(*space_path);
    if (root == folder) return std::nullopt;
    // The added slash makes the match end at a folder boundary: with root "/repo", "/repo/src"
    // gives "src" while "/repo2" does not match.
    if (folder.starts_with(root + "/")) return folder.substr(root.size() + 1);
  }
  if (home) {
    const std::string h = paths::normalize(*home);
    if (folder == h) return std::string("~");
    // An empty home would make the prefix a bare "/", and every absolute path would then read as
    // lying under "~".
    if (!h.empty() && folder.starts_with(h + "/")) return "~/" + folder.substr(h.size() + 1);
  }
  if (folder.empty()) return std::string(cwd);
  return folder;
}

std::string last_component(std::string_view cwd) {
  std::string_view t = cwd;
  while (!t.empty() && (t.back() == '/' || t.back() == '\\')) t.remove_suffix(1);
  auto at = t.find_last_of("/\\");
  // A path made of separators alone, such as "/", is returned whole instead of as empty text.
  if (at == std::string_view::npos) return std::string(t.empty() ? cwd : t);
  return std::string(t.substr(at + 1));
}

namespace {

// The first `n` characters of UTF-8 text (continuation bytes ride with their lead byte).
std::size_t utf8_length(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string utf8_prefix(std::string_view s, std::size_t n) {
  std::size_t count = 0, i = 0;
  for (; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Stops at the lead byte of character n + 1, so the continuation bytes of character n are
      // still included and no character is cut in half.
      if (count == n) break;
      ++count;
    }
  }
  return std::string(s.substr(0, i));
}

}  // namespace

std::string summary_line(const api::HeavyCommand& command, const std::optional<std::string>& label,
                         const std::optional<std::string>& space_name, std::int64_t now_ms) {
  std::string shown = display_command(command.command);
  // 60 characters pass unchanged; 61 become 59 plus the ellipsis, again 60. Counting bytes instead
  // would shorten non-ASCII commands too early.
  if (utf8_length(shown) > 60) shown = utf8_prefix(shown, 59) + "\xE2\x80\xA6";
  const std::string folder = space_name ? *space_name : last_component(command.cwd);
  const std::string where = label ? *label + " in " + folder : "in " + folder;
  return shown + " \xC2\xB7 " + where + " \xC2\xB7 " + running_time(command, now_ms);
}

}  // namespace heavy_queue
