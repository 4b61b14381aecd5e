/*
 * Reads what the client learns about hosts from JSON: the hosts themselves, the outcome of
 * claiming one, pairing offers and connection reports. Each JSON_TYPE function describes one
 * record, and the functions at the end run the shared readers over raw text or over a value that
 * is already parsed. Three of the records have no reading function here and serve as tables for
 * use inside other records.
 */
#include "api/records/host.h"

#include "api/records/read.h"
#include "json/record.h"

namespace api {

// Only the id and the name are required, so a host with nothing else known still reads. The
// strings are the wire names and may not change with the C++ fields: "lastUrl" fills last_url.
JSON_TYPE(HubHost) {
  using H = HubHost;
  static const auto r = json::Record<H>("HubHost")
                            .required("id", &H::id)
                            .required("name", &H::name)
                            .defaulted("local", &H::local)
                            .optional_default("defaultName", &H::default_name)
                            .optional_default("icon", &H::icon)
                            .optional_default("appearance", &H::appearance)
                            .defaulted("urls", &H::urls)
                            .optional_default("publicKey", &H::public_key)
                            .optional_default("relayUrl", &H::relay_url)
                            .optional_default("lastUrl", &H::last_url);
  return r;
}

JSON_TYPE(ClaimedServer) {
  static const auto r = json::Record<ClaimedServer>("ClaimedServer")
                            .required("id", &ClaimedServer::id)
                            .required("name", &ClaimedServer::name)
                            .optional_default("publicKey", &ClaimedServer::public_key);
  return r;
}

// Token and server are both required, so an answer that carries a token but no server fails as a
// whole instead of giving a half-filled result.
JSON_TYPE(Claimed) {
  static const auto r =
      json::Record<Claimed>("Claimed").required("token", &Claimed::token).required("server", &Claimed::server);
  return r;
}

// The code and the link must both be there; "urls" falls back to its default when left off.
JSON_TYPE(PairingOffer) {
  static const auto r = json::Record<PairingOffer>("PairingOffer")
                            .required("code", &PairingOffer::code)
                            .required("link", &PairingOffer::link)
                            .defaulted("urls", &PairingOffer::urls);
  return r;
}

// Summary and action come as a pair: a failure that lacks either one does not read.
JSON_TYPE(HostConnectionFailure) {
  static const auto r = json::Record<HostConnectionFailure>("HostConnectionFailure")
                            .required("summary", &HostConnectionFailure::summary)
                            .required("action", &HostConnectionFailure::action);
  return r;
}

// Kind and status are required of each path, whereas target, time and failure may be absent. Code
// that shows a path must test those three before using them.
JSON_TYPE(HostPathReport) {
  using P = HostPathReport;
  static const auto r = json::Record<P>("HostPathReport")
                            .required("kind", &P::kind)
                            .optional_default("target", &P::target)
                            .required("status", &P::status)
                            .optional_default("ms", &P::ms)
                            .optional_default("failure", &P::failure);
  return r;
}

// "paths" must be present even when there is nothing to report, while "warning" may be left off.
JSON_TYPE(HostConnectionReport) {
  static const auto r = json::Record<HostConnectionReport>("HostConnectionReport")
                            .required("paths", &HostConnectionReport::paths)
                            .optional_default("warning", &HostConnectionReport::warning);
  return r;
}

corvex::Result<HubHost> HubHost::from_json(std::string_view text) { return records::read_text<HubHost>(text); }
corvex::Result<HubHost> HubHost::from_value(const json::Value& value) {
  return records::read_value<HubHost>(value);
}
// A list is read as one result: a single host without an id or a name fails the whole list, not
// just its own element.
corvex::Result<std::vector<HubHost>> HubHost::list_from_json(std::string_view text) {
  return records::read_text<std::vector<HubHost>>(text);
}
corvex::Result<Claimed> Claimed::from_json(std::string_view text) { return records::read_text<Claimed>(text); }
corvex::Result<Claimed> Claimed::from_value(const json::Value& value) {
  return records::read_value<Claimed>(value);
}
corvex::Result<PairingOffer> PairingOffer::from_json(std::string_view text) {
  return records::read_text<PairingOffer>(text);
}
corvex::Result<PairingOffer> PairingOffer::from_value(const json::Value& value) {
  return records::read_value<PairingOffer>(value);
}
corvex::Result<HostConnectionReport> HostConnectionReport::from_json(std::string_view text) {
  return records::read_text<HostConnectionReport>(text);
}
corvex::Result<HostConnectionReport> HostConnectionReport::from_value(const json::Value& value) {
  return records::read_value<HostConnectionReport>(value);
}

}  // namespace api
