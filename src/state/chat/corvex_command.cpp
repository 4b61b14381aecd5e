/*
 * Recognises calls of the product's command-line tool inside shell text and turns them into typed
 * commands. analyze leads: find_invocation picks the first call's arguments and payload,
 * parse_subcommand maps them to a command, and two further searches look for an agent being
 * started and for a last send, whose results are merged. This is a reading of words, not a shell:
 * nothing is expanded or run, and what is not recognised gives nullopt. command_word_ranges works
 * apart from that path, on the raw bytes, to find where the tool's name stands.
 */
#include "state/chat/corvex_command.h"

#include <algorithm>
#include <array>

#include "base/unicode_text.h"

namespace corvex_command {
namespace {

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool all_ascii_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return ascii_digit(c); });
}
// Compared with whole tokens, so this relies on tokenize giving separators as tokens of their own.
bool command_end(std::string_view t) { return t == ";" || t == "|" || t == "&&"; }

// A path counts by its last segment: "/usr/bin/corvex" matches, "/usr/bin/corvex-old" does not.
bool is_product(std::string_view w, bool path_needs_seven) {
  if (w == kProductWord) return true;
  std::size_t min = path_needs_seven ? 7 : kProductWord.size() + 1;
  return w.size() >= min && w.ends_with("/corvex");
}

// A word such as NAME=value whose name is Unicode letters, digits and "_"; `digit_first` allows
// the name to start with an ASCII digit.
bool unicode_assignment(std::string_view w, bool digit_first) {
  std::size_t eq = w.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  std::string_view name = w.substr(0, eq);
  // find_invocation passes false and command_word_ranges true, so "1A=x" is stepped over as an
  // assignment only by the latter.
  if (!digit_first && ascii_digit(name.front())) return false;
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = unicode_text::next(name, i);
    if (c != U'_' && !unicode_text::is_alphanumeric(c)) return false;
  }
  return true;
}

// Words that may stand before the real command; callers step over them and stay in command
// position.
bool prefix_word(std::string_view w, bool with_sudo) {
  static constexpr std::array<std::string_view, 6> kWords = {"env", "nice", "exec", "time", "ionice", "command"};
  return std::find(kWords.begin(), kWords.end(), w) != kWords.end() || (with_sudo && w == "sudo");
}

// The first character that is not an ASCII digit.
char first_non_digit(std::string_view w) {
  for (char c : w)
    if (!ascii_digit(c)) return c;
  // An empty or all-digit word gives a value that is neither "<" nor ">", so callers do not take
  // it for a redirect.
  return '\0';
}

// Matches an operator standing alone, such as "2>" before "out.txt", whose target is the next
// token and must be skipped as well. "2>out.txt" carries its own target and does not match.
bool is_redirect_with_target(std::string_view w) {
  std::size_t i = 0;
  while (i < w.size() && ascii_digit(w[i])) ++i;
  std::string_view op = w.substr(i);
  return op == ">" || op == "<" || op == ">>";
}

std::string trim_end_white(std::string_view s) {
  std::u32string u = unicode_text::to_u32(s);
  while (!u.empty() && unicode_text::is_white_space(u.back())) u.pop_back();
  // Re-encode only the kept prefix of the original bytes, so invalid bytes are not rewritten.
  std::size_t keep = 0, chars = 0;
  // Counts characters while i moves in bytes: "é" followed by a space keeps one character, so keep
  // ends at 2. This relies on next and to_u32 splitting the bytes into the same characters.
  for (std::size_t i = 0; i < s.size() && chars < u.size(); ++chars) {
    unicode_text::next(s, i);
    keep = i;
  }
  return std::string(s.substr(0, keep));
}

// An empty string counts as white.
bool only_white(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (!unicode_text::is_white_space(unicode_text::next(s, i))) return false;
  return true;
}

std::string join(const std::vector<std::string>& words, std::size_t from, std::size_t to, std::string_view sep) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += sep;
    out += words[i];
  }
  return out;
}

// Heredoc bodies are found by position: the number of "<<" tokens before `end` is the index of the
// body that belongs to a "<<" at `end`.
std::size_t count_heredocs(const std::vector<std::string>& tokens, std::size_t end) {
  return static_cast<std::size_t>(std::count(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(end), "<<"));
}

std::optional<std::string> heredoc(const ShellTokens& st, std::size_t index) {
  if (index < st.heredocs.size()) return st.heredocs[index];
  return std::nullopt;
}

// "\n" and "\t" escapes of printf.
std::string printf_escapes(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash before another character, or at the very end, is copied as it stands.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == 't')) {
      out += s[i + 1] == 'n' ? '\n' : '\t';
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Matches "-n" or "-neE"; a lone "-" is text to print.
bool echo_option(std::string_view w) {
  return w.size() >= 2 && w[0] == '-' &&
         std::all_of(w.begin() + 1, w.end(), [](char c) { return c == 'n' || c == 'e' || c == 'E'; });
}

// Works out what the command before the pipe would write, from its tokens in [begin, end). Only
// cat with a heredoc, printf and echo are understood; other commands give nullopt, so the call is
// shown without a payload.
std::optional<std::string> piped_payload(const ShellTokens& st, std::size_t begin, std::size_t end) {
  const auto& t = st.tokens;
  if (begin >= end) return std::nullopt;
  std::string_view first = t[begin];
  auto here = std::find(t.begin() + static_cast<std::ptrdiff_t>(begin), t.begin() + static_cast<std::ptrdiff_t>(end), "<<");
  if (first == "cat" && here != t.begin() + static_cast<std::ptrdiff_t>(end)) {
    return heredoc(st, count_heredocs(t, static_cast<std::size_t>(here - t.begin())));
  }
  if (first == "printf" && end - begin >= 2) {
    // With a plain "%s" format the text is what follows it; another format is itself taken as the
    // text. The escapes are resolved afterwards in both cases.
    std::string text = (t[begin + 1] == "%s\\n" || t[begin + 1] == "%s") ? join(t, begin + 2, end, "") : t[begin + 1];
    text = printf_escapes(text);
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (first == "echo") {
    std::vector<std::string> words;
    for (std::size_t i = begin + 1; i < end; ++i) {
      // Only the first word may be an option, and redirects are left out: the tokens echo, -n, hi,
      // 2>&1 give "hi".
      if (i == begin + 1 && echo_option(t[i])) continue;
      char c = first_non_digit(t[i]);
      if (c == '<' || c == '>') continue;
      words.push_back(t[i]);
    }
    if (words.empty()) return std::nullopt;
    return join(words, 0, words.size(), " ");
  }
  return std::nullopt;
}

// A letter, then letters or digits, one "-" and at least one digit up to the end: "AB-12" passes,
// "AB-" and "12-3" do not.
bool issue_key(std::string_view w) {
  if (w.empty() || !ascii_letter(w[0])) return false;
  std::size_t i = 1;
  while (i < w.size() && (ascii_letter(w[i]) || ascii_digit(w[i]))) ++i;
  if (i >= w.size() || w[i] != '-') return false;
  return all_ascii_digits(w.substr(i + 1));
}

std::string upper(std::string_view w) {
  std::string out(w);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Options whose value may be the next word. parse_subcommand skips that word; an option missing
// from this list would leave its value among the positional words.
bool is_value_option(std::string_view name) {
  static constexpr std::array<std::string_view, 15> kValues = {
      "--in",    "--due",    "--doc",    "--url",    "--from",     "--label",     "--title",       "--space",
      "--group", "--status", "--parent", "--branch", "--priority", "--workspace", "--conversation"};
  return std::find(kValues.begin(), kValues.end(), name) != kValues.end();
}

// Percent-decodes; keeps the text as written when the bytes are not valid UTF-8.
std::string percent_decode(std::string_view s) {
  auto hex = [](char c) -> int {
    if (ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be there: "%20" becomes a space, while "%2" at the end is copied unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  for (std::size_t i = 0; i < out.size();) {
    std::size_t at = i;
    char32_t c = unicode_text::next(out, i);
    // next reports undecodable bytes as U+FFFD, so that character counts as an error unless the
    // text really holds its three-byte encoding. "%FF" is therefore returned as "%FF".
    if (c == U'\uFFFD' && out.compare(at, 3, "\xEF\xBF\xBD") != 0) return std::string(s);
  }
  return out;
}

bool has_white(std::string_view s) {
  for (std::size_t i = 0; i < s.size();)
    if (unicode_text::is_white_space(unicode_text::next(s, i))) return true;
  return false;
}

// The space id of a ".../api/spaces/{id}/tabs" address, when the argument is one.
std::optional<std::string> tabs_space(std::string_view arg) {
  static constexpr std::string_view kSpaces = "/api/spaces/";
  std::size_t at = arg.find(kSpaces);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = arg.substr(at + kSpaces.size());
  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  std::string_view id = rest.substr(0, slash);
  if (has_white(id)) return std::nullopt;
  std::string_view tail = rest.substr(slash + 1);
  // find gives npos for a mark that is absent, so the smaller result cuts at the earlier mark or
  // keeps the whole tail: "tabs?x=1" becomes "tabs".
  tail = tail.substr(0, std::min(tail.find('?'), tail.find('#')));
  if (tail != "tabs" && tail != "tabs/") return std::nullopt;
  return std::string(id);
}

// Levels out spacing and quote style so that agent_scan can search for one spelling: { 'kind':
// 'agent' } becomes {"kind":"agent"}. White space inside strings goes too, so the result is fit
// for searching only.
std::string squeeze_json(std::string_view v) {
  std::string out;
  for (std::size_t i = 0; i < v.size();) {
    std::size_t at = i;
    char32_t c = unicode_text::next(v, i);
    if (unicode_text::is_white_space(c)) continue;
    if (c == U'\'') out += '"';
    else out.append(v.substr(at, i - at));
  }
  return out;
}

// A curl hit fills only the space; a hit on the tool itself fills `from` and, when it has one, the
// prompt.
struct ScanFind {
  std::optional<std::string> space;
  std::optional<std::string> from;
  std::optional<std::string> prompt;
};

// Looks for the first start of an agent at any token, not just in command position, so that a call
// inside an assignment is found too.
std::optional<ScanFind> agent_scan(const std::vector<std::string>& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    std::string_view t = tokens[i];
    // "ID=$(curl" loses "ID=" here and "$(" on the next line, leaving "curl" to compare.
    if (auto name = assignment_name(t)) t.remove_prefix(name->size() + 1);
    if (t.starts_with("$(")) t.remove_prefix(2);
    bool curl = t == "curl" || t.ends_with("/curl");
    bool product = is_product(t, false);
    if (!curl && !product) continue;
    std::vector<std::string> args;
    for (std::size_t j = i + 1; j < tokens.size() && !command_end(tokens[j]); ++j) {
      std::string_view a = tokens[j];
      // A word that closes a parenthesis without opening one ends the surrounding $(...): "x)" is
      // kept as "x" and is the last argument. A word that also opens one does not end the list.
      bool last = a.ends_with(')') && a.find('(') == std::string_view::npos;
      while (a.ends_with(')')) a.remove_suffix(1);
      args.emplace_back(a);
      if (last) break;
    }
    if (product) {
      // No piped text is handed over, so a prompt found here comes from the call's own words.
      auto parsed = parse_subcommand(args, std::nullopt);
      if (parsed) {
        if (auto* tab = std::get_if<TabNew>(&*parsed); tab && tab->agent) {
          return ScanFind{std::nullopt, tab->from, tab->payload};
        }
      }
      // A call that starts no agent does not end the search; a later token may.
      continue;
    }
    std::optional<std::string> space;
    for (const auto& a : args) {
      if ((space = tabs_space(a))) break;
    }
    if (!space) continue;
    for (const auto& value : curl_data_values(args)) {
      std::string v = squeeze_json(value);
      // The first form has a quoted key, the second a bare one.
      if (v.find("kind\":\"agent\"") != std::string::npos || v.find("kind:\"agent\"") != std::string::npos) {
        return ScanFind{percent_decode(*space), std::nullopt, std::nullopt};
      }
    }
  }
  return std::nullopt;
}

// Steps back over UTF-8 continuation bytes to the start of the character before i, so that a white
// space of several bytes is recognised. The check against i makes sure the character ends exactly
// there.
bool white_at_end_before(std::string_view s, std::size_t i) {
  if (i == 0) return false;
  std::size_t start = i - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80) --start;
  std::size_t k = start;
  return unicode_text::is_white_space(unicode_text::next(s, k)) && k == i;
}

// The end of the text is not white space, so a "send" with nothing after it is not taken as a
// call.
bool white_at(std::string_view s, std::size_t i) {
  if (i >= s.size()) return false;
  return unicode_text::is_white_space(unicode_text::next(s, i));
}

std::size_t skip_white(std::string_view s, std::size_t i) {
  while (i < s.size()) {
    std::size_t k = i;
    if (!unicode_text::is_white_space(unicode_text::next(s, k))) break;
    i = k;
  }
  return i;
}

// Where the last "corvex send ..." of the text begins its word.
std::optional<std::size_t> last_send_start(std::string_view text) {
  std::optional<std::size_t> best;
  for (std::size_t at = text.find(kProductWord); at != std::string_view::npos; at = text.find(kProductWord, at + 1)) {
    // The name has to begin a word. The slash is allowed so that a path in front of the name
    // counts as well.
    bool before_ok = at == 0 || white_at_end_before(text, at) || std::string_view("&(/;|").find(text[at - 1]) != std::string_view::npos;
    std::size_t after = at + kProductWord.size();
    if (!before_ok || !white_at(text, after)) continue;
    std::size_t s = skip_white(text, after);
    if (text.substr(s, 4) != "send" || !white_at(text, s + 4)) continue;
    // No early exit: each later match replaces the earlier one, so the last send wins.
    best = at;
  }
  if (!best) return std::nullopt;
  std::size_t start = *best;
  // Moves back over a path in front of the name, so "/usr/bin/corvex send" starts at its first
  // slash.
  while (start > 0) {
    if (std::string_view("&(;|").find(text[start - 1]) != std::string_view::npos || white_at_end_before(text, start)) break;
    --start;
  }
  return start;
}

}  // namespace

// Walks the tokens with a little state: `position` says whether the next word may name a command,
// `begin` is where the current pipeline stage starts. The first word in command position that
// names the tool is the call; its arguments run to the next separator.
std::optional<Invocation> find_invocation(std::string_view command) {
  ShellTokens st = tokenize(command);
  const auto& t = st.tokens;
  bool position = true, piped = false;
  std::size_t begin = 0, prev_begin = 0, prev_end = 0;
  std::optional<std::size_t> call;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const std::string& w = t[i];
    if (w == ";" || w == "&&") {
      position = true;
      piped = false;
      begin = i + 1;
      continue;
    }
    if (w == "|") {
      position = true;
      // Remembers the stage just before the pipe, since its output is what the call would read.
      prev_begin = begin;
      prev_end = i;
      piped = true;
      begin = i + 1;
      continue;
    }
    if (!position) continue;
    // An empty word takes the command's place, and w[0] is read further down, so it is dealt with
    // here.
    if (w.empty()) {
      position = false;
      continue;
    }
    // These words keep command position, so "env A=1 nice -n 5 corvex send" still reaches the
    // call: "-n" passes as an option and "5" as a number.
    if (unicode_assignment(w, false) || prefix_word(w, false) || (w[0] == '-' && i != 0) || all_ascii_digits(w)) continue;
    if (is_product(w, true)) {
      call = i;
      break;
    }
    position = false;
  }
  if (!call) return std::nullopt;

  Invocation inv;
  // Skips the bodies of heredocs opened before the call, so that the call's first "<<" gets its
  // own.
  std::size_t heredocs_before = count_heredocs(t, *call + 1);
  for (std::size_t j = *call + 1; j < t.size() && !command_end(t[j]); ++j) {
    const std::string& w = t[j];
    if (w == "<<") {
      // A later heredoc or here-string replaces the payload, as the last redirect of standard
      // input wins in a shell.
      inv.payload = heredoc(st, heredocs_before++);
    } else if (w == "<<<") {
      inv.payload.reset();
      if (j + 1 < t.size() && !command_end(t[j + 1])) inv.payload = t[++j];
    } else if (is_redirect_with_target(w)) {
      if (j + 1 < t.size() && !command_end(t[j + 1])) ++j;
    } else if (char c = first_non_digit(w); c == '<' || c == '>') {
      // A redirect with its target in the same word, such as 2>&1, is not an argument.
      continue;
    } else {
      inv.args.push_back(w);
    }
  }
  // The call's own redirect goes before the pipe.
  if (piped && !inv.payload) inv.payload = piped_payload(st, prev_begin, prev_end);
  return inv;
}

// The first match wins. Both "--from x" and "--from=x" give "x"; "--from" as the last word has no
// value and is passed over. The size check guards the read of the "=" and keeps a longer option
// name from matching.
std::optional<std::string> option_value(const std::vector<std::string>& args, std::string_view name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view w = args[i];
    if (w == name && i + 1 < args.size()) return args[i + 1];
    if (w.size() > name.size() && w.starts_with(name) && w[name.size()] == '=') return std::string(w.substr(name.size() + 1));
  }
  return std::nullopt;
}

// Picks between a call's words and its piped text. A lone "-" stands for standard input and gives
// nullopt when nothing was piped. Only the end is trimmed, so leading indentation stays.
std::optional<std::string> payload_text(const std::vector<std::string>& words, bool use_input,
                                        const std::optional<std::string>& piped) {
  std::string joined = join(words, 0, words.size(), " ");
  // With no piped text, "--stdin" falls back to the words: agents pass the text as an argument
  // ("--stdin \"$(cat <<EOF ...)\"") as often as on standard input.
  std::string text = joined == "-" || (use_input && piped) ? piped.value_or(std::string()) : joined;
  text = trim_end_white(text);
  if (text.empty() || only_white(text)) return std::nullopt;
  return text;
}

// Splits the words into positional ones and long options, so options may stand anywhere, then goes
// by the first two positional words. Unknown subcommands mostly give nullopt, while hosts and
// devices fall back to their listing.
std::optional<CorvexCommand> parse_subcommand(const std::vector<std::string>& args,
                                              const std::optional<std::string>& payload) {
  std::vector<std::string> positional, names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& w = args[i];
    // Short words stay positional, so "-" can stand for standard input and an empty argument keeps
    // its place.
    if (w.size() < 2) {
      positional.push_back(w);
    } else if (w.starts_with("--")) {
      std::size_t eq = w.find('=');
      names.push_back(w.substr(0, eq));
      // The value goes with its option: "tab new --from x hi" leaves tab, new and hi as positional
      // words.
      if (eq == std::string::npos && is_value_option(names.back())) ++i;
    } else if (w != "<<") {
      // Short options such as "-x" land here as well. A "<<" is left out because agent_scan passes
      // raw tokens, where find_invocation has already removed it.
      positional.push_back(w);
    }
  }
  auto has = [&](std::string_view n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  if (positional.empty()) return std::nullopt;
  const std::string& cmd = positional[0];
  const std::string* sub = positional.size() > 1 ? &positional[1] : nullptr;
  // The min keeps the start within range when there is only one positional word.
  std::vector<std::string> rest(positional.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(positional.size())),
                                positional.end());
  const bool stdin_flag = has("--stdin");
  // text prefers the words unless "-" or "--stdin" asks for the piped text; piped never looks at
  // the words.
  auto text = [&](const std::vector<std::string>& words) { return payload_text(words, stdin_flag, payload); };
  auto piped = [&] { return payload_text({}, true, payload); };
  auto simple = [](std::string_view s) -> std::optional<CorvexCommand> { return Simple{s}; };

  if (cmd == "send") {
    if (!sub || *sub == "-") return std::nullopt;
    return Send{text(rest), *sub};
  }
  if (cmd == "hosts") {
    if (sub && *sub == "remove") return simple("Forgetting a remote host");
    if (sub && *sub == "add") return simple("Pairing with another host");
    return simple("Listing the hosts");
  }
  if (cmd == "devices") {
    if (sub && *sub == "revoke") return simple("Revoking a paired device");
    return simple("Listing the paired devices");
  }
  if (cmd == "pair") return simple("Making a pairing offer for a phone or another PC");
  if (cmd == "workspaces") return simple("Listing the workspaces");
  // From here on a subcommand is required; the commands above can do without one, or have returned
  // already.
  if (!sub) return std::nullopt;
  const std::string& s = *sub;

  if (cmd == "tab") {
    if (s == "new") {
      auto from = option_value(args, "--from");
      // Without "--from" the call is not recognised, since TabNew needs the value.
      if (!from) return std::nullopt;
      return TabNew{has("--agent"), text(rest), *from};
    }
    if (s == "show") return simple("Looking up a tab");
    if (s == "parent") return simple("Re-linking a tab under another");
    return std::nullopt;
  }
  if (cmd == "docs") {
    if (s == "tree" || s == "list") return simple("Listing the documents");
    if (s == "link") return simple("Linking a document");
    if (s == "search") return simple("Searching the documents");
    if (s == "unlink") return simple("Unlinking a document");
    Docs d;
    if (s == "read") d.action = DocAction::Read;
    else if (s == "write") d.action = DocAction::Write;
    else if (s == "create") d.action = DocAction::Create;
    else if (s == "rename") d.action = DocAction::Rename;
    else if (s == "move") d.action = DocAction::Move;
    else if (s == "delete") d.action = DocAction::Delete;
    else return std::nullopt;
    // The actions that remain all need a document name.
    if (rest.empty()) return std::nullopt;
    d.name = rest[0];
    switch (d.action) {
      case DocAction::Write:
        d.append = has("--append");
        d.payload = piped();
        break;
      case DocAction::Create:
        d.folder = has("--folder");
        // A folder has no content, so piped text is ignored for it.
        if (!d.folder) d.payload = piped();
        break;
      case DocAction::Rename:
        if (rest.size() > 1) d.target = rest[1];
        break;
      case DocAction::Move:
        // The destination is an option's value and so is not in `rest`, unlike the new name of a
        // rename.
        d.target = option_value(args, "--in");
        break;
      default:
        break;
    }
    return d;
  }
  if (cmd == "issues") {
    if (s == "create") return Issue{IssueAction::Create, std::nullopt, rest.empty() ? std::nullopt : std::optional(rest[0]), piped()};
    if (s == "update" || s == "comment") {
      Issue is{s == "update" ? IssueAction::Update : IssueAction::Comment, std::nullopt, std::nullopt, std::nullopt};
      // The key is optional. "issues comment ab-12 done" gives issue AB-12 and the text "done";
      // without a key the first word stays part of the comment and the issue is left unset.
      if (!rest.empty() && issue_key(rest[0])) {
        is.issue = upper(rest[0]);
        rest.erase(rest.begin());
      }
      if (is.action == IssueAction::Update) {
        // Piped text counts as the new description only when "--body" is given.
        if (has("--body")) is.payload = piped();
      } else {
        // A comment without words is read as "-", so it takes the piped text.
        is.payload = text(rest.empty() ? std::vector<std::string>{"-"} : rest);
      }
      return is;
    }
    if (s == "list") return simple("Listing the issues");
    if (s == "mine") return simple("Looking up its issues");
    if (s == "show") return simple("Reading an issue");
    if (s == "link") return simple("Linking an issue");
    if (s == "search") return simple("Searching the issues");
    if (s == "unlink") return simple("Unlinking an issue");
    if (s == "archive") return simple("Archiving an issue");
    if (s == "unarchive") return simple("Unarchiving an issue");
    return std::nullopt;
  }
  return std::nullopt;
}

// Stricter than unicode_assignment, with ASCII names only: "A_1=x" gives "A_1", "1A=x" gives
// nothing.
std::optional<std::string> assignment_name(std::string_view word) {
  std::size_t eq = word.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  std::string_view name = word.substr(0, eq);
  if (!ascii_letter(name[0]) && name[0] != '_') return std::nullopt;
  for (char c : name)
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_') return std::nullopt;
  return std::string(name);
}

// "$ID" and "${ID}" give "ID". "$1", "${ID" and "$ID/x" give nullopt, as the whole text has to be
// one variable.
std::optional<std::string> shell_variable_name(std::string_view text) {
  if (!text.starts_with('$')) return std::nullopt;
  std::string_view name = text.substr(1);
  if (name.starts_with('{')) {
    if (name.size() < 2 || !name.ends_with('}')) return std::nullopt;
    name = name.substr(1, name.size() - 2);
  }
  if (name.empty() || (!ascii_letter(name[0]) && name[0] != '_')) return std::nullopt;
  for (char c : name)
    if (!ascii_letter(c) && !ascii_digit(c) && c != '_') return std::nullopt;
  return std::string(name);
}

std::vector<std::string> curl_data_values(const std::vector<std::string>& words) {
  static constexpr std::array<std::string_view, 5> kOptions = {"-d", "--data", "--json", "--data-raw", "--data-binary"};
  static constexpr std::array<std::string_view, 4> kJoined = {"--data=", "--data-raw=", "--data-binary=", "--json="};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string_view w = words[i];
    if (std::find(kOptions.begin(), kOptions.end(), w) != kOptions.end()) {
      // An option at the very end adds an empty value.
      out.push_back(i + 1 < words.size() ? words[i + 1] : std::string());
      continue;
    }
    for (std::string_view p : kJoined) {
      if (w.starts_with(p)) {
        out.emplace_back(w.substr(p.size()));
        break;
      }
    }
  }
  return out;
}

// Prefers the explicit command and otherwise takes the display text after "Bash: ". The result is
// the first call as parsed, or an AgentStart when the text shows an agent being started: by a scan
// hit, by a parsed "tab new --agent", or by a send to a variable that the same text assigns.
std::optional<CorvexCommand> analyze(std::string_view display, std::optional<std::string_view> command) {
  std::string_view cmd;
  if (command && !command->empty()) {
    cmd = *command;
  } else if (display.starts_with("Bash: ")) {
    cmd = display.substr(6);
  } else {
    return std::nullopt;
  }

  std::optional<CorvexCommand> p;
  if (auto inv = find_invocation(cmd)) p = parse_subcommand(inv->args, inv->payload);
  const std::vector<std::string> tokens = tokenize(cmd).tokens;
  std::optional<ScanFind> scan = agent_scan(tokens);

  std::optional<Send> send;
  if (p && std::holds_alternative<Send>(*p)) {
    send = std::get<Send>(*p);
  } else if (auto start = last_send_start(cmd)) {
    // The first call is not a send, so the text is parsed again from its last one.
    if (auto inv = find_invocation(cmd.substr(*start))) {
      auto s = parse_subcommand(inv->args, inv->payload);
      if (s && std::holds_alternative<Send>(*s)) send = std::get<Send>(*s);
    }
  }

  bool link = false;
  if (send) {
    if (auto var = shell_variable_name(send->target)) {
      // The send's target is assigned in the same text, which ties the message to the call that
      // produced the value.
      link = std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return assignment_name(t) == var; });
    }
  }
  const TabNew* p_agent = nullptr;
  if (p) {
    if (auto* tab = std::get_if<TabNew>(&*p); tab && tab->agent) p_agent = tab;
  }
  // Nothing points to a new agent, so the plain parse stands, and it may be empty.
  if (!scan && !p_agent && !link) return p;

  AgentStart a;
  if (scan) a.space = scan->space;
  // A curl hit carries no `from`, so the parsed call's value is used when there is one.
  a.from = scan && scan->from ? scan->from : (p_agent ? std::optional(p_agent->from) : std::nullopt);
  // A message tied to the start goes before a prompt on the start itself: ID=$(corvex tab new
  // --agent --from x); corvex send $ID "hi" gives from "x" and prompt "hi".
  if (send && send->payload && (scan || link)) a.prompt = send->payload;
  else if (scan && scan->prompt) a.prompt = scan->prompt;
  else if (p_agent) a.prompt = p_agent->payload;
  return a;
}

// Gives [start, end) byte offsets into s for the tool's name in command position: "cd x &&
// /bin/corvex send" gives {13, 19}, without the path. It reads the raw text because the offsets
// have to fit it.
std::vector<std::pair<std::size_t, std::size_t>> command_word_ranges(std::string_view s) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  auto separator = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '&' || c == '(' || c == ')' || c == ';' || c == '|';
  };
  bool position = true;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == ')') {
      ++i;
      continue;
    }
    if (c == '\n' || c == '(' || c == ';' || c == '|') {
      position = true;
      ++i;
      continue;
    }
    if (c == '&') {
      position = true;
      i += i + 1 < n && s[i + 1] == '&' ? 2 : 1;
      continue;
    }
    // The byte here is not a separator, so the loop below moves at least once and the word is
    // never empty.
    std::size_t start = i;
    bool quoted = false;
    while (i < n) {
      char d = s[i];
      if (d == '\'' || d == '"') {
        quoted = true;
        // Separators inside quotes belong to the word; an unclosed quote runs to the end of the
        // text.
        std::size_t close = s.find(d, i + 1);
        i = close == std::string_view::npos ? n : close + 1;
        continue;
      }
      if (separator(d)) {
        // The "&" of "2>&1" is part of the redirect. Without this test it would put "1" in command
        // position.
        if (d == '&' && i > start && (s[i - 1] == '<' || s[i - 1] == '>')) {
          ++i;
          continue;
        }
        break;
      }
      ++i;
    }
    std::string_view word = s.substr(start, i - start);
    if (!position) continue;
    // As in find_invocation these keep command position, but here sudo does too.
    if (unicode_assignment(word, true) || prefix_word(word, true) || word[0] == '-' || all_ascii_digits(word)) continue;
    // A path with a quoted part is not marked, though it still uses up the command position.
    if (word == kProductWord || (word.size() > kProductWord.size() && word.ends_with("/corvex") && !quoted)) {
      out.emplace_back(i - kProductWord.size(), i);
    }
    position = false;
  }
  return out;
}

}  // namespace corvex_command
