// The exercise-annotation log of the watch build; the desktop has none.
#include "host/ov_annotation_log.h"

#include "vos/ov_status.h"

int32_t Ov_AnnotationLog_Open() {
    return 0;
}

uint32_t Ov_AnnotationLog_Close(int32_t) {
    return kov_ok;
}

uint32_t Ov_AnnotationLog_Write(int32_t, uint32_t, uint32_t, const void *, uint32_t) {
    return kov_ok;
}
