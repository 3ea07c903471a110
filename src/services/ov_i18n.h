// Localisation forwarding: the system texts of the current language for the system services.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Copies the system text of a string id; 0, 7 when the id has no text, 2 when the text was cut
// to size - 1 characters and terminated.
eOvStatus Ov_I18n_SysLocaleCopyText(uint32_t string_id, uint32_t size, char *buffer);
