// Line editor and raw reads of the console.
#pragma once

#include <cstdint>

// Creates "Serial Cmd EFlag" and registers it with the standard-input service for bit 0x20.
void Ovsys_MftestIo_Init();
// Reads one line into the buffer (at most size - 1 characters, NUL-terminated), echoing typed
// characters while echo is set; ESC [ A recalls the last line.
void Ovsys_MftestIo_ReadLine(uint32_t size, char *buffer, const char *prompt, uint8_t echo);
// Reads up to count raw bytes: the number read, 0 at the time-out (-1 waits for ever).
uint32_t Ovsys_MftestIo_ReadRaw(uint8_t *buffer, uint16_t count, int32_t timeout_ms);
// Writes the whole block to standard output, retrying after short writes (1 ms apart when
// pause is set).
void Ovsys_MftestIo_WriteOut(const void *data, uint32_t length, uint8_t pause);
