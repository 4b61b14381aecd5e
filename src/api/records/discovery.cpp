/*
 * Reads the settings and results of the search for repositories, and works out whether an edited
 * list of search roots differs from the current one. A listing nests the configuration, the roots
 * and the repositories, each with its own field table, so one read_text call fills the whole tree.
 * The mode words live in one table that the reader and wire_name share.
 */
#include "api/records/discovery.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {
namespace {

// Built on the first call and kept for the life of the program, so the reference it returns stays
// valid.
const json::Enum<DiscoveryMode>& mode_table() {
  static const json::Enum<DiscoveryMode> e(
      "DiscoveryMode", {{"curated", DiscoveryMode::Curated}, {"both", DiscoveryMode::Both}, {"all", DiscoveryMode::All}});
  return e;
}

// The result is a view into the caller's text, not a copy, and must not outlive it.
std::string_view trim(std::string_view s) {
  const char* space = " \t\r\n\f\v";
  auto start = s.find_first_not_of(space);
  // Text that is empty or all white space ends here; otherwise the second search is sure to find a
  // character.
  if (start == std::string_view::npos) return {};
  auto end = s.find_last_not_of(space);
  // The end is the index of the last kept character, hence the + 1: " /a " has start 1 and end 2,
  // which gives two characters.
  return s.substr(start, end - start + 1);
}

}  // namespace

JSON_TYPE(DiscoveryMode) { return mode_table(); }
std::string_view wire_name(DiscoveryMode mode) { return mode_table().name_of(mode); }

JSON_TYPE(DiscoveryConfig) {
  using C = DiscoveryConfig;
  static const auto r = json::Record<C>("DiscoveryConfig")
                            .required("roots", &C::roots)
                            .required("depth", &C::depth)
                            .required("mode", &C::mode)
                            .required("hidden", &C::hidden);
  return r;
}

JSON_TYPE(DiscoveryRoot) {
  using R = DiscoveryRoot;
  // realPath and detail may be absent; without a detail, problem_text() makes up its own sentence.
  static const auto r = json::Record<R>("DiscoveryRoot")
                            .required("path", &R::path)
                            .optional("realPath", &R::real_path)
                            .required("status", &R::status)
                            .optional("detail", &R::detail)
                            .required("truncated", &R::truncated)
                            .required("repositories", &R::repositories);
  return r;
}

JSON_TYPE(DiscoveredWorktree) {
  using W = DiscoveredWorktree;
  static const auto r = json::Record<W>("DiscoveredWorktree")
                            .required("path", &W::path)
                            .optional("branch", &W::branch)
                            .optional("spaceId", &W::space_id);
  return r;
}

JSON_TYPE(DiscoveredRepository) {
  using R = DiscoveredRepository;
  // A repository without a branch or a space still reads, with those members empty, but its
  // worktree list must be sent even if it is empty.
  static const auto r = json::Record<R>("DiscoveredRepository")
                            .required("name", &R::name)
                            .required("path", &R::path)
                            .optional("branch", &R::branch)
                            .required("root", &R::root)
                            .optional("spaceId", &R::space_id)
                            .required("hidden", &R::hidden)
                            .required("worktrees", &R::worktrees);
  return r;
}

JSON_TYPE(DiscoveryListing) {
  using L = DiscoveryListing;
  static const auto r = json::Record<L>("DiscoveryListing")
                            .required("config", &L::config)
                            .required("roots", &L::roots)
                            .required("repositories", &L::repositories);
  return r;
}

corvex::Result<DiscoveryConfig> DiscoveryConfig::from_json(std::string_view t) { return records::read_text<DiscoveryConfig>(t); }
corvex::Result<DiscoveryConfig> DiscoveryConfig::from_value(const json::Value& v) { return records::read_value<DiscoveryConfig>(v); }
corvex::Result<DiscoveryListing> DiscoveryListing::from_json(std::string_view t) { return records::read_text<DiscoveryListing>(t); }

std::string DiscoveryRoot::problem_text() const {
  // Tests for presence, not content: a detail that is an empty string is returned as it is.
  if (detail) return *detail;
  return path + ": the list may be incomplete.";
}

// Takes one root per line of the text field and drops blank lines. With current roots /a and /b,
// the field " /a\n\n/b\n" gives none, as only spacing differs. Order and duplicates do count as
// changes. An emptied field gives an empty list if there were roots before, which is not the same
// as none.
std::optional<std::vector<std::string>> changed_discovery_roots(std::string_view field,
                                                                const std::vector<std::string>& current) {
  std::vector<std::string> roots;
  while (!field.empty()) {
    auto nl = field.find('\n');
    // On the last line nl is npos, and substr then takes all that is left. Trimming also removes
    // the carriage return of a CRLF line end.
    std::string_view line = trim(field.substr(0, nl));
    // Copies the view into a string of its own, so the roots do not depend on the field's buffer.
    if (!line.empty()) roots.emplace_back(line);
    // Has to come before the remove_prefix: npos + 1 wraps to 0, which would remove nothing and
    // repeat the last line for ever.
    if (nl == std::string_view::npos) break;
    field.remove_prefix(nl + 1);
  }
  if (roots == current) return std::nullopt;
  return roots;
}

}  // namespace api
