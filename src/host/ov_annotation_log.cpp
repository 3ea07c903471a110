// The exercise-annotation log of the watch build; the desktop's keeps nothing.
#include "host/ov_annotation_log.h"

#include "vos/ov_status.h"

namespace {

// The one handle of the desktop's log, which takes every record and keeps none: having no
// annotation log is what this platform is, not a failure to report on every app launch.
constexpr int32_t kDesktopLog = 1;

} // namespace

int32_t Ov_AnnotationLog_Open() {
    return kDesktopLog;
}

uint32_t Ov_AnnotationLog_Close(int32_t) {
    return kov_ok;
}

uint32_t Ov_AnnotationLog_Write(int32_t, uint32_t, uint32_t, const void *, uint32_t) {
    return kov_ok;
}
