// Simulator settings that a user can change: the pairing code and the wallet's test PIN.
#include "host/sim/ov_sim_config.h"

#include <cstdlib>
#include <cstring>

#include "vos/ov_debug_log.h"

namespace {

constexpr uint8_t kDefaultPairingCode[kOvSimConfigPinLength] = {7, 6, 4, 3};
constexpr uint8_t kDefaultWalletPin[kOvSimConfigPinLength] = {7, 3, 9, 6};

// Reads four digits from the variable into digits; keeps the default when it is unset or not
// exactly four digits. The value itself is never logged: it is a secret.
void prv_read_digits(const char *variable, const uint8_t *fallback, uint8_t *digits) {
    memcpy(digits, fallback, kOvSimConfigPinLength);
    const char *text = getenv(variable);
    if (!text) return;
    bool valid = strlen(text) == kOvSimConfigPinLength;
    for (uint32_t i = 0; valid && i < kOvSimConfigPinLength; i++)
        valid = text[i] >= '0' && text[i] <= '9';
    if (!valid) {
        OV_LOGW("%s must be four digits; using the default", variable);
        return;
    }
    for (uint32_t i = 0; i < kOvSimConfigPinLength; i++) digits[i] = (uint8_t)(text[i] - '0');
}

} // namespace

uint32_t Ov_SimConfig_GetPairingCode() {
    uint8_t digits[kOvSimConfigPinLength];
    prv_read_digits(kOvSimConfigPairingCodeVar, kDefaultPairingCode, digits);
    uint32_t code = 0;
    for (uint8_t digit : digits) code = code * 10 + digit;
    return code;
}

void Ov_SimConfig_GetWalletPin(uint8_t pin[kOvSimConfigPinLength]) {
    prv_read_digits(kOvSimConfigWalletPinVar, kDefaultWalletPin, pin);
}
