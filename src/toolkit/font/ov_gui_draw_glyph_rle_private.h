// Run-length coded glyph coverage: the writer that packs anti-aliased spans of a glyph box into
// packets, and the reader that expands any valid packing.
#pragma once

#include <cstdint>

// A packet's control byte: bit 7 set for a run (one value byte), clear for a literal (count
// value bytes); the low 7 bits hold the pixel count, 1 to 64.
constexpr uint8_t kOvRleRunBit = 0x80;
constexpr uint32_t kOvRlePacketMax = 64;

struct OvRleWriter {
    int32_t width, rows, left, top;
    uint8_t *buffer;
    uint32_t capacity;
    uint32_t used;
    uint32_t pixels_total;
    uint32_t pixels_written; // pixels in flushed packets and the pending one
    int32_t last_row;        // row of the last span, -1 before the first
    int32_t row_end;         // the column after the last span of that row
    bool failed;             // a span did not fit the box: rendering fails
    bool stopped;            // the buffer is full: no further packets
    bool pending_run;
    uint32_t pending_count;
    uint8_t pending[kOvRlePacketMax];
};

void Ov_Gui_RleWriter_Init(OvRleWriter *writer, int32_t width, int32_t rows, int32_t left,
                           int32_t top, uint8_t *buffer, uint32_t capacity);
// One span of a scan line in glyph space (y up, the pen's baseline at 0). Spans come row by row
// from the top and left to right within a row.
void Ov_Gui_RleWriter_AddSpan(OvRleWriter *writer, int32_t y, int32_t x, int32_t length,
                              uint8_t coverage);
// Adds `count` pixels of one value to the stream (the span adder's packing step).
void Ov_Gui_RleWriter_AddGroup(OvRleWriter *writer, uint32_t count, uint8_t value);
// Pads the box with zeros and flushes: 0, or 22 when a span was refused.
int Ov_Gui_RleWriter_Finish(OvRleWriter *writer);

// Expands a stream of `length` bytes into at most `pixels` bytes; the pixels written.
uint32_t Ov_Gui_Rle_Decode(const uint8_t *stream, uint32_t length, uint8_t *out, uint32_t pixels);
