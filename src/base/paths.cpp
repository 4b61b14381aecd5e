/*
 * Turns paths into the form the interface shows. Each function starts by working on copies or
 * views, so the caller's strings stay untouched, and abbreviate_home compares path and home only
 * after both went through the same clean-up.
 */
#include "base/paths.h"

#include <algorithm>

namespace paths {

namespace {
std::string slashes(std::string_view path) {
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}
void drop_trailing(std::string& p) {
  while (!p.empty() && p.back() == '/') p.pop_back();
}
// Like normalize, but a path of separators only stays "/".
std::string display_form(std::string_view path) {
  std::string p = slashes(path);
  bool had = !p.empty();
  drop_trailing(p);
  if (p.empty() && had) p = "/";
  return p;
}
}  // namespace

std::string normalize(std::string_view path) {
  std::string p = slashes(path);
  drop_trailing(p);
  return p;
}

std::string abbreviate_home(std::string_view path, std::optional<std::string_view> home) {
  std::string p = display_form(path);
  if (!home) return p;
  if (p == display_form(*home)) return "~";
  // A home of "/" becomes empty here, which skips the prefix test, so "/etc" is not shown as
  // "~/etc".
  std::string h = normalize(*home);
  // The separator check keeps "/home/alex" from passing as a folder beneath "/home/al".
  if (!h.empty() && p.size() > h.size() && p.compare(0, h.size(), h) == 0 && p[h.size()] == '/') {
    std::string_view rest = std::string_view(p).substr(h.size());
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (!rest.empty()) return "~/" + std::string(rest);
  }
  return p;
}

bool contains_folder(const std::vector<std::string>& folders, std::string_view path) {
  for (const std::string& f : folders) {
    std::string_view v = f;
    while (!v.empty() && v.back() == '/') v.remove_suffix(1);
    // Only the folder side is trimmed, so a path given as "/a/" does not match the folder "/a".
    if (v == path) return true;
  }
  return false;
}

}  // namespace paths
