// Baseline JPEG decoding (sequential DCT, Huffman coding, 8-bit samples) one MCU at a time in a
// caller-owned state, with the Winograd inverse transform and integer colour conversion; and
// its users: the asset cache's loader and the JPEG to ".txi" conversion.
#include "toolkit/cache/load_cache_picojpeg.h"

#include <cstdio>
#include <cstring>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"

namespace {

// ---- the decoder

// Input arrives in pieces of at most this many bytes.
constexpr uint32_t kChunk = 252;
// The start-of-image marker must appear within this many bytes.
constexpr uint32_t kSoiSearch = 4096;
// Keeps the dimensions within the entry's int16_t fields, and the pixel count at 2^28 or less.
constexpr int32_t kMaxDimension = 16384;

// Pre-scaling of the quantisation tables for the Winograd transform, in zig-zag order.
const uint8_t kWinograd[64] = {128, 178, 178, 167, 246, 167, 151, 232, 232, 151, 128, 209, 219,
                               209, 128, 101, 178, 197, 197, 178, 101, 69,  139, 167, 177, 167,
                               139, 69,  35,  96,  131, 151, 151, 131, 96,  35,  49,  91,  118,
                               128, 118, 91,  49,  46,  81,  101, 101, 81,  46,  42,  69,  79,
                               69,  42,  35,  54,  54,  35,  28,  37,  28,  19,  19,  10};

// Zig-zag position to natural (row-major) position.
const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The second byte of a marker, after 0xFF. Runs such as RST0 to RST7 are tested as ranges, so only
// their ends are named.
enum : uint8_t {
    kMarkerTem = 0x01,
    kMarkerSof0 = 0xC0,
    kMarkerSof1 = 0xC1,
    kMarkerSof2 = 0xC2,
    kMarkerDht = 0xC4,
    kMarkerJpg = 0xC8,
    kMarkerSof9 = 0xC9,
    kMarkerSof11 = 0xCB,
    kMarkerDac = 0xCC,
    kMarkerRst0 = 0xD0,
    kMarkerRst7 = 0xD7,
    kMarkerSoi = 0xD8,
    kMarkerEoi = 0xD9,
    kMarkerSos = 0xDA,
    kMarkerDqt = 0xDB,
    kMarkerDri = 0xDD,
};

// The next input byte. Past the input limit the decoder feeds itself end-of-image markers, so
// a truncated file ends instead of failing on a short read.
uint8_t prv_raw(JpegDecoder *d) {
    // Pushed-back bytes come out last in, first out, ahead of the input buffer.
    if (d->pushback_count > 0) return d->pushback[--d->pushback_count];
    if (d->input_position == d->input_count) {
        // An error sticks: from here on the source is not asked again and zeros are returned, so
        // callers may read several bytes and test the status once.
        if (d->status) return 0;
        if (d->input_left == 0) {
            // Alternates 0xFF and 0xD9, so a marker search past the end finds an end-of-image
            // marker instead of looping forever.
            uint8_t filler = d->feed_eoi_second ? kMarkerEoi : 0xFF;
            d->feed_eoi_second = !d->feed_eoi_second;
            return filler;
        }
        // A chunk of 252 bytes fits the uint8_t counts of the callback.
        uint8_t wanted = (uint8_t)(d->input_left < kChunk ? d->input_left : kChunk);
        uint8_t got = 0;
        uint8_t status = d->need_bytes(d->data1, d->data2, d->input, wanted, &got, d->argument);
        d->input_left -= wanted;
        if (status) {
            d->status = status;
            return 0;
        }
        d->input_position = 0;
        d->input_count = got;
        // An empty but successful read tries again; the recursion ends because input_left has
        // shrunk by at least one.
        if (got == 0) return prv_raw(d);
    }
    return d->input[d->input_position++];
}

// Two places are enough for the largest use, a whole marker put back by prv_bits.
void prv_unget(JpegDecoder *d, uint8_t byte) {
    if (d->pushback_count < 2) d->pushback[d->pushback_count++] = byte;
}

// JPEG stores its 16-bit values high byte first. The two reads are separate statements so that
// their order is fixed.
uint16_t prv_u16(JpegDecoder *d) {
    uint16_t high = prv_raw(d);
    return (uint16_t)(high << 8 | prv_raw(d));
}

// Bits of the entropy-coded data, with stuffed zero bytes removed; a marker stops the data.
uint32_t prv_bits(JpegDecoder *d, int n) {
    if (n == 0) return 0;
    while (d->bits_left < n) {
        uint8_t byte = 0;
        // Once a marker has been met no more bytes are taken and zero bits are supplied, so a
        // block cut short still decodes to something.
        if (!d->marker_hit) {
            byte = prv_raw(d);
            if (byte == 0xFF) {
                uint8_t next = prv_raw(d);
                if (next != 0) {
                    // Pushed in reverse, so the next reads return 0xFF and then the marker code.
                    // prv_restart finds the marker there.
                    prv_unget(d, next);
                    prv_unget(d, 0xFF);
                    d->marker_hit = true;
                    byte = 0;
                }
            }
        }
        // At most 15 bits are left when a byte is added for a request of up to 16, so no more than
        // 23 unread bits are ever held.
        d->bit_buffer = d->bit_buffer << 8 | byte;
        d->bits_left += 8;
    }
    uint32_t value = (d->bit_buffer >> (d->bits_left - n)) & ((1u << n) - 1);
    d->bits_left -= n;
    return value;
}

// Reads one bit at a time and compares the code with the range of codes of that length, which
// works because prv_read_dht numbers them consecutively. When no code of up to 16 bits matches,
// the answer is 0: no difference for a DC value, end of block for an AC one.
uint8_t prv_huffman(JpegDecoder *d, const JpegHuffman &table) {
    uint32_t code = 0;
    for (int length = 0; length < 16; length++) {
        code = code << 1 | prv_bits(d, 1);
        // 0xFFFF marks a length that has no codes.
        if (table.max_code[length] != 0xFFFF && code >= table.min_code[length] &&
            code <= table.max_code[length]) {
            uint32_t index = table.value_index[length] + (code - table.min_code[length]);
            return index < 256 ? table.values[index] : 0;
        }
    }
    return 0;
}

// Turns the magnitude bits into a signed value: the lower half of the range stands for negatives.
// With 2 bits, 0 and 1 become -3 and -2, while 2 and 3 stay as they are.
int32_t prv_extend(uint32_t value, int bits) {
    if (bits == 0) return 0;
    return value < (1u << (bits - 1)) ? (int32_t)value - (1 << bits) + 1 : (int32_t)value;
}

// A count of zero or less skips nothing, which covers segments whose stated length is below 2.
void prv_skip(JpegDecoder *d, int32_t count) {
    while (count-- > 0 && !d->status) prv_raw(d);
}

// One segment may carry several tables. The length counts its own two bytes, hence the
// subtraction.
void prv_read_dqt(JpegDecoder *d) {
    int32_t left = (int32_t)prv_u16(d) - 2;
    while (left > 0 && !d->status) {
        uint8_t head_byte = prv_raw(d);
        left--;
        // The high half of the byte selects 16-bit entries, which take 128 bytes instead of 64.
        bool wide = (head_byte >> 4) != 0;
        uint8_t id = head_byte & 15;
        if (id > 1) {
            d->status = kJpegBadQuantTableNumber;
            return;
        }
        int32_t need = wide ? 128 : 64;
        if (left < need) break; // a short table ends the segment
        for (int i = 0; i < 64; i++) {
            uint32_t q = wide ? prv_u16(d) : prv_raw(d);
            // A weight of 128 stands for 1, so the shift by 3 leaves four fractional bits: an
            // entry of 16 becomes (16 * 128 + 4) >> 3 = 256. prv_idct removes them in its final
            // descaling. The table stays in zig-zag order, as prv_decode_block expects.
            d->quant[id][i] = (int16_t)(uint16_t)((q * kWinograd[i] + 4) >> 3);
        }
        left -= need;
        d->quant_present[id] = true;
    }
    prv_skip(d, left);
}

// Builds canonical code ranges from the number of codes of each length. With two codes of 2 bits
// and one of 3, the lengths get the ranges 0 to 1 and 4 to 4, and the 3-bit code starts at value
// index 2.
void prv_read_dht(JpegDecoder *d) {
    int32_t left = (int32_t)prv_u16(d) - 2;
    // A table needs at least 17 bytes, its head byte and 16 counts.
    while (left > 16 && !d->status) {
        uint8_t head_byte = prv_raw(d);
        left--;
        uint8_t type = head_byte >> 4, id = head_byte & 15;
        uint8_t counts[16];
        uint32_t total = 0;
        for (int i = 0; i < 16; i++) total += counts[i] = prv_raw(d);
        left -= 16;
        // Tested before any value is stored, so a bad count cannot write past the table; the
        // remainder of the segment is skipped below.
        if (type > 1 || id > 1 || total > 256 || (int32_t)total > left) break; // malformed
        // DC tables take places 0 and 1, AC tables 2 and 3; prv_decode_block relies on this when
        // it adds 2 for the AC table.
        JpegHuffman &table = d->huffman[type * 2 + id];
        for (uint32_t i = 0; i < total; i++) table.values[i] = prv_raw(d);
        left -= (int32_t)total;
        uint32_t code = 0, index = 0;
        for (int length = 0; length < 16; length++) {
            table.value_index[length] = (uint8_t)index;
            table.min_code[length] = (uint16_t)code;
            code += counts[length];
            index += counts[length];
            table.max_code[length] = counts[length] ? (uint16_t)(code - 1) : 0xFFFF;
            // Codes of the next length continue from here with one more bit.
            code <<= 1;
        }
        table.present = true;
    }
    prv_skip(d, left);
}

// A length of 4 is two length bytes and the interval. An interval of 0 turns restarts off.
void prv_read_dri(JpegDecoder *d) {
    uint16_t length = prv_u16(d);
    if (length == 4) {
        d->restart_interval = prv_u16(d);
    } else {
        prv_skip(d, (int32_t)length - 2);
    }
}

// The next marker code, skipping anything up to a 0xFF and its fill bytes.
uint8_t prv_marker(JpegDecoder *d) {
    // On an input error the returned byte means nothing; callers test the status first.
    uint8_t byte;
    do {
        byte = prv_raw(d);
    } while (byte != 0xFF && !d->status);
    do {
        byte = prv_raw(d);
    } while (byte == 0xFF && !d->status);
    return byte;
}

// Table segments before and after the frame header; answers the first other marker.
uint8_t prv_tables(JpegDecoder *d) {
    for (;;) {
        uint8_t marker = prv_marker(d);
        if (d->status) return 0;
        switch (marker) {
        case kMarkerDht:
            prv_read_dht(d);
            break;
        case kMarkerDqt:
            prv_read_dqt(d);
            break;
        case kMarkerDri:
            prv_read_dri(d);
            break;
        case kMarkerTem:
        case kMarkerJpg:
            d->status = kJpegUnexpectedMarker;
            return 0;
        default:
            // Restart markers belong inside the scan data and are refused among the headers.
            if ((marker >= kMarkerRst0 && marker <= kMarkerRst7)) {
                d->status = kJpegUnexpectedMarker;
                return 0;
            }
            // Application and comment segments, and anything else with a length, are skipped.
            if ((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE ||
                (marker >= 0xF0 && marker <= 0xFD) || marker == 0xDC || marker == 0xDE ||
                marker == 0xDF) {
                prv_skip(d, (int32_t)prv_u16(d) - 2);
                break;
            }
            // Frame, scan and end markers come back to jpeg_decode_start, which decides whether
            // they are allowed at that point.
            return marker;
        }
        if (d->status) return 0;
    }
}

// Reads the dimensions and each component's sampling and quantisation table. Errors are returned
// rather than stored; jpeg_decode_start puts them into the status.
uint8_t prv_read_frame(JpegDecoder *d) {
    uint16_t length = prv_u16(d);
    uint8_t precision = prv_raw(d);
    int32_t height = prv_u16(d);
    int32_t width = prv_u16(d);
    int32_t count = prv_raw(d);
    if (d->status) return d->status;
    if (precision != 8) return kJpegBadPrecision;
    if (height < 1 || height > kMaxDimension) return kJpegBadHeight;
    if (width < 1 || width > kMaxDimension) return kJpegBadWidth;
    if (count > 3) return kJpegTooManyComponents;
    // 8 fixed bytes and 3 for each component: 11 for greyscale, 17 for colour.
    if (length != 8 + 3 * count) return kJpegBadFrameLength;
    for (int i = 0; i < count; i++) {
        JpegComponent &c = d->components[i];
        c.id = prv_raw(d);
        uint8_t sampling = prv_raw(d);
        c.h = sampling >> 4;
        c.v = sampling & 15;
        c.quant = prv_raw(d);
        // Bounds the index into the two quantisation tables; whether that table was ever defined
        // is tested in prv_check_frame.
        if (c.quant > 1) return kJpegBadQuantTableNumber;
    }
    d->component_count = count;
    d->info.width = width;
    d->info.height = height;
    d->info.components = count;
    return d->status;
}

uint8_t prv_read_scan(JpegDecoder *d) {
    uint16_t length = prv_u16(d);
    int32_t count = prv_raw(d);
    if (d->status) return d->status;
    // The single scan must hold all components of the frame, so a file that stores each component
    // in a scan of its own is refused. The length is 8 for one component and 12 for three.
    if (count < 1 || count > 3 || length != 6 + 2 * count || count != d->component_count)
        return kJpegBadScanHeader;
    for (int i = 0; i < count; i++) {
        uint8_t id = prv_raw(d), tables = prv_raw(d);
        int found = -1;
        for (int c = 0; c < d->component_count; c++) {
            if (d->components[c].id == id) found = c;
        }
        if (found < 0) return kJpegScanComponentMissing;
        // The table numbers are stored unchecked here; prv_check_frame tests their range before
        // anything uses them as an index.
        d->components[found].dc_table = tables >> 4;
        d->components[found].ac_table = tables & 15;
        d->scan_components[i] = (uint8_t)found;
    }
    d->scan_count = count;
    prv_skip(d, 3); // spectral selection and approximation: fixed for baseline
    return d->status;
}

// Runs after the scan header, since tables may arrive anywhere before it. It accepts greyscale, or
// colour with luma sampled once or twice each way and chroma once, and sets up everything
// jpeg_decode_mcu counts down.
uint8_t prv_check_frame(JpegDecoder *d) {
    JpegImageInfo &info = d->info;
    if (d->component_count != 1 && d->component_count != 3) return kJpegBadComponentCount;
    const JpegComponent &y = d->components[0];
    if (d->component_count == 1) {
        if (y.h != 1 || y.v != 1) return kJpegBadSampling;
        info.scan_type = kJpegGreyscale;
    } else {
        const JpegComponent &cb = d->components[1], &cr = d->components[2];
        if (cb.h != 1 || cb.v != 1 || cr.h != 1 || cr.v != 1) return kJpegBadSampling;
        if (y.h == 1 && y.v == 1) {
            info.scan_type = kJpegYH1V1;
        } else if (y.h == 2 && y.v == 1) {
            info.scan_type = kJpegYH2V1;
        } else if (y.h == 1 && y.v == 2) {
            info.scan_type = kJpegYH1V2;
        } else if (y.h == 2 && y.v == 2) {
            info.scan_type = kJpegYH2V2;
        } else {
            return kJpegBadSampling;
        }
    }
    for (int i = 0; i < d->component_count; i++) {
        const JpegComponent &c = d->components[i];
        if (!d->quant_present[c.quant]) return kJpegNoQuantTable;
        if (c.dc_table > 1 || c.ac_table > 1 || !d->huffman[c.dc_table].present ||
            !d->huffman[2 + c.ac_table].present) {
            return kJpegNoHuffmanTable;
        }
    }
    // An MCU covers 8 pixels for each luma block across and down, so it is 8 or 16 pixels wide and
    // high.
    info.mcu_width = y.h * 8;
    info.mcu_height = y.v * 8;
    // Rounded up to cover partial MCUs at the edges: 100 by 50 pixels in MCUs of 16 by 16 gives 7
    // per row, 4 per column and 28 in all.
    info.mcus_per_row = (info.width + info.mcu_width - 1) / info.mcu_width;
    info.mcus_per_column = (info.height + info.mcu_height - 1) / info.mcu_height;
    d->mcus_left = info.mcus_per_row * info.mcus_per_column;
    d->restarts_left = d->restart_interval;
    d->next_restart = 0;
    // These pointers lead into the decoder itself, so copies of the info are valid only while the
    // decoder stays in place.
    info.red = d->red;
    info.green = d->green;
    info.blue = d->blue;
    return 0;
}

uint8_t prv_clamp(int32_t value) {
    return (uint8_t)(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Multiplies by a constant scaled by 256, with rounding: 362 stands for about 1.414, so a value of
// 100 gives (36200 + 128) >> 8 = 141.
int32_t prv_mul(int32_t value, int32_t constant) {
    return (value * constant + 128) >> 8;
}

// The separable 8-point Winograd transform: rows, then columns with descaling and level shift.
void prv_idct(const int16_t *in, uint8_t *out) {
    int32_t work[64];
    for (int row = 0; row < 8; row++) {
        const int16_t *s = in + row * 8;
        int32_t *w = work + row * 8;
        // A row with only its first coefficient is flat, so the arithmetic can be left out; the
        // columns below use the same shortcut.
        if (!(s[1] | s[2] | s[3] | s[4] | s[5] | s[6] | s[7])) {
            for (int i = 0; i < 8; i++) w[i] = s[0];
            continue;
        }
        // The odd coefficients come first, giving x17, tmp2, tmp3 and x44; the even ones give x40
        // to x43. Each output pair is then a sum and a difference of the two parts.
        int32_t x4 = s[5] - s[3], x7 = s[5] + s[3];
        int32_t x5 = s[1] + s[7], x6 = s[1] - s[7];
        int32_t tmp1 = prv_mul(x4 - x6, 196);
        int32_t stg26 = prv_mul(x6, 277) - tmp1;
        int32_t x24 = tmp1 - prv_mul(x4, 669);
        int32_t x15 = x5 - x7, x17 = x5 + x7;
        int32_t tmp2 = stg26 - x17;
        int32_t tmp3 = prv_mul(x15, 362) - tmp2;
        int32_t x44 = tmp3 + x24;
        int32_t x30 = s[0] + s[4], x31 = s[0] - s[4];
        int32_t x12 = s[2] - s[6], x13 = s[2] + s[6];
        int32_t x32 = prv_mul(x12, 362) - x13;
        int32_t x40 = x30 + x13, x43 = x30 - x13, x41 = x31 + x32, x42 = x31 - x32;
        w[0] = x40 + x17;
        w[1] = x41 + tmp2;
        w[2] = x42 + tmp3;
        // The last pair has its signs the other way round from the three before it.
        w[3] = x43 - x44;
        w[4] = x43 + x44;
        w[5] = x42 - tmp3;
        w[6] = x41 - tmp2;
        w[7] = x40 - x17;
    }
    // The shift by 7 takes away the four fractional bits of the quantisation tables and the factor
    // 8 of the two passes; 128 restores the unsigned range. An input of 1024 gives 8 + 128 = 136.
    auto descale = [](int32_t v) { return prv_clamp(((v + 64) >> 7) + 128); };
    for (int column = 0; column < 8; column++) {
        const int32_t *s = work + column;
        uint8_t *o = out + column;
        if (!(s[8] | s[16] | s[24] | s[32] | s[40] | s[48] | s[56])) {
            uint8_t value = descale(s[0]);
            for (int i = 0; i < 8; i++) o[i * 8] = value;
            continue;
        }
        int32_t x4 = s[40] - s[24], x7 = s[40] + s[24];
        int32_t x5 = s[8] + s[56], x6 = s[8] - s[56];
        int32_t tmp1 = prv_mul(x4 - x6, 196);
        int32_t stg26 = prv_mul(x6, 277) - tmp1;
        int32_t x24 = tmp1 - prv_mul(x4, 669);
        int32_t x15 = x5 - x7, x17 = x5 + x7;
        int32_t tmp2 = stg26 - x17;
        int32_t tmp3 = prv_mul(x15, 362) - tmp2;
        int32_t x44 = tmp3 + x24;
        int32_t x30 = s[0] + s[32], x31 = s[0] - s[32];
        int32_t x12 = s[16] - s[48], x13 = s[16] + s[48];
        int32_t x32 = prv_mul(x12, 362) - x13;
        int32_t x40 = x30 + x13, x43 = x30 - x13, x41 = x31 + x32, x42 = x31 - x32;
        o[0] = descale(x40 + x17);
        o[8] = descale(x41 + tmp2);
        o[16] = descale(x42 + tmp3);
        o[24] = descale(x43 - x44);
        o[32] = descale(x43 + x44);
        o[40] = descale(x42 - tmp3);
        o[48] = descale(x41 - tmp2);
        o[56] = descale(x40 - x17);
    }
}

// Decodes one 8 by 8 block: the DC difference, then runs of zeros and AC values, dequantised while
// being stored, and the inverse transform into the caller's samples.
void prv_decode_block(JpegDecoder *d, JpegComponent &c, uint8_t *out) {
    const int16_t *q = d->quant[c.quant];
    int16_t *coefficients = d->coefficients;
    memset(coefficients, 0, sizeof d->coefficients);
    int bits = prv_huffman(d, d->huffman[c.dc_table]);
    // Table values come from the file and can be up to 255; prv_bits is used with at most 16 bits.
    if (bits > 16) bits = 16;
    // Blocks store the difference from the previous block of the same component, so blocks must be
    // decoded in order and none may be left out.
    int32_t dc = c.last_dc + prv_extend(prv_bits(d, bits), bits);
    c.last_dc = (int16_t)dc;
    coefficients[0] = (int16_t)(c.last_dc * q[0]);
    const JpegHuffman &ac = d->huffman[2 + c.ac_table];
    for (int k = 1; k < 64; k++) {
        uint8_t rs = prv_huffman(d, ac);
        int size = rs & 15, run = rs >> 4;
        if (size == 0) {
            if (run != 15) break; // end of block
            // A run of 15 with size 0 stands for 16 zeros: 15 are added here and one by the loop.
            k += 15;
            continue;
        }
        // For 0x23 at k = 1 the run of 2 moves k to 3, and the next 3 bits are the value, stored
        // at natural position kZigZag[3] = 16.
        k += run;
        // A run from a damaged file may lead past the block; this keeps the indexes within 64
        // entries.
        if (k > 63) break;
        coefficients[kZigZag[k]] = (int16_t)(prv_extend(prv_bits(d, size), size) * q[k]);
    }
    prv_idct(coefficients, out);
}

// At each restart interval the data carries a restart marker; the DC predictions start over.
void prv_restart(JpegDecoder *d) {
    // The bits left over are padding before the marker. A marker already met by prv_bits waits in
    // the pushback and is the first thing read below.
    d->bits_left = 0;
    d->bit_buffer = 0;
    d->marker_hit = false;
    // Bounds the search through damaged data for the marker.
    for (int guard = 0; guard < 1536; guard++) {
        uint8_t byte = prv_raw(d);
        if (byte != 0xFF) continue;
        uint8_t marker = prv_raw(d);
        if (marker >= kMarkerRst0 && marker <= kMarkerRst7) break;
        // An end-of-image marker, including those prv_raw supplies after the input, stops the
        // search too.
        if (marker == kMarkerEoi) break;
    }
    for (int i = 0; i < d->component_count; i++) d->components[i].last_dc = 0;
    d->restarts_left = d->restart_interval;
    d->next_restart = (uint16_t)((d->next_restart + 1) & 7);
}

// Converts the blocks of one MCU to red, green and blue, stored block after block with 64 samples
// each; prv_step computes its index for the same arrangement.
void prv_colour(JpegDecoder *d) {
    const JpegImageInfo &info = d->info;
    int blocks_across = info.mcu_width / 8;
    int blocks = blocks_across * (info.mcu_height / 8);
    int hx = info.mcu_width / 8, vy = info.mcu_height / 8; // chroma covers 1 or 2 pixels each way
    for (int b = 0; b < blocks; b++) {
        int bx = b % blocks_across, by = b / blocks_across;
        for (int i = 0; i < 64; i++) {
            int px = bx * 8 + (i & 7), py = by * 8 + (i >> 3);
            uint8_t y = d->luma[b][i];
            int index = b * 64 + i;
            if (info.scan_type == kJpegGreyscale) {
                d->red[index] = d->green[index] = d->blue[index] = y;
                continue;
            }
            // Each chroma sample is shared by up to 2 by 2 pixels, without interpolation. In a 16
            // by 16 MCU the pixel at (8, 8) uses sample 4 * 8 + 4 = 36.
            int chroma = (py / vy) * 8 + px / hx;
            int32_t cb = d->cb[chroma], cr = d->cr[chroma];
            // Integer form of y + 1.402 * (cr - 128), with 103 / 256 for the fraction. At the
            // neutral value 128 the terms are 128 + 51 - 179 = 0, so red equals the luma; the
            // other two channels cancel out the same way.
            d->red[index] = prv_clamp(y + cr + ((cr * 103) >> 8) - 179);
            uint8_t g = prv_clamp(y - (((cb * 88) >> 8) - 44));
            d->green[index] = prv_clamp(g - (((cr * 183) >> 8) - 91));
            d->blue[index] = prv_clamp(y + cb + ((cb * 198) >> 8) - 227);
        }
    }
}

} // namespace

// Resets the decoder and reads the headers up to the start of the scan data, leaving the input at
// the first MCU. A failure is also kept in the status, so later jpeg_decode_mcu calls return it.
uint8_t jpeg_decode_start(JpegDecoder *decoder, void *data1, void *data2, JpegImageInfo *info,
                          JpegNeedBytes need_bytes, void *argument, uint8_t, uint32_t input_limit) {
    JpegDecoder *d = decoder;
    memset(d, 0, sizeof *d);
    d->data1 = data1;
    d->data2 = data2;
    d->argument = argument;
    d->need_bytes = need_bytes;
    d->input_left = input_limit;
    // After the zero fill every length would otherwise claim code 0; 0xFFFF makes it empty.
    for (JpegHuffman &table : d->huffman) {
        for (uint16_t &m : table.max_code) m = 0xFFFF;
    }
    // The start-of-image marker, then another marker.
    uint8_t last = prv_raw(d), current = prv_raw(d);
    uint32_t searched = 0;
    // Bytes in front of the image are tolerated up to the limit; the window moves one byte at a
    // time so that no position is missed.
    while (!(last == 0xFF && current == kMarkerSoi) && searched < kSoiSearch && !d->status) {
        last = current;
        current = prv_raw(d);
        searched++;
    }
    if (d->status) return d->status;
    if (!(last == 0xFF && current == kMarkerSoi)) return d->status = kJpegNoSoi;
    uint8_t next = prv_raw(d);
    if (next != 0xFF) return d->status = kJpegNoSoi;
    // Put back because prv_marker looks for the 0xFF itself.
    prv_unget(d, next);

    uint8_t marker = prv_tables(d);
    if (d->status) return d->status;
    // Has a status of its own, which prv_start uses for a separate report.
    if (marker == kMarkerSof2) return d->status = kJpegProgressive;
    if ((marker >= kMarkerSof9 && marker <= kMarkerSof11) || marker == kMarkerDac)
        return d->status = kJpegArithmetic;
    if (marker != kMarkerSof0 && marker != kMarkerSof1) {
        // Separates frame types that exist but are not decoded from markers that have no place
        // here.
        bool frame =
            marker >= 0xC3 && marker <= 0xCF && marker != kMarkerDht && marker != kMarkerJpg;
        return d->status = frame ? kJpegUnsupportedFrame : kJpegUnexpectedMarker;
    }
    uint8_t status = prv_read_frame(d);
    if (status) return d->status = status;
    // Tables may also stand between the frame header and the scan, so they are read once more.
    marker = prv_tables(d);
    if (d->status) return d->status;
    if (marker != kMarkerSos) return d->status = kJpegUnexpectedMarker;
    if ((status = prv_read_scan(d)) != 0) return d->status = status;
    if ((status = prv_check_frame(d)) != 0) return d->status = status;
    if (info) *info = d->info;
    return 0;
}

// Decodes the next MCU into the decoder's red, green and blue buffers, overwriting the previous
// one; the caller must copy the pixels before calling again.
uint8_t jpeg_decode_mcu(JpegDecoder *decoder, void *, void *) {
    JpegDecoder *d = decoder;
    if (d->status) return d->status;
    // The regular end of the image, returned without storing it in the status.
    if (d->mcus_left <= 0) return kJpegNoMoreBlocks;
    if (d->restart_interval) {
        // The count starts at the full interval, so no marker is expected before the first MCU.
        // With an interval of 4, one is consumed ahead of MCUs 4, 8 and so on.
        if (d->restarts_left == 0) prv_restart(d);
        d->restarts_left--;
    }
    int luma_blocks = (d->info.mcu_width / 8) * (d->info.mcu_height / 8);
    // The luma blocks come before the chroma ones, left to right and top to bottom; there are 1, 2
    // or 4 of them.
    for (int b = 0; b < luma_blocks; b++) prv_decode_block(d, d->components[0], d->luma[b]);
    if (d->component_count == 3) {
        prv_decode_block(d, d->components[1], d->cb);
        prv_decode_block(d, d->components[2], d->cr);
    }
    // One test after the whole MCU is enough, since reads after an error return zeros and all
    // loops are bounded.
    if (d->status) return d->status;
    prv_colour(d);
    d->mcus_left--;
    return 0;
}

// ---- the users

namespace {

constexpr const char *kSourcePath = "source/gravu/libgravu/../vellor/load_cache_picojpeg";
constexpr const char *kSaveFailed = "pjpeg_save_to_file returned Non-zero";
constexpr const char *kLoadFailed = "pjpeg_load_from_file returned NULL";
constexpr int kStateClass = 2;

// The ".txi" header the conversion writes.
constexpr uint32_t kTxiMagic = 0x0A697874;
// read_texture_file accepts only this size and version, so a change here must be made there as
// well.
constexpr uint16_t kTxiHeaderSize = 40;
constexpr uint16_t kTxiVersion = 0x2000;
constexpr uint32_t kTxiEndMark = 0xDEADBEEF;

// The state of one conversion. jpeg_convert_begin allocates it separately and prv_finish frees it;
// the cache loader keeps it in the same block as the context. The pixels belong to it until they
// are freed or handed to a cache entry.
struct JpegConvertState {
    FILE *source;
    FILE *destination; // none for the cache loader
    char destination_path[256];
    uint32_t format;
    uint8_t reduce;
    GravuInstance *instance;
    uint32_t output_size;
    uint8_t *pixels;
    uint32_t width, height;
};

// The decoder is part of the context and info points into it, so a context must not be moved or
// copied while a conversion runs.
struct JpegConvertContext {
    uint32_t bytes_per_pixel;
    uint32_t mcu_column;
    uint32_t mcu_row;
    uint32_t stride;
    JpegImageInfo info;
    JpegConvertState *state;
    JpegDecoder decoder;
};

int prv_report(int line, const char *message) {
    return report_error(kSourcePath, line, 0, message, nullptr, nullptr, kGravuInvalid);
}

// The two data pointers are the instance and the file that prv_start passes. The decoder does not
// ask beyond the file's size, so a short read means the file ended early or failed, and is an
// error.
uint8_t prv_need_bytes(void *data1, void *data2, uint8_t *buffer, uint8_t wanted, uint8_t *out_read,
                       void *) {
    size_t got = Ov_Gui_Glue_FileRead((GravuInstance *)data1, buffer, 1, wanted, (FILE *)data2);
    *out_read = (uint8_t)got;
    return got < wanted ? kJpegShortRead : 0;
}

// Reads the JPEG headers and allocates the whole output image. Returns kJpegMore when prv_step may
// begin. The pixel sizes chosen here must match what prv_put_pixel writes.
int prv_start(JpegConvertContext *ctx) {
    JpegConvertState *state = ctx->state;
    switch (state->format) {
    case kJpegOutputRgba:
        ctx->bytes_per_pixel = 4;
        break;
    case kJpegOutputRgb565:
        ctx->bytes_per_pixel = 2;
        break;
    case kJpegOutputBgr:
        ctx->bytes_per_pixel = 3;
        break;
    default:
        log_printf("You passed an invalid output format to picojpeg");
        return kGravuInvalid;
    }
    int64_t size = Ov_Gui_Glue_FileSize(state->instance, state->source);
    // An unknown size becomes 0, so the decoder sees only its own end markers and reports a
    // missing start-of-image marker.
    if (size < 0) size = 0;
    uint8_t status = jpeg_decode_start(&ctx->decoder, state->instance, state->source, &ctx->info,
                                       prv_need_bytes, nullptr, state->reduce, (uint32_t)size);
    if (status) {
        log_printf("pjpeg_decode_init() failed with status %u\n", status);
        if (status == kJpegProgressive) {
            log_printf("Progressive JPEG files are not supported.\n");
            report_error(kSourcePath, 283, 0, "Progressive jpeg files are not supported.", nullptr,
                         nullptr, 0);
        }
        return kGravuInvalid;
    }
    state->width = (uint32_t)ctx->info.width;
    state->height = (uint32_t)ctx->info.height;
    uint32_t padded_width = 0, padded_height = 0, stride = 0;
    compute_image_layout(state->format, 0, state->width, state->height, &padded_width,
                         &padded_height, &stride);
    ctx->stride = stride;
    state->output_size = stride * state->height;
    if (state->output_size > kGravuMaxImageBytes) return kGravuNoMemory;
    state->pixels = (uint8_t *)Ov_Gui_Glue_AllocArray(state->instance, 1, state->output_size);
    if (!state->pixels) return kGravuNoMemory;
    // MCUs arrive left to right and top to bottom; these two track where the next one goes.
    ctx->mcu_column = ctx->mcu_row = 0;
    return kJpegMore;
}

void prv_put_pixel(JpegConvertContext *ctx, uint8_t *at, uint8_t r, uint8_t g, uint8_t b) {
    switch (ctx->state->format) {
    case kJpegOutputRgba:
        at[0] = r;
        at[1] = g;
        at[2] = b;
        at[3] = 255;
        break;
    case kJpegOutputBgr:
        at[0] = b;
        at[1] = g;
        at[2] = r;
        break;
    default: {
        // Scales to 5 and 6 bits by multiplying and shifting instead of dividing by 255: 255 gives
        // 31 for red and blue and 63 for green, and a red of 128 gives 15. The products stay below
        // 2^32.
        uint16_t value =
            (uint16_t)(((uint32_t)r * 8158456u) >> 26 << 11 | ((uint32_t)g * 8290044u) >> 25 << 5 |
                       ((uint32_t)b * 8158456u) >> 26);
        memcpy(at, &value, sizeof value);
        break;
    }
    }
}

// Decodes one MCU and copies its visible part into the output. Returns kJpegMore while there may
// be another, 0 when the image is complete, and kGravuInvalid after an error.
int prv_step(JpegConvertContext *ctx) {
    JpegConvertState *state = ctx->state;
    uint8_t status = jpeg_decode_mcu(&ctx->decoder, state->instance, state->source);
    if (status == kJpegNoMoreBlocks) return 0;
    if (status || ctx->mcu_row >= (uint32_t)ctx->info.mcus_per_column) {
        if (status) log_printf("pjpeg_decode_mcu() failed with status %u\n", status);
        Ov_Gui_Glue_Free(state->instance, state->pixels);
        // Cleared because the callers' failure paths free the pixels again.
        state->pixels = nullptr;
        return kGravuInvalid;
    }
    const JpegImageInfo &info = ctx->info;
    int blocks_across = info.mcu_width / 8;
    for (int y = 0; y < info.mcu_height; y++) {
        uint32_t oy = ctx->mcu_row * (uint32_t)info.mcu_height + (uint32_t)y;
        // MCUs at the bottom and right reach beyond the image. At a width of 100 the MCU that
        // starts at 96 contributes only four columns.
        if (oy >= state->height) break;
        for (int x = 0; x < info.mcu_width; x++) {
            uint32_t ox = ctx->mcu_column * (uint32_t)info.mcu_width + (uint32_t)x;
            if (ox >= state->width) break;
            // Follows the block order of prv_colour: in a 16-pixel-wide MCU, x = 9 and y = 2 lie
            // in block 1, at 64 + 2 * 8 + 1 = 81.
            int index = ((y / 8) * blocks_across + x / 8) * 64 + (y % 8) * 8 + (x % 8);
            prv_put_pixel(ctx, state->pixels + oy * ctx->stride + ox * ctx->bytes_per_pixel,
                          info.red[index], info.green[index], info.blue[index]);
        }
    }
    if (++ctx->mcu_column == (uint32_t)info.mcus_per_row) {
        ctx->mcu_column = 0;
        ctx->mcu_row++;
    }
    return kJpegMore;
}

void prv_put32(uint8_t *at, uint32_t value) {
    memcpy(at, &value, sizeof value);
}

// Ends a conversion either way: closes the files, writes the texture if the status is 0, and frees
// the pixels and the state. The context itself stays with its owner.
int prv_finish(JpegConvertContext *ctx, int status) {
    JpegConvertState *state = ctx->state;
    GravuInstance *instance = state->instance;
    if (state->source) Ov_Gui_Glue_FileClose(instance, state->source);
    state->source = nullptr;
    auto fail = [&](int line) {
        prv_report(line, kSaveFailed);
        if (state->destination) Ov_Gui_Glue_FileClose(instance, state->destination);
        // A partly written texture is removed, so it cannot be taken for a finished one later.
        Ov_Gui_Glue_FileRemove(instance, state->destination_path);
        Ov_Gui_Glue_Free(instance, state->pixels);
        Ov_Gui_Glue_Free(instance, state);
        // Tells a further jpeg_convert_step that no conversion is under way.
        ctx->state = nullptr;
        return kGravuInvalid;
    };
    if (status != 0) return fail(325);
    // Fields not set below stay 0. For read_texture_file this means pixels directly after the
    // header, at offset 12, and no border, at offset 20.
    uint8_t header[kTxiHeaderSize] = {};
    prv_put32(header, kTxiMagic);
    uint32_t size_and_version = kTxiHeaderSize | (uint32_t)kTxiVersion << 16;
    prv_put32(header + 4, size_and_version);
    prv_put32(header + 8, state->output_size);
    prv_put32(header + 16, state->format);
    prv_put32(header + 24, state->width);
    prv_put32(header + 28, state->height);
    prv_put32(header + 32, state->output_size);
    prv_put32(header + 36, kTxiEndMark);
    if (Ov_Gui_Glue_FileWrite(instance, header, 1, sizeof header, state->destination) !=
        sizeof header)
        return fail(350);
    if (Ov_Gui_Glue_FileWrite(instance, state->pixels, 1, state->output_size, state->destination) !=
        state->output_size) {
        return fail(369);
    }
    Ov_Gui_Glue_Free(instance, state->pixels);
    state->pixels = nullptr;
    Ov_Gui_Glue_FileClose(instance, state->destination);
    Ov_Gui_Glue_Free(instance, state);
    ctx->state = nullptr;
    return 0;
}

} // namespace

// Lets callers allocate a context without knowing its type.
size_t jpeg_context_size() {
    return sizeof(JpegConvertContext);
}

// Opens both files and reads the headers. kJpegMore means that jpeg_convert_step must be called
// until it returns something else; with any other result the files are closed and the state is
// freed, and only the context is left to release.
int jpeg_convert_begin(void *context, GravuInstance *instance, const char *source,
                       const char *destination) {
    if (!context || !instance || !source || !destination) return prv_report(405, kSaveFailed);
    JpegConvertContext *ctx = (JpegConvertContext *)context;
    memset(ctx, 0, sizeof *ctx);
    JpegConvertState *state =
        (JpegConvertState *)Ov_Gui_Glue_AllocArray(instance, 1, sizeof(JpegConvertState));
    if (!state) {
        prv_report(414, kSaveFailed);
        return kGravuNoMemory;
    }
    state->instance = instance;
    state->format = kJpegOutputRgb565;
    // Kept so that prv_finish can remove the file after a failure.
    snprintf(state->destination_path, sizeof state->destination_path, "%s", destination);
    ctx->state = state;
    state->source = Ov_Gui_Glue_FileOpen(instance, source, "rb");
    if (!state->source) {
        Ov_Gui_Glue_Free(instance, state);
        ctx->state = nullptr;
        return prv_report(422, kSaveFailed);
    }
    state->destination = Ov_Gui_Glue_FileOpen(instance, destination, "wb");
    if (!state->destination) {
        Ov_Gui_Glue_FileClose(instance, state->source);
        Ov_Gui_Glue_Free(instance, state);
        ctx->state = nullptr;
        return prv_report(431, kSaveFailed);
    }
    int result = prv_start(ctx);
    if (result != kJpegMore) return prv_finish(ctx, result);
    return kJpegMore;
}

// Does one MCU for each call, so a caller can spread a long conversion over time. The last call
// finds no MCU left and writes the file: an image of 28 MCUs takes 29 calls.
int jpeg_convert_step(void *context) {
    if (!context || !((JpegConvertContext *)context)->state) return prv_report(462, kSaveFailed);
    JpegConvertContext *ctx = (JpegConvertContext *)context;
    int result = prv_step(ctx);
    if (result == kJpegMore) return kJpegMore;
    return prv_finish(ctx, result);
}

// Runs a whole conversion in one call, blocking until it is done.
int jpeg_convert_file(GravuInstance *instance, const char *source, const char *destination) {
    void *context = Ov_Gui_Glue_Alloc(instance, kStateClass, jpeg_context_size());
    if (!context) return prv_report(488, kSaveFailed);
    int result = jpeg_convert_begin(context, instance, source, destination);
    while (result == kJpegMore) result = jpeg_convert_step(context);
    Ov_Gui_Glue_Free(instance, context);
    return result;
}

// Uses the converter's steps without prv_finish, because there is no destination and the source
// file belongs to load_cache_file, which closes it.
int decode_jpeg_asset(GravuAssetCache *cache, GravuCacheEntry *entry, FILE *file) {
    GravuInstance *instance = cache->instance;
    // One allocation holds the context and its state, so a single free releases both.
    struct Block {
        JpegConvertContext context;
        JpegConvertState state;
    };
    Block *block = (Block *)Ov_Gui_Glue_AllocArray(instance, 1, sizeof(Block));
    if (!block)
        return report_error(kSourcePath, 529, 0, kLoadFailed, nullptr, nullptr, kGravuInvalid);
    JpegConvertContext *ctx = &block->context;
    ctx->state = &block->state;
    block->state.instance = instance;
    block->state.source = file;
    block->state.format = kJpegOutputRgb565;
    int result = prv_start(ctx);
    while (result == kJpegMore) result = prv_step(ctx);
    // The entry has not been touched yet; load_cache_file releases its old buffer when it sees the
    // error.
    if (result != 0) {
        Ov_Gui_Glue_Free(instance, block->state.pixels);
        Ov_Gui_Glue_Free(instance, block);
        prv_report(557, kSaveFailed);
        return result;
    }
    // The decoded pixels replace the entry's buffer.
    Ov_Gui_Glue_Free(instance, entry->data);
    // Ownership of the pixels passes to the entry, so freeing the block below must not free them.
    entry->data = block->state.pixels;
    entry->width = (int16_t)block->state.width;
    entry->height = (int16_t)block->state.height;
    // The new buffer has exactly the image's size, so the capacity is replaced too;
    // load_cache_file adds it to the cache's total.
    entry->size = entry->capacity = (int32_t)block->state.output_size;
    entry->format = kJpegOutputRgb565;
    Ov_Gui_Glue_Free(instance, block);
    return 0;
}
