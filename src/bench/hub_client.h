#pragma once
// The client a bench that talks to a running hub uses: the hub at `url`, with CORVEX_TOKEN when set.
#include <cstdlib>
#include <string>

#include "api/client.h"
#include "remote/connection.h"

namespace bench {

inline api::ApiClient hub_client(const std::string& url) {
  corvex::remote::Host host;
  host.id = "local";
  host.name = "bench";
  host.urls = {url};
  if (const char* token = std::getenv("CORVEX_TOKEN")) host.token = token;
  return api::ApiClient(corvex::remote::Connection::create(host));
}

// A client of a hub that is not there (a closed port): for benches that draw views without one.
inline api::ApiClient nowhere_client() {
  corvex::remote::Host host;
  host.id = "bench";
  host.name = "Bench";
  host.urls = {"http://127.0.0.1:9"};
  return api::ApiClient(corvex::remote::Connection::create(host));
}

}  // namespace bench
