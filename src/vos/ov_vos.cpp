// Start-up of the virtual OS.
#include "vos/ov_vos.h"

#include "vos/ov_vos_queue.h"

void Ov_Vos_Init() {
    Ov_Vos_MsgInit();
}
