// The toolkit's bounded string append and copy, and its bounded formatted print.
#include "toolkit/gravulib/gravulib.h"

#include <cstdio>
#include <cstring>

namespace {

const char kStrlcatSource[] = "source/gravu/libgravu/gravulib/strlcat";
constexpr int kTruncatedLine = 63;
constexpr int kUnterminatedLine = 76;

} // namespace

// Returns the length the joined text needs, so a result of size or more means it was cut.
// Appending "defg" to "abc" with size 6 leaves "abcde" and returns 7.
size_t strlcat_checked(char *destination, const char *source, size_t size) {
    if (!destination || !source) return kGravuInvalid;
    // A size reaching past the end of the address space is lowered to fit.
    uintptr_t room = UINTPTR_MAX - (uintptr_t)destination;
    if (size > room) size = room;
    size_t source_length = strlen(source);
    size_t existing = strnlen(destination, size);
    // No terminator within size, which includes size 0, leaves no place to append, so nothing is
    // written.
    if (existing == size) {
        report_error(kStrlcatSource, kUnterminatedLine, kGravuTooBig,
                     "Unterminated destination string", nullptr, nullptr, 0);
        return size + source_length;
    }
    // existing is below size here, so this cannot wrap; the 1 is kept for the terminator.
    size_t space = size - existing - 1;
    size_t copied = source_length <= space ? source_length : space;
    // memmove allows the source to overlap the bytes being written.
    memmove(destination + existing, source, copied);
    destination[existing + copied] = '\0';
    if (copied < source_length) {
        report_error(kStrlcatSource, kTruncatedLine, kGravuTooBig, "Truncated output string",
                     nullptr, nullptr, 0);
    }
    return existing + source_length;
}

size_t strlcpy_checked(char *destination, const char *source, size_t size) {
    if (!destination || !source) return kGravuInvalid;
    // Copying a text onto itself changes nothing; appending it to itself would overlap.
    if (destination == source) return strlen(source);
    // Emptying the destination turns the append into a copy. Size 0 has no byte to clear and ends
    // in the unterminated report.
    if (size) destination[0] = '\0';
    return strlcat_checked(destination, source, size);
}

// Refuses instead of cutting, and leaves the destination unchanged. With size 8 and "abcd"
// present, three more characters pass and four do not.
size_t strlcat_bounded(char *destination, const char *source, size_t size, size_t capacity) {
    if (!destination || !source || size > capacity ||
        strnlen(destination, size) + strlen(source) >= size) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return 0;
    }
    return strlcat_checked(destination, source, size);
}

// The copy is made before the test, so exceeding the limit is reported but not undone.
size_t strlcpy_bounded(char *destination, const char *source, size_t size, size_t limit) {
    size_t result = strlcpy_checked(destination, source, size);
    if (destination && source && result >= limit) glue_error(kGravuInvalid, kGravuNoCallerTag);
    return result;
}

// A null result after truncation still leaves the cut, terminated text in the destination.
char *strlcpy_or_null(char *destination, const char *source, size_t size) {
    if (!destination || !source || strlcpy_checked(destination, source, size) >= size) {
        glue_error(kGravuInvalid, kGravuNoCallerTag);
        return nullptr;
    }
    return destination;
}

// Returns the untruncated length as vsnprintf gives it, or a negative value on failure.
int format_text(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}
