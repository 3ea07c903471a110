// CRC-32 of a whole file on the device file system.
#pragma once

#include <cstdint>

// Reads the file at a device path in 256-byte blocks (no access check) and continues the CRC-32
// register from block to block; true when the file was read to its end. A missing file or a null
// argument gives false and a crc of 0.
bool OvUtil_Crc32_File(const char *device_path, uint32_t *out_crc);
