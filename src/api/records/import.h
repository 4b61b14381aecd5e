/*
 * Declares the plain records for import sources, tools, candidate projects and outcomes, with
 * their readers and equality. SetupImports gathers the first three and may carry the ImportResult
 * of an earlier run, which in turn lists one ImportOutcome per project. Numbers and flags start at
 * zero or false, so a default-built record is fully initialised.
 */
#pragma once
// Projects that other tools on the hub's host offer for import, and the result of an import.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "result.h"
#include "json/value.h"

namespace api {

struct ImportSource {
  std::string tool;
  std::string status;  // "found", "missing", or the hub's other words
  std::vector<std::string> paths;
  std::optional<std::string> detail;
  // A count, unlike the list of the same name in SetupImports.
  std::uint32_t projects = 0;
  std::vector<std::string> missing_folders;

  static corvex::Result<ImportSource> from_json(std::string_view text);
  // Compares member by member, and the lists in order, so the same paths in another order make two
  // sources unequal.
  bool operator==(const ImportSource&) const = default;
};
JSON_TYPE(ImportSource);

struct ImportTool {
  std::string tool;
  std::uint32_t projects = 0;

  static corvex::Result<ImportTool> from_json(std::string_view text);
  bool operator==(const ImportTool&) const = default;
};
JSON_TYPE(ImportTool);

struct ImportableProject {
  std::vector<std::string> sources;
  std::string name;
  std::string path;
  std::string kind;  // "worktree", or any other word for a plain folder
  std::optional<std::string> branch;
  std::optional<std::string> repo_path;
  bool added = false;
  std::uint32_t tabs = 0;
  std::uint32_t agents = 0;

  // Exact, case-sensitive comparison: "worktree" gives true, while "Worktree" or an empty kind
  // counts as a plain folder.
  bool is_worktree() const { return kind == "worktree"; }

  static corvex::Result<ImportableProject> from_json(std::string_view text);
  bool operator==(const ImportableProject&) const = default;
};
JSON_TYPE(ImportableProject);

struct ImportOutcome {
  std::string path;
  std::string name;
  std::string status;  // "imported", or any other word when it was not
  std::optional<std::string> space_id;
  std::optional<std::string> error;
  std::uint32_t tabs = 0;
  std::uint32_t agents = 0;
  std::vector<std::string> notes;

  // Judges by the status word alone; whether a space id or an error is set does not matter.
  bool imported() const { return status == "imported"; }

  static corvex::Result<ImportOutcome> from_json(std::string_view text);
  static corvex::Result<ImportOutcome> from_value(const json::Value& value);
  bool operator==(const ImportOutcome&) const = default;
};
JSON_TYPE(ImportOutcome);

struct ImportResult {
  double at = 0.0;  // milliseconds since the Unix epoch
  std::vector<ImportOutcome> projects;
  // The totals are read from their own keys and not computed from the projects list, so nothing
  // here makes the two agree.
  std::uint32_t imported = 0;
  std::uint32_t failed = 0;
  std::uint32_t tabs = 0;
  std::uint32_t agents = 0;

  static corvex::Result<ImportResult> from_json(std::string_view text);
  static corvex::Result<ImportResult> from_value(const json::Value& value);
  bool operator==(const ImportResult&) const = default;
};
JSON_TYPE(ImportResult);

struct SetupImports {
  std::vector<ImportSource> sources;
  std::vector<ImportTool> tools;
  std::vector<ImportableProject> projects;
  // Empty when the answer carries no earlier result, so test it before reading its counts.
  std::optional<ImportResult> last;

  static corvex::Result<SetupImports> from_json(std::string_view text);
  bool operator==(const SetupImports&) const = default;
};
JSON_TYPE(SetupImports);

}  // namespace api
