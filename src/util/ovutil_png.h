// The callbacks every libpng reader and writer of the system passes: an error leaves through the
// caller's setjmp, a warning is not shown.
#pragma once

#include <png.h>

[[noreturn]] inline void OvUtil_Png_Error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

inline void OvUtil_Png_IgnoreWarning(png_structp, png_const_charp) {}
