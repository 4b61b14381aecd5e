#pragma once
// Host wire records that the hosts endpoints answer with.
// placeholder until the host wire records land: kept as parsed JSON values.

#include "json/value.h"

namespace api {

using HubHost = json::Value;
using HostConnectionReport = json::Value;
using PairingOffer = json::Value;

}  // namespace api
