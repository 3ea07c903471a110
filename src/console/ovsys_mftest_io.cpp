// Line editor and raw reads of the console.
#include "console/ovsys_mftest_io_private.h"

#include <cstring>

#include "console/ov_service_stdio.h"
#include "console/ovsys_mftest.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_flags.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

// Reads console input byte by byte, either as an edited line with one-step recall or raw, and
// writes output bytes to standard output. Both readers sleep on one flag group that the stdio
// service is registered with, and keep the bits of their last wait in s_remembered.
// Ovsys_MftestIo_Init must run first; the transmit thread calls it before it reports ready, and
// the receive thread waits for that. Echo goes through the transmit queue, while
// Ovsys_MftestIo_WriteOut is the end of that queue.
constexpr uint32_t kRxBit = 0x20;
constexpr uint32_t kWaitBits = 0x3F;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kDelete = 127;

sOvVosFlags s_rx_flags;
// The bits seen set by the last wait that are still worth reading.
uint32_t s_remembered = 0;
// Bytes after an ESC that still belong to its escape sequence.
int8_t s_escape = 0;
// The last line read, even an empty one. It is a separate copy because the tokenizer later cuts
// the line buffer up in place.
char s_history[OV_MFTEST_LINE_SIZE];

void prv_echo(uint8_t echo, const void *data, uint32_t length) {
    if (echo) Ovsys_Mftest_Write(length, data);
}

// Returns only once the receive bit is seen; other bits in the mask wake the loop, which then
// waits again.
void prv_wait_for_input() {
    for (;;) {
        uint32_t flags = 0;
        OV_ASSERT_FATAL(Ov_Vos_FlagsWait(&s_rx_flags, kWaitBits, &flags, 0, 1, kOvVosWaitForever) ==
                        kov_ok);
        s_remembered = flags & kWaitBits;
        if (s_remembered & kRxBit) return;
    }
}

} // namespace

void Ovsys_MftestIo_Init() {
    OV_ASSERT_FATAL(Ov_Vos_FlagsCreate(&s_rx_flags, "Serial Cmd EFlag") == kov_ok);
    Ov_ServiceStdio_RegisterRx(&s_rx_flags, (uint8_t)kRxBit);
}

void Ovsys_MftestIo_ReadLine(uint32_t size, char *buffer, const char *prompt, uint8_t echo) {
    if (size == 0) return;
    // A terminal that echoes has already shown every key typed: a second echo would print each
    // line twice.
    if (echo && Ov_ServiceStdio_InputEchoes()) echo = 0;
    uint16_t cursor = 0;
    buffer[0] = '\0';
    size_t prompt_length = prompt ? strlen(prompt) : 0;
    bool complete = false;
    while (!complete) {
        prv_wait_for_input();
        while (!complete) {
            uint8_t c = 0;
            if (Ov_ServiceStdio_Read(&c, 1) == 0) {
                // Input is drained: drop the bit and go back to waiting.
                s_remembered &= ~kRxBit;
                break;
            }
            if (s_escape > 0) {
                // Up arrow arrives as ESC [ A: ESC sets the count to 2, "[" lowers it to 1, "A"
                // recalls the last line. ESC [ B counts down to 0 and is swallowed.
                if (c == 'A') {
                    strncpy(buffer, s_history, size - 1);
                    buffer[size - 1] = '\0';
                    cursor = (uint16_t)strlen(buffer);
                    Ovsys_Mftest_Write(cursor, buffer);
                    s_escape = 0;
                } else {
                    s_escape--;
                }
                continue;
            }
            if (c == kEsc) {
                s_escape = 2;
            } else if (c == kBackspace || c == kDelete) {
                // Backspace stops at the start of the buffer, or behind the prompt if the buffer
                // begins with its text.
                uint16_t floor = 0;
                if (prompt_length && strncmp(buffer, prompt, prompt_length) == 0) {
                    floor = (uint16_t)prompt_length;
                }
                if (cursor > floor) {
                    cursor--;
                    buffer[cursor] = '\0';
                    prv_echo(echo, "\b \b", 3);
                }
            } else if (c == '\r' || c == '\n') {
                buffer[cursor] = '\0';
                prv_echo(echo, "\r\n", 2);
                complete = true;
            } else {
                buffer[cursor] = (char)c;
                prv_echo(echo, &c, 1);
                // The cursor stops at size - 1, so in a full buffer the terminator below
                // overwrites the new character: 1124 bytes keep 1123.
                if (cursor < size - 1) cursor++;
                // Keep the text terminated for the history recall and the prompt check.
                buffer[cursor] = '\0';
            }
        }
    }
    strncpy(s_history, buffer, sizeof s_history - 1);
    s_history[sizeof s_history - 1] = '\0';
    // The line may end with more bytes unread, as when a script is piped in. Setting the receive
    // bit again lets the next wait return at once; if nothing is left, the empty read there clears
    // it.
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&s_rx_flags, s_remembered, kOvVosFlagsOr) == kov_ok);
}

// Returns the number of bytes read, or 0 on timeout; a negative timeout waits forever.
uint32_t Ovsys_MftestIo_ReadRaw(uint8_t *buffer, uint16_t count, int32_t timeout_ms) {
    uint32_t start = Ov_Vos_TickGetMs();
    uint32_t got = 0;
    while (got == 0) {
        uint32_t wait = kOvVosWaitForever;
        if (timeout_ms >= 0) {
            // The timeout covers the whole call: with 100 ms, a wake without data after 30 leaves
            // 70 for the next wait. Unsigned subtraction stays right when the tick counter wraps.
            uint32_t spent = Ov_Vos_TickGetMs() - start;
            if (spent >= (uint32_t)timeout_ms) return 0;
            wait = (uint32_t)timeout_ms - spent;
        }
        uint32_t flags = 0;
        eOvStatus waited = Ov_Vos_FlagsWait(&s_rx_flags, kWaitBits, &flags, 0, 1, wait);
        if (waited == kov_timeout) return 0;
        OV_ASSERT_FATAL(waited == kov_ok);
        s_remembered = flags & kWaitBits;
        if ((s_remembered & kRxBit) && count != 0) {
            got = Ov_ServiceStdio_Read(buffer, count);
            // A short read means that no more input is waiting.
            if (got < count) s_remembered &= ~kRxBit;
        }
    }
    // A single-byte read often leaves more behind, so the bits go back for the next reader.
    if (count == 1) {
        OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&s_rx_flags, s_remembered, kOvVosFlagsOr) == kov_ok);
    }
    return got;
}

// Repeats until all bytes are taken: if 30 of 44 are written, the next pass sends the other 14. A
// non-zero pause sleeps 1 ms between attempts.
void Ovsys_MftestIo_WriteOut(const void *data, uint32_t length, uint8_t pause) {
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (length > 0) {
        uint32_t written = Ov_ServiceStdio_Write(bytes, length);
        if (written >= length) return;
        bytes += written;
        length -= written;
        if (pause) Ov_Vos_ThreadSleep(1);
    }
}
