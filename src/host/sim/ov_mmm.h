// The storage manager's reservations: app storage is plain host folders on the desktop.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Each answers 0 and reserves nothing.
eOvStatus Ov_Mmm_CreateStore(uint32_t app_id, uint32_t count, const void *reservations);
eOvStatus Ov_Mmm_CreateRecordLog(uint32_t app_id, uint32_t log_id, uint32_t record_size,
                                 uint32_t record_count, uint32_t kind);
eOvStatus Ov_Mmm_SetReservations(uint32_t app_id, const void *reservations);
eOvStatus Ov_Mmm_ApplyReservations(uint32_t app_id);
eOvStatus Ov_Mmm_Begin();
eOvStatus Ov_Mmm_End();
eOvStatus Ov_Mmm_CloseLoggerRings(uint32_t app_id);
eOvStatus Ov_Mmm_FreeAppStorage(uint32_t app_id);
