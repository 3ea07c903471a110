// HTTP utilities: Base64, MIME types, HTTP dates, URL splitting and building, query strings,
// hexadecimal digits, URL paths as local paths and the names of temporary upload files.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvHttpSchemeSize = 8; // 7 characters and the terminator
constexpr uint32_t kOvHttpHostSize = 128; // 127 characters and the terminator

// Decodes the NUL-terminated Base64 text: the decoded length, or -1 for text that is not
// Base64 or a buffer that is too small.
int32_t Ov_Http_DecodeBase64(uint8_t *out, uint32_t size, const char *text);
// Encodes with "=" padding and a terminator: the encoded length, or -1 when it does not fit.
// A non-zero trace flag prints an assertion text naming the function.
int32_t Ov_Http_EncodeBase64(char *out, uint32_t size, const void *data, uint32_t length,
                             uint32_t trace);
// The MIME type of a file name by its extension; "text/html;charset=UTF-8" for the rest.
const char *Ov_Http_GetMimeType(const char *name);
// "Wdy, DD Mon YYYY HH:MM:SS GMT" as UTC seconds since 1970; 0 when the text is no such date
// or the time does not fit in 32 bits.
uint32_t Ov_Http_ParseDate(const char *text);
// The time as "Wdy, DD Mon YYYY HH:MM:SS GMT" in the buffer, which is returned; without room
// the constant "Mon, 1 Jan 2015 00:00:00 GMT".
const char *Ov_Http_FormatDate(uint32_t seconds, char *buffer, uint32_t size);
// Splits "scheme://host[:port][/path]" (or "host[:port][/path]", scheme "http"). The scheme and
// host buffers hold kOvHttpSchemeSize and kOvHttpHostSize bytes; without a port, 443 for "https"
// and "wss" URLs and 80 otherwise; an empty path gives "/". Every out may be null.
// 0, or 3 when the URL is malformed or a part does not fit.
eOvStatus Ov_Http_SplitUrl(const char *url, char *out_scheme, char *out_host, uint16_t *out_port,
                           char *out_path, uint32_t path_size);
// "scheme://host:port/path" ("file" URLs without host and port); 0, or 3 without a host, for a
// path not starting with "/" or "?", or when the text does not fit.
eOvStatus Ov_Http_BuildUrl(char *buffer, uint32_t size, const char *scheme, const char *host,
                           uint16_t port, const char *path);
// Appends "?parameter" or, after an existing query, "&parameter"; false when it does not fit.
bool Ov_Http_AppendQuery(char *url, uint32_t size, const char *parameter);
char Ov_Http_HexDigit(uint32_t value);
int32_t Ov_Http_HexValue(char c);
int32_t Ov_Http_HexPairValue(char high, char low);
// The root, the separator and the URL path with "%xx" decoded and "/" turned into the
// separator, up to a "?". 0; 2 when it was cut to the buffer; 3 for bad arguments; 6 when the
// decoded path contains "..".
eOvStatus Ov_Http_UrlPathToLocal(const char *url_path, const char *root, char separator,
                                 char *buffer, uint32_t size);
bool Ov_Http_IsDavTempName(const char *name);
// "folder/number.davtemp"; true when the name does not fit.
bool Ov_Http_MakeDavTempName(char *buffer, uint32_t size, const char *folder, int32_t number);
char Ov_Http_GetFragmentChar();
