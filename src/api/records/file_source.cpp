/*
 * Reads a file's editable text and the result of saving it, and words the notice for a file that
 * cannot be edited.
 */
#include "api/records/file_source.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// No member is required, so an answer that leaves some out still reads: a missing "editable"
// counts as false, and missing numbers become 0.
JSON_TYPE(FileSource) {
  static const auto r = json::Record<FileSource>("FileSource")
                            .defaulted("path", &FileSource::path)
                            .defaulted("editable", &FileSource::editable, false)
                            .optional_default("reason", &FileSource::reason)
                            .optional_default("text", &FileSource::text)
                            .defaulted("mtimeMs", &FileSource::mtime_ms, 0.0)
                            .defaulted("size", &FileSource::size, 0.0)
                            .defaulted("eol", &FileSource::eol);
  return r;
}

JSON_TYPE(FileSaveResult) {
  static const auto r = json::Record<FileSaveResult>("FileSaveResult")
                            .defaulted("mtimeMs", &FileSaveResult::mtime_ms, 0.0)
                            .defaulted("size", &FileSaveResult::size, 0.0);
  return r;
}

// Does not look at `editable`; the caller decides when the notice applies. A reason of "too large"
// gives "This file cannot be edited: too large", with no full stop added.
std::string FileSource::not_editable_text() const {
  if (reason) return "This file cannot be edited: " + *reason;
  return "This file cannot be edited.";
}

corvex::Result<FileSource> FileSource::from_json(std::string_view text) {
  return records::read_text<FileSource>(text);
}
corvex::Result<FileSaveResult> FileSaveResult::from_value(const json::Value& value) {
  return records::read_value<FileSaveResult>(value);
}

}  // namespace api
