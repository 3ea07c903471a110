// CRC-16 (CCITT polynomial, XMODEM parameters) and CRC-32 (polynomial 0x04C11DB7, not reflected).
#pragma once

#include <cstdint>

// The CRC-16 register is kept by the caller as a high and a low byte.
void OvUtil_Crc16_Init(uint8_t *high, uint8_t *low);
// Runs count bytes from data + offset through the register, four bits at a time.
void OvUtil_Crc16_Update(uint8_t *high, uint8_t *low, const void *data, uint32_t offset,
                         uint32_t count);
void OvUtil_Crc16_UpdateNibble(uint8_t *high, uint8_t *low, uint8_t nibble);
uint16_t OvUtil_Crc16_Get(uint8_t high, uint8_t low);

// The CRC-32 register starts at 0xC704DD7B, the value an all-ones register reaches after 32
// shifts; there is no final XOR. With continue_from false the register starts there, else at crc.
uint32_t OvUtil_Crc32_Update(uint32_t crc, uint32_t count, const void *data, bool continue_from);
uint32_t OvUtil_Crc32(uint32_t count, const void *data);
