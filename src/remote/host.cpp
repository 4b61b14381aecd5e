#include "remote/host.h"

#include <algorithm>

#include "remote/text.h"

namespace corvex::remote {

Host Host::local(const std::string& hub_url) {
  Host h;
  h.id = "local";
  h.name = "This computer";
  h.urls = {hub_url};
  return h;
}

std::string Host::key() const {
  if (!id.empty()) return id;
  if (!urls.empty()) return urls.front();
  return {};
}

std::optional<std::string> Host::via_url() const {
  if (!via) return std::nullopt;
  std::string_view base = *via;
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + "/h/" + percent_encode(id);
}

std::vector<std::string> Host::candidate_urls() const {
  std::vector<std::string> out;
  if (last_url) out.push_back(*last_url);
  for (const auto& u : urls) {
    if (std::find(out.begin(), out.end(), u) == out.end()) out.push_back(u);
  }
  return out;
}

std::recursive_mutex& hosts_file_lock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace corvex::remote

#include "json/json.h"
#include "json/record.h"

namespace corvex::remote {

JSON_TYPE(Host) {
  static const auto r = json::Record<Host>("Host")
                            .required("id", &Host::id)
                            .required("name", &Host::name)
                            .required("urls", &Host::urls)
                            .optional("token", &Host::token)
                            .optional("publicKey", &Host::public_key)
                            .optional("relayUrl", &Host::relay_url)
                            .optional("lastUrl", &Host::last_url)
                            .optional("customName", &Host::custom_name)
                            .optional("icon", &Host::icon)
                            .optional("via", &Host::via)
                            .optional("iconUrl", &Host::icon_url)
                            .optional("appearance", &Host::appearance)
                            .optional("inHub", &Host::in_hub);
  return r;
}

JSON_TYPE(RelayInfo) {
  static const auto r = json::Record<RelayInfo>("RelayInfo").required("url", &RelayInfo::url);
  return r;
}

JSON_TYPE(ServerInfo) {
  static const auto r = json::Record<ServerInfo>("ServerInfo")
                            .required("id", &ServerInfo::id)
                            .required("name", &ServerInfo::name)
                            .optional("publicKey", &ServerInfo::public_key)
                            .optional("relay", &ServerInfo::relay);
  return r;
}

Result<ServerInfo> read_server_info(std::string_view text) {
  auto r = json::from_text<ServerInfo>(text);
  if (!r) return fail(r.error().message);
  return std::move(*r);
}

}  // namespace corvex::remote
