// Run-length coding of glyph coverage: spans of a glyph box become runs and literals of at most
// 64 pixels; the reader accepts any packing.
#include "toolkit/font/ov_gui_draw_glyph_rle_private.h"

#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

constexpr const char *kSourceFile = "../../products/common/src/ov_gui/ov_gui_draw_glyph_rle";
constexpr uint32_t kFlushLine = 77;
// A packet is written only when it leaves this many bytes spare.
constexpr uint32_t kSpareBytes = 2;
constexpr int kInvalid = 22;

void prv_emit(OvRleWriter *w, bool run, uint32_t count, const uint8_t *values) {
    if (w->stopped || count == 0) return;
    uint32_t bytes = 1 + (run ? 1 : count);
    if (w->used + bytes + kSpareBytes > w->capacity) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, kFlushLine, "rle_flush", "0");
        uint32_t remaining =
            w->pixels_total > w->pixels_written ? w->pixels_total - w->pixels_written : 0;
        if (remaining > kOvRlePacketMax) remaining = kOvRlePacketMax;
        if (remaining == 0) remaining = count;
        if (w->used + 2 <= w->capacity) {
            w->buffer[w->used++] = (uint8_t)(kOvRleRunBit | remaining);
            w->buffer[w->used++] = 0;
        }
        w->stopped = true;
        return;
    }
    w->buffer[w->used++] = (uint8_t)((run ? kOvRleRunBit : 0) | count);
    if (run) {
        w->buffer[w->used++] = values[0];
    } else {
        memcpy(w->buffer + w->used, values, count);
        w->used += count;
    }
}

void prv_flush(OvRleWriter *w) {
    if (w->pending_count == 0) return;
    prv_emit(w, w->pending_run, w->pending_count, w->pending);
    w->pending_count = 0;
    w->pending_run = false;
}

void prv_start_run(OvRleWriter *w, uint32_t count, uint8_t value) {
    w->pending_run = true;
    w->pending_count = count;
    w->pending[0] = value;
}

void prv_start_literal(OvRleWriter *w, uint8_t value) {
    w->pending_run = false;
    w->pending_count = 1;
    w->pending[0] = value;
}

void prv_append_literal(OvRleWriter *w, uint8_t value) {
    w->pending[w->pending_count++] = value;
    if (w->pending_count == kOvRlePacketMax) prv_flush(w);
}

} // namespace

void Ov_Gui_RleWriter_Init(OvRleWriter *writer, int32_t width, int32_t rows, int32_t left,
                           int32_t top, uint8_t *buffer, uint32_t capacity) {
    memset(writer, 0, sizeof *writer);
    writer->width = width;
    writer->rows = rows;
    writer->left = left;
    writer->top = top;
    writer->buffer = buffer;
    writer->capacity = capacity;
    writer->pixels_total = width > 0 && rows > 0 ? (uint32_t)width * (uint32_t)rows : 0;
    writer->last_row = -1;
}

void Ov_Gui_RleWriter_AddGroup(OvRleWriter *w, uint32_t n, uint8_t value) {
    w->pixels_written += n;
    while (n > 0) {
        if (w->pending_count == 0) {
            if (n >= 2) {
                uint32_t take = n < kOvRlePacketMax ? n : kOvRlePacketMax;
                prv_start_run(w, take, value);
                n -= take;
                if (w->pending_count == kOvRlePacketMax) prv_flush(w);
            } else {
                prv_start_literal(w, value);
                n = 0;
            }
            continue;
        }
        bool same = value == w->pending[0];
        if (same && (w->pending_run || w->pending_count == 1)) {
            w->pending_run = true;
            uint32_t room = kOvRlePacketMax - w->pending_count;
            uint32_t take = n < room ? n : room;
            w->pending_count += take;
            n -= take;
            if (w->pending_count == kOvRlePacketMax) prv_flush(w);
            continue;
        }
        if (n >= 3) {
            prv_flush(w);
            continue;
        }
        if (n == 2) {
            if (!w->pending_run && w->pending_count < kOvRlePacketMax - 1) {
                prv_append_literal(w, value);
                prv_append_literal(w, value);
                n = 0;
            } else if (!w->pending_run && w->pending_count == kOvRlePacketMax - 1) {
                prv_append_literal(w, value); // fills and flushes the literal
                n = 1;
            } else {
                prv_flush(w);
                prv_start_run(w, 2, value);
                n = 0;
            }
            continue;
        }
        // A single pixel.
        if (!w->pending_run) {
            prv_append_literal(w, value);
        } else if (w->pending_count == 2) {
            uint8_t first = w->pending[0];
            w->pending_run = false;
            w->pending[1] = first;
            w->pending[2] = value;
            w->pending_count = 3;
        } else {
            prv_flush(w);
            prv_start_literal(w, value);
        }
        n = 0;
    }
}

void Ov_Gui_RleWriter_AddSpan(OvRleWriter *w, int32_t y, int32_t x, int32_t length,
                              uint8_t coverage) {
    if (w->failed || length <= 0) return;
    int32_t row = w->top - 1 - y;
    int32_t column = x - w->left;
    bool bad = row < 0 || row >= w->rows || row < w->last_row || column < 0 ||
               column + length > w->width || (row == w->last_row && column < w->row_end);
    if (bad) {
        w->failed = true;
        return;
    }
    uint32_t position = (uint32_t)row * (uint32_t)w->width + (uint32_t)column;
    if (position > w->pixels_written) Ov_Gui_RleWriter_AddGroup(w, position - w->pixels_written, 0);
    Ov_Gui_RleWriter_AddGroup(w, (uint32_t)length, coverage);
    w->last_row = row;
    w->row_end = column + length;
}

int Ov_Gui_RleWriter_Finish(OvRleWriter *w) {
    if (w->failed) return kInvalid;
    if (w->pixels_total > w->pixels_written)
        Ov_Gui_RleWriter_AddGroup(w, w->pixels_total - w->pixels_written, 0);
    prv_flush(w);
    return 0;
}

uint32_t Ov_Gui_Rle_Decode(const uint8_t *stream, uint32_t length, uint8_t *out, uint32_t pixels) {
    uint32_t in = 0, written = 0;
    while (in < length && written < pixels) {
        uint8_t control = stream[in++];
        uint32_t count = control & ~kOvRleRunBit;
        if (count == 0) break;
        if (count > pixels - written) count = pixels - written;
        if (control & kOvRleRunBit) {
            if (in >= length) break;
            memset(out + written, stream[in++], count);
        } else {
            if (count > length - in) count = length - in;
            memcpy(out + written, stream + in, count);
            in += count;
        }
        written += count;
    }
    return written;
}
