#pragma once
// The pairing link as a QR code at error-correction level M, the smallest version that holds it.
// libqrencode is loaded the first time a code is made, never at start-up.
#include <string_view>

#include "result.h"
#include "state/onboarding/onboarding.h"

namespace onboarding {

// The modules of the code; "data too long" when no version holds the text.
corvex::Result<PairingQr> encode_qr(std::string_view text);

}  // namespace onboarding
