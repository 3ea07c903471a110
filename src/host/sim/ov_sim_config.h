// Simulator settings that a user can change: the pairing code and the wallet's test PIN.
#pragma once

#include <cstdint>

// Environment variables that carry them. Each holds exactly four decimal digits; a missing or
// malformed value gives the default (and a warning in the log for a malformed one).
constexpr const char *kOvSimConfigPairingCodeVar = "OV_SIM_PAIRING_CODE"; // default 7643
constexpr const char *kOvSimConfigWalletPinVar = "OV_SIM_WALLET_PIN";     // default 7396
constexpr uint32_t kOvSimConfigPinLength = 4;

// The four-digit code that the pairing popup shows, as a number (7643 by default).
uint32_t Ov_SimConfig_GetPairingCode();
// The wallet's test PIN as four digit values (7, 3, 9, 6 by default).
void Ov_SimConfig_GetWalletPin(uint8_t pin[kOvSimConfigPinLength]);
