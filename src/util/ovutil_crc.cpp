// CRC-16 (CCITT polynomial, XMODEM parameters) and CRC-32 (polynomial 0x04C11DB7, not reflected).
#include "util/ovutil_crc.h"

static constexpr uint16_t kCrc16Polynomial = 0x1021;
static constexpr uint32_t kCrc32Polynomial = 0x04C11DB7;
static constexpr uint32_t kCrc32Start = 0xC704DD7B;

// The register's response to one 4-bit value shifted out of its top.
struct sCrc16Table {
    uint16_t entries[16];
    constexpr sCrc16Table() : entries{} {
        for (uint32_t n = 0; n < 16; n++) {
            uint16_t value = (uint16_t)(n << 12);
            for (int bit = 0; bit < 4; bit++)
                value = (uint16_t)(value & 0x8000 ? (value << 1) ^ kCrc16Polynomial : value << 1);
            entries[n] = value;
        }
    }
};
static constexpr sCrc16Table kCrc16Table;

struct sCrc32Table {
    uint32_t entries[256];
    constexpr sCrc32Table() : entries{} {
        for (uint32_t n = 0; n < 256; n++) {
            uint32_t value = n << 24;
            for (int bit = 0; bit < 8; bit++)
                value = value & 0x80000000u ? (value << 1) ^ kCrc32Polynomial : value << 1;
            entries[n] = value;
        }
    }
};
static constexpr sCrc32Table kCrc32Table;

void OvUtil_Crc16_Init(uint8_t *high, uint8_t *low) {
    *high = 0;
    *low = 0;
}

void OvUtil_Crc16_UpdateNibble(uint8_t *high, uint8_t *low, uint8_t nibble) {
    uint16_t reg = (uint16_t)(*high << 8 | *low);
    uint8_t index = (uint8_t)((reg >> 12) ^ (nibble & 0x0F));
    reg = (uint16_t)((reg << 4) ^ kCrc16Table.entries[index]);
    *high = (uint8_t)(reg >> 8);
    *low = (uint8_t)reg;
}

void OvUtil_Crc16_Update(uint8_t *high, uint8_t *low, const void *data, uint32_t offset,
                         uint32_t count) {
    const uint8_t *bytes = (const uint8_t *)data + offset;
    for (uint32_t i = 0; i < count; i++) {
        OvUtil_Crc16_UpdateNibble(high, low, (uint8_t)(bytes[i] >> 4));
        OvUtil_Crc16_UpdateNibble(high, low, (uint8_t)(bytes[i] & 0x0F));
    }
}

uint16_t OvUtil_Crc16_Get(uint8_t high, uint8_t low) {
    return (uint16_t)(high << 8 | low);
}

uint32_t OvUtil_Crc32_Update(uint32_t crc, uint32_t count, const void *data, bool continue_from) {
    uint32_t reg = continue_from ? crc : kCrc32Start;
    const uint8_t *bytes = (const uint8_t *)data;
    for (uint32_t i = 0; i < count; i++)
        reg = (reg << 8) ^ kCrc32Table.entries[(reg >> 24) ^ bytes[i]];
    return reg;
}

uint32_t OvUtil_Crc32(uint32_t count, const void *data) {
    return OvUtil_Crc32_Update(0, count, data, false);
}
