// The firmware version record and its text forms.
#pragma once

#include <cstddef>
#include <cstdint>

struct sOvUtilVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
};

// The built-in version, and the OS major number that the full text form puts in front.
constexpr sOvUtilVersion kOvUtilVersionDefault = {255, 1, 1207};
constexpr uint8_t kOvUtilVersionOsMajor = 35;

// The override when one is set, else the built-in default; a null record is a fatal assertion.
void OvUtil_Version_Get(sOvUtilVersion *out_version);
// Stores a copy as the override; null removes it.
void OvUtil_Version_SetOverride(const sOvUtilVersion *version);
// "major.minor.patch"; true when the text fit. A null buffer is a fatal assertion.
bool OvUtil_Version_ToString(char *buffer, size_t size);
// "35.major.minor.patch"; true when the text fit.
bool OvUtil_Version_ToStringFull(char *buffer, size_t size);
