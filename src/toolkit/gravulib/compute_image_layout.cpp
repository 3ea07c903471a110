// The row-stride rule for images: rows padded to whole 32-bit words.
#include "toolkit/gravulib/gravulib.h"

int compute_image_layout(uint32_t pixel_format, uint32_t border, uint32_t width, uint32_t height,
                         uint32_t *padded_width, uint32_t *padded_height, uint32_t *stride) {
    uint32_t bits_per_pixel = (pixel_format >> 16) & 0xff;
    uint32_t full_width = width + border;
    if (padded_width) *padded_width = full_width;
    if (padded_height) *padded_height = height + border;
    if (stride) *stride = ((full_width * bits_per_pixel + 31) / 32) * 4;
    return 0;
}
