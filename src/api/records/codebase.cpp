/*
 * Describes the codebase records to the JSON reader, reads them from text and joins a listed file
 * to its folder. No member here is registered as required, so an object with members left out is
 * filled from fallbacks instead of being refused. Code that uses these records should therefore
 * expect empty paths and zero counts.
 */
#include "api/records/codebase.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(CodebaseListing) {
  static const auto r = json::Record<CodebaseListing>("CodebaseListing")
                            .defaulted("folder", &CodebaseListing::folder)
                            .defaulted("files", &CodebaseListing::files)
                            .defaulted("capped", &CodebaseListing::capped, false);
  return r;
}

JSON_TYPE(CodebaseMapFile) {
  // Counts fall back to 0 and flags to false, which means a missing number cannot be told from a
  // real 0 after reading. Only `language` keeps the difference, as an optional.
  static const auto r = json::Record<CodebaseMapFile>("CodebaseMapFile")
                            .defaulted("path", &CodebaseMapFile::path)
                            .optional_default("language", &CodebaseMapFile::language)
                            .defaulted("lines", &CodebaseMapFile::lines, uint64_t{0})
                            .defaulted("written", &CodebaseMapFile::written, false)
                            .defaulted("changed", &CodebaseMapFile::changed, false)
                            .defaulted("importers", &CodebaseMapFile::importers, uint64_t{0})
                            .defaulted("imports", &CodebaseMapFile::imports, uint64_t{0});
  return r;
}

JSON_TYPE(CodebaseFiles) {
  static const auto r = json::Record<CodebaseFiles>("CodebaseFiles")
                            .defaulted("folder", &CodebaseFiles::folder)
                            .optional_default("commit", &CodebaseFiles::commit)
                            .defaulted("truncated", &CodebaseFiles::truncated, false)
                            .defaulted("files", &CodebaseFiles::files)
                            .defaulted("links", &CodebaseFiles::links);
  return r;
}

JSON_TYPE(CodebaseFileMatch) {
  static const auto r = json::Record<CodebaseFileMatch>("CodebaseFileMatch")
                            .defaulted("path", &CodebaseFileMatch::path)
                            .defaulted("importers", &CodebaseFileMatch::importers, uint64_t{0})
                            .defaulted("imports", &CodebaseFileMatch::imports, uint64_t{0});
  return r;
}

JSON_TYPE(CodebaseFile) {
  static const auto r = json::Record<CodebaseFile>("CodebaseFile")
                            .defaulted("path", &CodebaseFile::path)
                            .optional_default("language", &CodebaseFile::language)
                            .defaulted("lines", &CodebaseFile::lines, uint64_t{0})
                            .defaulted("importers", &CodebaseFile::importers)
                            .defaulted("imports", &CodebaseFile::imports)
                            .defaulted("nearby", &CodebaseFile::nearby);
  return r;
}

std::string CodebaseListing::full_path(std::string_view file) const {
  // A view into `folder`, so trimming its trailing slashes leaves the member itself unchanged.
  std::string_view base = folder;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  std::string out;
  // Room for the exact result, so the appends need no further allocation: "/srv/app//" is trimmed
  // to 8 characters, and with the slash and "src/a.cpp" makes the 18 of "/srv/app/src/a.cpp".
  out.reserve(base.size() + 1 + file.size());
  // The slash is added even when the base was trimmed to nothing, which keeps the root folder
  // right: "/" and "a.cpp" give "/a.cpp". `file` is appended as it comes.
  out.append(base).append("/").append(file);
  return out;
}

corvex::Result<CodebaseListing> CodebaseListing::from_json(std::string_view text) {
  return records::read_text<CodebaseListing>(text);
}
corvex::Result<CodebaseFiles> CodebaseFiles::from_json(std::string_view text) {
  return records::read_text<CodebaseFiles>(text);
}
corvex::Result<std::vector<CodebaseFileMatch>> CodebaseFileMatch::list_from_json(std::string_view text) {
  // The text is read as an array of matches, and the result is either the whole list or a failure.
  return records::read_text<std::vector<CodebaseFileMatch>>(text);
}
corvex::Result<CodebaseFile> CodebaseFile::from_json(std::string_view text) {
  return records::read_text<CodebaseFile>(text);
}

}  // namespace api
