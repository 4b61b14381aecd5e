/*
 * Maps the hub's update status to JSON and answers two questions about it that no single field
 * settles. The records nest: an UpdateStatus may carry a SelfUpdate, which may carry a
 * SelfUpdateProgress, and the latter two can also be read on their own. None of the three mappings
 * registers a required key, so the code that uses them has to cope with empty strings and absent
 * optionals.
 */
#include "api/records/update.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

JSON_TYPE(SelfUpdateProgress) {
  using P = SelfUpdateProgress;
  static const auto r = json::Record<P>("SelfUpdateProgress")
                            .defaulted("version", &P::version)
                            .defaulted("phase", &P::phase)
                            .defaulted("received", &P::received)
                            .defaulted("total", &P::total)
                            .defaulted("prompt", &P::prompt)
                            .optional_default("command", &P::command)
                            .optional_default("message", &P::message);
  return r;
}

JSON_TYPE(SelfUpdate) {
  using S = SelfUpdate;
  static const auto r = json::Record<S>("SelfUpdate")
                            .defaulted("available", &S::available)
                            .optional_default("method", &S::method)
                            .optional_default("reason", &S::reason)
                            .optional_default("progress", &S::progress);
  return r;
}

JSON_TYPE(UpdateStatus) {
  using U = UpdateStatus;
  static const auto r = json::Record<U>("UpdateStatus")
                            .defaulted("enabled", &U::enabled)
                            .defaulted("current", &U::current)
                            .defaulted("installed", &U::installed)
                            .defaulted("restartRequired", &U::restart_required)
                            .optional_default("latest", &U::latest)
                            .defaulted("updateAvailable", &U::update_available)
                            .optional_default("checkedAt", &U::checked_at)
                            .defaulted("changes", &U::changes)
                            .optional_default("installMode", &U::install_mode)
                            .optional_default("running", &U::running)
                            .optional_default("selfUpdate", &U::self_update);
  return r;
}

// The message is tested for presence before it is searched, so a missing one gives false. The
// match is a case-sensitive substring, which ties it to the hub's wording: "The prompt was
// closed." matches, "Prompt was closed" does not. Neither phase nor prompt is consulted.
bool SelfUpdateProgress::prompt_was_closed() const {
  return message && message->find("prompt was closed") != std::string::npos;
}

// A present install_mode settles the answer alone, even when it is empty or unfamiliar: "package"
// with enabled false gives false. Only when it is absent does enabled count, so a
// default-constructed UpdateStatus is taken for a source checkout.
bool UpdateStatus::is_source_checkout() const {
  if (install_mode) return *install_mode == "checkout";
  return !enabled;
}

corvex::Result<SelfUpdateProgress> SelfUpdateProgress::from_json(std::string_view t) { return records::read_text<SelfUpdateProgress>(t); }
corvex::Result<SelfUpdateProgress> SelfUpdateProgress::from_value(const json::Value& v) { return records::read_value<SelfUpdateProgress>(v); }
corvex::Result<SelfUpdate> SelfUpdate::from_json(std::string_view t) { return records::read_text<SelfUpdate>(t); }
corvex::Result<SelfUpdate> SelfUpdate::from_value(const json::Value& v) { return records::read_value<SelfUpdate>(v); }
// There are two levels to test here: a failed Result means the text could not be read, while a
// successful one may still hold an empty optional.
corvex::Result<std::optional<SelfUpdateProgress>> SelfUpdateProgress::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<SelfUpdateProgress>>(t);
}
corvex::Result<std::optional<SelfUpdate>> SelfUpdate::from_json_optional(std::string_view t) {
  return records::read_text<std::optional<SelfUpdate>>(t);
}
corvex::Result<UpdateStatus> UpdateStatus::from_json(std::string_view t) { return records::read_text<UpdateStatus>(t); }
corvex::Result<UpdateStatus> UpdateStatus::from_value(const json::Value& v) { return records::read_value<UpdateStatus>(v); }

}  // namespace api
