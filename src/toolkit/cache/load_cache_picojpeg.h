// Baseline JPEG decoding one MCU at a time with a fixed, caller-owned state, and its two users:
// the asset cache's loader (straight into RGB565) and the conversion of a JPEG file into a
// ".txi" texture file, in one call or step by step.
#pragma once

#include <cstddef>
#include <cstdint>

struct GravuInstance;

// Statuses of the decoder.
enum : uint8_t {
    kJpegOk = 0,
    kJpegNoMoreBlocks = 1,
    kJpegBadPrecision = 7,
    kJpegBadHeight = 8,
    kJpegBadWidth = 9,
    kJpegTooManyComponents = 10,
    kJpegBadFrameLength = 11,
    kJpegBadScanHeader = 14,
    kJpegScanComponentMissing = 15,
    kJpegArithmetic = 17,
    kJpegUnexpectedMarker = 18,
    kJpegNoSoi = 19,
    kJpegUnsupportedFrame = 20,
    kJpegNoQuantTable = 23,
    kJpegNoHuffmanTable = 24,
    kJpegBadComponentCount = 26,
    kJpegBadSampling = 27,
    kJpegShortRead = 33,
    kJpegBadQuantTableNumber = 36,
    kJpegProgressive = 37,
};

// Scan types.
enum : uint8_t {
    kJpegGreyscale = 0,
    kJpegYH1V1 = 1,
    kJpegYH2V1 = 2,
    kJpegYH1V2 = 3,
    kJpegYH2V2 = 4,
};

// Reads up to `wanted` bytes into the buffer; the two data values come first. 0, or 33 when
// fewer bytes arrived than were asked for.
typedef uint8_t (*JpegNeedBytes)(void *data1, void *data2, uint8_t *buffer, uint8_t wanted,
                                 uint8_t *out_read, void *argument);

struct JpegImageInfo {
    int32_t width, height;
    int32_t components;
    int32_t mcus_per_row, mcus_per_column;
    uint8_t scan_type;
    int32_t mcu_width, mcu_height;
    // The current MCU's samples: 8 x 8 blocks, row-major, blocks of a 16-pixel MCU in the order
    // top-left, top-right, bottom-left, bottom-right.
    const uint8_t *red;
    const uint8_t *green;
    const uint8_t *blue;
};

struct JpegHuffman {
    uint16_t min_code[16];
    uint16_t max_code[16]; // 0xFFFF: no code of that length
    uint8_t value_index[16];
    uint8_t values[256];
    bool present;
};

struct JpegComponent {
    uint8_t id;
    uint8_t h, v;
    uint8_t quant;
    uint8_t dc_table, ac_table;
    int16_t last_dc;
};

// The decoder's whole state: no allocation, no static state.
struct JpegDecoder {
    void *data1, *data2, *argument;
    JpegNeedBytes need_bytes;
    uint32_t input_left; // bytes that may still be asked for
    uint8_t input[256];
    uint32_t input_position, input_count;
    bool feed_eoi_second; // the next filler byte is 0xD9
    uint8_t pushback[2];  // bytes read ahead and put back, last in first out
    int32_t pushback_count;
    bool marker_hit; // the entropy-coded data reached a marker: zeros from now on
    uint32_t bit_buffer;
    int32_t bits_left;
    int16_t quant[2][64];
    bool quant_present[2];
    JpegHuffman huffman[4]; // DC 0, DC 1, AC 0, AC 1
    JpegComponent components[3];
    int32_t component_count;
    uint8_t scan_components[3];
    int32_t scan_count;
    uint32_t restart_interval, restarts_left;
    uint16_t next_restart;
    int32_t mcus_left;
    int16_t coefficients[64];
    uint8_t luma[4][64];
    uint8_t cb[64], cr[64];
    uint8_t red[256], green[256], blue[256];
    JpegImageInfo info;
    uint8_t status;
};

uint8_t jpeg_decode_start(JpegDecoder *decoder, void *data1, void *data2, JpegImageInfo *info,
                          JpegNeedBytes need_bytes, void *argument, uint8_t reduce,
                          uint32_t input_limit);
uint8_t jpeg_decode_mcu(JpegDecoder *decoder, void *data1, void *data2);

// Bytes a caller allocates for a conversion context.
size_t jpeg_context_size();
// 35 while there is more to do, then 0 or the failure (22 on any failure).
int jpeg_convert_begin(void *context, GravuInstance *instance, const char *source,
                       const char *destination);
int jpeg_convert_step(void *context);
int jpeg_convert_file(GravuInstance *instance, const char *source, const char *destination);

// Output formats of the conversion's start.
constexpr uint32_t kJpegOutputRgba = 0x00208888;
constexpr uint32_t kJpegOutputRgb565 = 0x01100565;
constexpr uint32_t kJpegOutputBgr = 0x01180888;
// More work to do.
constexpr int kJpegMore = 35;
