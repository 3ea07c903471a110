// HTTP utilities: URL splitting and HTTP dates for the connections of the host.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvHttpSchemeSize = 8; // 7 characters and the terminator
constexpr uint32_t kOvHttpHostSize = 128; // 127 characters and the terminator

// Splits "scheme://host[:port][/path]" (or "host[:port][/path]", scheme "http"). The scheme and
// host buffers hold kOvHttpSchemeSize and kOvHttpHostSize bytes; without a port, 443 for "https"
// and "wss" URLs and 80 otherwise; an empty path gives "/". Every out may be null.
// 0, or 3 when the URL is malformed or a part does not fit.
eOvStatus Ov_Http_SplitUrl(const char *url, char *out_scheme, char *out_host, uint16_t *out_port,
                           char *out_path, uint32_t path_size);
// "Wdy, DD Mon YYYY HH:MM:SS GMT" as UTC seconds since 1970; 0 when the text is no such date.
uint32_t Ov_Http_ParseDate(const char *text);
