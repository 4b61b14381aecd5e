/*
 * Turns the hub's JSON on agent providers into ProviderStatus records. One table ties each JSON
 * key to its member, and both entry points go through records::read_text, which finds that table
 * by type and hands back a corvex::Result.
 */
#include "api/records/provider.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// No field is required: each may be left out of the object form and wherever the array form ends.
JSON_TYPE(ProviderStatus) {
  // Built once, on the first read, and kept for later ones. The order of the calls is the order of
  // the array form, so ["x", "y"] fills tool and name and leaves the rest at their defaults; a
  // field added in the middle would shift the meaning of each later element.
  static const auto r = json::Record<ProviderStatus>("ProviderStatus")
                            .defaulted("tool", &ProviderStatus::tool)
                            .defaulted("name", &ProviderStatus::name)
                            .optional_default("path", &ProviderStatus::path)
                            .optional_default("version", &ProviderStatus::version)
                            .defaulted("signIn", &ProviderStatus::sign_in)
                            .optional_default("account", &ProviderStatus::account)
                            .defaulted("hooks", &ProviderStatus::hooks, false)
                            .defaulted("resume", &ProviderStatus::resume, false)
                            .defaulted("seats", &ProviderStatus::seats, false)
                            .defaulted("modelInput", &ProviderStatus::model_input)
                            .defaulted("models", &ProviderStatus::models)
                            .defaulted("efforts", &ProviderStatus::efforts)
                            .optional_default("install", &ProviderStatus::install)
                            .optional_default("login", &ProviderStatus::login)
                            .optional_default("docs", &ProviderStatus::docs)
                            .defaulted("custom", &ProviderStatus::custom, false);
  return r;
}

corvex::Result<ProviderStatus> ProviderStatus::from_json(std::string_view text) {
  return records::read_text<ProviderStatus>(text);
}
// Reads the array as one value: the caller gets the full list or a single error, not the entries
// that happened to parse.
corvex::Result<std::vector<ProviderStatus>> ProviderStatus::list_from_json(std::string_view text) {
  return records::read_text<std::vector<ProviderStatus>>(text);
}

}  // namespace api
