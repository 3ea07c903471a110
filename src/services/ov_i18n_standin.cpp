// Stands in for the localisation forwarding of system texts until it is built: no texts.
#include "services/ov_i18n.h"

eOvStatus Ov_I18n_SysLocaleCopyText(uint32_t, uint32_t, char *) {
    return kov_invalid_handle;
}
