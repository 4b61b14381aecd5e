/*
 * Maps the import records to their JSON keys and implements their readers. Each table is built
 * once and decides which keys must be present and which fall back to an empty value. SetupImports
 * is the outermost record and pulls in the tables of the sources, tools, projects and last result,
 * so a change to an inner table also changes what the outer read accepts.
 */
#include "api/records/import.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(ImportSource) {
  using S = ImportSource;
  // Only the tool and its status must be present. An object with just those two reads with no
  // paths, no detail, zero projects and no missing folders.
  static const auto r = json::Record<S>("ImportSource")
                            .required("tool", &S::tool)
                            .required("status", &S::status)
                            .defaulted("paths", &S::paths)
                            .optional_default("detail", &S::detail)
                            .defaulted("projects", &S::projects)
                            .defaulted("missingFolders", &S::missing_folders);
  return r;
}

JSON_TYPE(ImportTool) {
  using T = ImportTool;
  static const auto r = json::Record<T>("ImportTool").required("tool", &T::tool).required("projects", &T::projects);
  return r;
}

JSON_TYPE(ImportableProject) {
  using P = ImportableProject;
  // The four required keys identify the project. Branch and repoPath stay empty when left out, and
  // that holds for a "worktree" too, because the table does not tie them to the kind.
  static const auto r = json::Record<P>("ImportableProject")
                            .required("sources", &P::sources)
                            .required("name", &P::name)
                            .required("path", &P::path)
                            .required("kind", &P::kind)
                            .optional_default("branch", &P::branch)
                            .optional_default("repoPath", &P::repo_path)
                            .defaulted("added", &P::added)
                            .defaulted("tabs", &P::tabs)
                            .defaulted("agents", &P::agents);
  return r;
}

JSON_TYPE(ImportOutcome) {
  using O = ImportOutcome;
  // The space id and the error are independent of the status here: the table accepts "imported"
  // without a "spaceId" and a failure without an "error". Callers must test both before use.
  static const auto r = json::Record<O>("ImportOutcome")
                            .required("path", &O::path)
                            .required("name", &O::name)
                            .required("status", &O::status)
                            .optional_default("spaceId", &O::space_id)
                            .optional_default("error", &O::error)
                            .defaulted("tabs", &O::tabs)
                            .defaulted("agents", &O::agents)
                            .defaulted("notes", &O::notes);
  return r;
}

JSON_TYPE(ImportResult) {
  using R = ImportResult;
  // Every key may be missing, so an empty object reads as a result at time 0 with no projects and
  // zero counts. Each outcome inside "projects" still needs its path, name and status.
  static const auto r = json::Record<R>("ImportResult")
                            .defaulted("at", &R::at)
                            .defaulted("projects", &R::projects)
                            .defaulted("imported", &R::imported)
                            .defaulted("failed", &R::failed)
                            .defaulted("tabs", &R::tabs)
                            .defaulted("agents", &R::agents);
  return r;
}

JSON_TYPE(SetupImports) {
  using S = SetupImports;
  // An empty object is accepted here too and gives three empty lists and no last result, which
  // differs from a last result whose counts are all zero.
  static const auto r = json::Record<S>("SetupImports")
                            .defaulted("sources", &S::sources)
                            .defaulted("tools", &S::tools)
                            .defaulted("projects", &S::projects)
                            .optional_default("last", &S::last);
  return r;
}

corvex::Result<ImportSource> ImportSource::from_json(std::string_view t) { return records::read_text<ImportSource>(t); }
corvex::Result<ImportTool> ImportTool::from_json(std::string_view t) { return records::read_text<ImportTool>(t); }
corvex::Result<ImportableProject> ImportableProject::from_json(std::string_view t) { return records::read_text<ImportableProject>(t); }
corvex::Result<ImportOutcome> ImportOutcome::from_json(std::string_view t) { return records::read_text<ImportOutcome>(t); }
corvex::Result<ImportOutcome> ImportOutcome::from_value(const json::Value& v) { return records::read_value<ImportOutcome>(v); }
corvex::Result<ImportResult> ImportResult::from_json(std::string_view t) { return records::read_text<ImportResult>(t); }
corvex::Result<ImportResult> ImportResult::from_value(const json::Value& v) { return records::read_value<ImportResult>(v); }
corvex::Result<SetupImports> SetupImports::from_json(std::string_view t) { return records::read_text<SetupImports>(t); }

}  // namespace api
