/*
 * Reads what is known of program releases: the latest one, the running one, a listed change and
 * the summary of a changelog. The tables differ mainly in how much they insist on, from two
 * required fields for the latest release to none for the running one. Each record can be read from
 * text or from a parsed value, and some also from text that may hold no record at all.
 */
#include "api/records/release.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(ChangelogSummary) {
  using C = ChangelogSummary;
  // Nothing is required, so an empty object is a valid summary without a headline or sections.
  static const auto r = json::Record<C>("ChangelogSummary")
                            .optional_default("headline", &C::headline)
                            .defaulted("sections", &C::sections);
  return r;
}

JSON_TYPE(LatestRelease) {
  using L = LatestRelease;
  // Without a version and a url the read fails; the array form needs just these two elements
  // first.
  static const auto r = json::Record<L>("LatestRelease")
                            .required("version", &L::version)
                            .required("url", &L::url)
                            .optional_default("publishedAt", &L::published_at)
                            .defaulted("prerelease", &L::prerelease)
                            .defaulted("notesExcerpt", &L::notes_excerpt);
  return r;
}

JSON_TYPE(RunningRelease) {
  using R = RunningRelease;
  // An empty object succeeds and leaves the version at its default, so callers can't take a
  // successful read as proof that the version is known. There is no "url" here, which makes
  // "publishedAt" the second array element, not the third as in LatestRelease and ReleaseChange.
  static const auto r = json::Record<R>("RunningRelease")
                            .defaulted("version", &R::version)
                            .optional_default("publishedAt", &R::published_at)
                            .optional_default("changelog", &R::changelog)
                            .optional_default("summary", &R::summary);
  return r;
}

JSON_TYPE(ReleaseChange) {
  using C = ReleaseChange;
  // Only "version" is required: ["1.2.0"] is a whole change. The first four keys stand in the same
  // order as in LatestRelease, but the fifth is "changelog" here and "notesExcerpt" there, so the
  // array forms are not interchangeable.
  static const auto r = json::Record<C>("ReleaseChange")
                            .required("version", &C::version)
                            .defaulted("url", &C::url)
                            .optional_default("publishedAt", &C::published_at)
                            .defaulted("prerelease", &C::prerelease)
                            .optional_default("changelog", &C::changelog)
                            .optional_default("summary", &C::summary);
  return r;
}

corvex::Result<ChangelogSummary> ChangelogSummary::from_json(std::string_view t) { return records::read_text<ChangelogSummary>(t); }
corvex::Result<ChangelogSummary> ChangelogSummary::from_value(const json::Value& v) { return records::read_value<ChangelogSummary>(v); }
corvex::Result<LatestRelease> LatestRelease::from_json(std::string_view t) { return records::read_text<LatestRelease>(t); }
corvex::Result<LatestRelease> LatestRelease::from_value(const json::Value& v) { return records::read_value<LatestRelease>(v); }
corvex::Result<RunningRelease> RunningRelease::from_json(std::string_view t) { return records::read_text<RunningRelease>(t); }
corvex::Result<RunningRelease> RunningRelease::from_value(const json::Value& v) { return records::read_value<RunningRelease>(v); }
corvex::Result<ReleaseChange> ReleaseChange::from_json(std::string_view t) { return records::read_text<ReleaseChange>(t); }
// The optional readers have two layers to test: the Result tells whether the text could be read,
// and the optional inside it whether there was a record. A successful Result may thus still be
// empty, which the plain from_json can't express.
corvex::Result<std::optional<ChangelogSummary>> ChangelogSummary::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<ChangelogSummary>>(t);
}
corvex::Result<std::optional<LatestRelease>> LatestRelease::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<LatestRelease>>(t);
}
corvex::Result<std::optional<RunningRelease>> RunningRelease::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<RunningRelease>>(t);
}
corvex::Result<ReleaseChange> ReleaseChange::from_value(const json::Value& v) { return records::read_value<ReleaseChange>(v); }

}  // namespace api
