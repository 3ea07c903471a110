// The storage manager's reservations: app storage is plain host folders on the desktop.
#include "host/sim/ov_mmm.h"

eOvStatus Ov_Mmm_CreateStore(uint32_t, uint32_t, const void *) {
    return kov_ok;
}
eOvStatus Ov_Mmm_CreateRecordLog(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
    return kov_ok;
}
eOvStatus Ov_Mmm_SetReservations(uint32_t, const void *) {
    return kov_ok;
}
eOvStatus Ov_Mmm_ApplyReservations(uint32_t) {
    return kov_ok;
}
eOvStatus Ov_Mmm_Begin() {
    return kov_ok;
}
eOvStatus Ov_Mmm_End() {
    return kov_ok;
}
eOvStatus Ov_Mmm_CloseLoggerRings(uint32_t) {
    return kov_ok;
}
eOvStatus Ov_Mmm_FreeAppStorage(uint32_t) {
    return kov_ok;
}
