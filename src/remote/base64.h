#pragma once
// Base64 codecs of the transport: the tunnel's standard alphabet with canonical padding, and the
// URL-safe alphabet without padding in which host keys are written.

#include <string>
#include <string_view>

#include "result.h"

namespace corvex::remote::base64 {

std::string encode(std::string_view bytes);
// Standard alphabet, "=" padding required, non-canonical trailing bits refused.
Result<std::string> decode(std::string_view text);
// URL-safe alphabet, no padding allowed, non-canonical trailing bits refused.
Result<std::string> decode_url_nopad(std::string_view text);

}  // namespace corvex::remote::base64
