/*
 * Reads the small records nested in a pull request summary, and names review verdicts. Each type
 * has a table that the summary's reader reaches through the member's type, while the from_json and
 * from_value functions use the same table to read a part by itself.
 */
#include "api/records/pull_request_parts.h"

#include "api/records/read.h"

namespace api {

// Shares two words with ReviewDecision but is a type of its own: "commented" is valid only here
// and "review-required" only there.
JSON_TYPE(ReviewVerdict) {
  static const json::Enum<ReviewVerdict> e("ReviewVerdict", {{"approved", ReviewVerdict::Approved},
                                                             {"changes-requested", ReviewVerdict::ChangesRequested},
                                                             {"commented", ReviewVerdict::Commented}});
  return e;
}
std::string_view wire_name(ReviewVerdict verdict) {
  return records::enum_table<ReviewVerdict>().name_of(verdict);
}

JSON_TYPE(PullRequestCheckout) {
  using C = PullRequestCheckout;
  // Both fields are required, so a checkout is either whole or, in the records that hold it as
  // optional, absent.
  static const auto r = json::Record<C>("PullRequestCheckout").required("spaceId", &C::space_id).required("name", &C::name);
  return r;
}

JSON_TYPE(CheckCounts) {
  using C = CheckCounts;
  // A missing count is an error and is not taken as 0, although the members start at 0.
  static const auto r = json::Record<C>("CheckCounts")
                            .required("passed", &C::passed)
                            .required("failed", &C::failed)
                            .required("pending", &C::pending);
  return r;
}

JSON_TYPE(FailingCheck) {
  using F = FailingCheck;
  // Without the "url" key the link is none, but the array form still needs both elements.
  static const auto r = json::Record<F>("FailingCheck").required("name", &F::name).optional("url", &F::url);
  return r;
}

JSON_TYPE(PullRequestReview) {
  using R = PullRequestReview;
  // An unlisted verdict word fails the read; the member's initial Commented is no fallback for it.
  static const auto r =
      json::Record<R>("PullRequestReview").required("author", &R::author).required("verdict", &R::verdict);
  return r;
}

// from_json wants the whole text to be one JSON value, with only white space after it; from_value
// takes a value parsed earlier.
corvex::Result<PullRequestCheckout> PullRequestCheckout::from_json(std::string_view t) { return records::read_text<PullRequestCheckout>(t); }
corvex::Result<PullRequestCheckout> PullRequestCheckout::from_value(const json::Value& v) { return records::read_value<PullRequestCheckout>(v); }
corvex::Result<CheckCounts> CheckCounts::from_json(std::string_view t) { return records::read_text<CheckCounts>(t); }
corvex::Result<CheckCounts> CheckCounts::from_value(const json::Value& v) { return records::read_value<CheckCounts>(v); }
corvex::Result<FailingCheck> FailingCheck::from_json(std::string_view t) { return records::read_text<FailingCheck>(t); }
corvex::Result<FailingCheck> FailingCheck::from_value(const json::Value& v) { return records::read_value<FailingCheck>(v); }
corvex::Result<PullRequestReview> PullRequestReview::from_json(std::string_view t) { return records::read_text<PullRequestReview>(t); }
corvex::Result<PullRequestReview> PullRequestReview::from_value(const json::Value& v) { return records::read_value<PullRequestReview>(v); }

}  // namespace api
