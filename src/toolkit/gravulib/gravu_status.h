// The toolkit's status numbers: fixed values that follow the desktop's POSIX error numbering and
// stay the same on any host.
#pragma once

enum GravuStatus : int {
    kGravuOk = 0,
    kGravuNotFound = 2,
    kGravuTooBig = 7, // too long or truncated
    kGravuCannotUnload = 9,
    kGravuNoMemory = 12,
    kGravuOutsideLoop = 13, // called from outside the event loop
    kGravuBadState = 14,    // missing argument, or the stack limit reached
    kGravuBusy = 16,        // not allowed now
    kGravuInvalid = 22,
    kGravuRingFull = 35, // the posted-event ring is full
    kGravuNotSupported = 45,
    kGravuBufferTooSmall = 84,
};
