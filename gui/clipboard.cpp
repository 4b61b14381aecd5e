#include "gui/clipboard.h"

#include <cctype>
#include <cstdio>

namespace gui::clipboard_format {

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Trailing NULs go as well, so a list that ends in a C terminator still parses.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n' || s.back() == '\0'))
    s.remove_suffix(1);
  return s;
}

// The text needs no newline at its end, and one there adds no empty line: "a\n\nb\n" gives "a", ""
// and "b". Empty text never calls f.
template <class F>
void for_each_line(std::string_view text, F f) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    f(trim(line));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
}

}  // namespace

std::string file_uri(const std::filesystem::path& path) {
  std::string out = "file://";
  // Unsigned matters: a byte such as 0xC3 held in a signed char would print as FFFFFFC3 and not
  // fit buf.
  for (unsigned char c : path.string()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

std::optional<std::filesystem::path> path_of_file_uri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return std::nullopt;
  uri.remove_prefix(scheme.size());
  // The host: empty or "localhost" is this machine; another host's file is not ours to open.
  std::size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  // The slash stays, as the first character of the path.
  uri.remove_prefix(slash);
  std::string out;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    // An escape counts only with two hex digits after it: %20 gives 2 * 16 + 0 = 32, a space,
    // while the % in "100%" stays as it is.
    if (uri[i] == '%' && i + 2 < uri.size() && hex(uri[i + 1]) >= 0 && hex(uri[i + 2]) >= 0) {
      char c = static_cast<char>(hex(uri[i + 1]) * 16 + hex(uri[i + 2]));
      if (c == '\0') return std::nullopt;
      out.push_back(c);
      i += 2;
    } else if (uri[i] == '?' || uri[i] == '#') {
      break;  // a query or fragment is not part of the path
    } else {
      out.push_back(uri[i]);
    }
  }
  if (out.empty() || out.front() != '/') return std::nullopt;
  return std::filesystem::path(out);
}

std::vector<std::filesystem::path> parse_uri_list(std::string_view text) {
  std::vector<std::filesystem::path> out;
  for_each_line(text, [&](std::string_view line) {
    if (line.empty() || line.front() == '#') return;
    if (auto p = path_of_file_uri(line)) out.push_back(std::move(*p));
  });
  return out;
}

std::string format_uri_list(const std::vector<std::filesystem::path>& paths) {
  std::string out;
  for (const auto& p : paths) out += file_uri(p) + "\r\n";
  return out;
}

std::optional<ClipboardPaths> parse_copied_files(std::string_view text) {
  ClipboardPaths out;
  bool first = true;
  bool ok = true;
  // The first line decides the format, even when it is empty. The callback cannot stop the walk,
  // so ok records a bad first line and the result is dropped at the end.
  for_each_line(text, [&](std::string_view line) {
    if (first) {
      first = false;
      if (line == "cut") out.cut = true;
      else if (line != "copy") ok = false;
      return;
    }
    if (line.empty()) return;
    if (auto p = path_of_file_uri(line)) out.paths.push_back(std::move(*p));
  });
  if (!ok || out.paths.empty()) return std::nullopt;
  return out;
}

std::string format_copied_files(const ClipboardPaths& paths) {
  std::string out = paths.cut ? "cut" : "copy";
  for (const auto& p : paths.paths) out += "\n" + file_uri(p);
  return out;
}

}  // namespace gui::clipboard_format
