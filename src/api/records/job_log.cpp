/*
 * Describes how the log of a CI job is read from JSON and answers small questions about the
 * result. The tables nest: a job reads its steps, a step its lines, a line its kind and spans, and
 * a span its colours, so reading a job goes through all of them. The colour, prefix and address
 * helpers work on values already at hand and keep no state.
 */
#include "api/records/job_log.h"

#include "api/records/diff.h"
#include "api/records/read.h"

namespace api {

JSON_TYPE(CheckLogLineKind) {
  using K = CheckLogLineKind;
  // wire_name takes its words from this same table, so a new enumerator needs a pair here to have
  // a word in either direction.
  static const json::Enum<K> e("CheckLogLineKind", {{"plain", K::Plain},
                                                    {"group", K::Group},
                                                    {"command", K::Command},
                                                    {"error", K::Error},
                                                    {"warning", K::Warning},
                                                    {"notice", K::Notice},
                                                    {"debug", K::Debug}});
  return e;
}
std::string_view wire_name(CheckLogLineKind kind) { return records::enum_table<CheckLogLineKind>().name_of(kind); }

// The integer form is tried first: 7 is an index, "7" a colour text.
JSON_TYPE(CheckLogColor) {
  static const auto u = json::Untagged<CheckLogColor>("CheckLogColor").variant<std::uint8_t>().variant<std::string>();
  return u;
}

std::optional<std::uint8_t> CheckLogColor::terminal_color() const {
  // The pointer is null when the colour is a text, so it is tested before it is read. Index 15 is
  // returned; 16 gives none.
  if (const std::uint8_t* i = palette_index(); i && *i < 16) return *i;
  return std::nullopt;
}

std::optional<std::uint32_t> CheckLogColor::rgb() const {
  // A palette index is not translated to RGB here; it gives none, and the caller has to resolve it
  // by its own palette.
  if (const std::string* h = hex_text()) return parse_hex_color(*h);
  return std::nullopt;
}

// Every field after "text" has a default, also when the array form ends early.
JSON_TYPE(CheckLogSpan) {
  using S = CheckLogSpan;
  static const auto r = json::Record<S>("CheckLogSpan")
                            .required("text", &S::text)
                            .optional_default("fg", &S::fg)
                            .optional_default("bg", &S::bg)
                            .defaulted("bold", &S::bold)
                            .defaulted("dim", &S::dim)
                            .defaulted("italic", &S::italic)
                            .defaulted("underline", &S::underline);
  return r;
}

JSON_TYPE(CheckLogLine) {
  using L = CheckLogLine;
  // The order of the fields is also their order in the array form. "depth" is required although
  // the optional "spans" stands before it, so an array has to reach at least that far.
  static const auto r = json::Record<L>("CheckLogLine")
                            .required("n", &L::n)
                            .required("kind", &L::kind)
                            .required("text", &L::text)
                            .optional_default("spans", &L::spans)
                            .required("depth", &L::depth)
                            .optional_default("group", &L::group);
  return r;
}

JSON_TYPE(CheckLogStep) {
  using S = CheckLogStep;
  static const auto r = json::Record<S>("CheckLogStep")
                            .required("number", &S::number)
                            .required("name", &S::name)
                            .required("lines", &S::lines)
                            .required("dropped", &S::dropped);
  return r;
}

JSON_TYPE(CheckJobLog) {
  using J = CheckJobLog;
  // Both flags are required, so a false in a record that was read came from the sender and not
  // from the struct's initialiser.
  static const auto r = json::Record<J>("CheckJobLog")
                            .required("jobId", &J::job_id)
                            .required("complete", &J::complete)
                            .required("available", &J::available)
                            .required("steps", &J::steps);
  return r;
}

std::string_view CheckLogLine::prefix() const {
  // The returned views point at string literals and stay valid for the whole run. A new kind has
  // an empty prefix until it gets a case of its own.
  switch (kind) {
    case CheckLogLineKind::Error: return "Error: ";
    case CheckLogLineKind::Warning: return "Warning: ";
    case CheckLogLineKind::Notice: return "Notice: ";
    default: return {};
  }
}

std::string check_log_line_url(std::string_view job_url, std::uint32_t step, std::uint32_t line) {
  return std::string(job_url) + "#step:" + std::to_string(step) + ":" + std::to_string(line);
}

corvex::Result<CheckLogSpan> CheckLogSpan::from_json(std::string_view t) { return records::read_text<CheckLogSpan>(t); }
corvex::Result<CheckLogLine> CheckLogLine::from_json(std::string_view t) { return records::read_text<CheckLogLine>(t); }
corvex::Result<CheckLogStep> CheckLogStep::from_json(std::string_view t) { return records::read_text<CheckLogStep>(t); }
corvex::Result<CheckJobLog> CheckJobLog::from_json(std::string_view t) { return records::read_text<CheckJobLog>(t); }

}  // namespace api
