#pragma once
// Pairing a new host from a pasted link or address and code: through this computer's hub when it
// offers that, else directly with the host (each address, then the relay), then the hosts file.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/records/host.h"
#include "remote/host.h"
#include "hosts/hosts_file.h"
#include "hosts/pair_link.h"
#include "result.h"

namespace corvex::remote {

class HostRegistry;

namespace pair {

// The new host's key, or the sentence to show.
Result<std::string> pair_host(const HostRegistry& registry, std::string_view text);
// The direct route with the host itself.
Result<Host> exchange(const PairRequest& request);
Result<::api::Claimed> read_answer(uint16_t status, std::string_view body);
Result<Host> host_from_claim(const PairRequest& request, const ::api::Claimed& claimed,
                             const std::optional<std::string>& relay, const std::optional<std::string>& answered);
std::string unreachable_text(const std::vector<std::string>& failures);

// The body of POST /api/pair: {"code", "deviceName", "platform": "desktop"}.
std::string pair_body(const PairRequest& request, const std::string& device_name);
// The body of POST /api/hosts/pair on the local hub.
std::string hub_pair_body(std::string_view text, const PairRequest& request);

// The file changes of a new host, by route.
void store_direct(HostFile& file, Host host);
void store_via_hub(HostFile& file, const Host& host);

}  // namespace pair

namespace registry {
// Where the add-host prompt finds the key of a host it has just paired.
struct PairedSlot {
  std::mutex mutex;
  std::optional<std::string> key;
};
// Runs on a background thread: pairs, and on success puts the new key into `slot`.
Result<void> pair_in_background(std::string_view text, PairedSlot& slot);
}  // namespace registry

}  // namespace corvex::remote
