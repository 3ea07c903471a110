// Fuzzes the JSON getters, the array walker and the string writers on arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/ovutil_json.h"
#include "vos/ov_debug_log.h"

namespace {

// Hands the text to the walker in pieces of up to 13 bytes.
struct Reader {
    const char *text;
    size_t length;
    size_t offset;
};

int32_t prv_read(void *context, char *destination, uint32_t max_bytes) {
    Reader *r = (Reader *)context;
    size_t count = r->length - r->offset;
    if (count > max_bytes) count = max_bytes;
    if (count > 13) count = 13;
    memcpy(destination, r->text + r->offset, count);
    r->offset += count;
    return (int32_t)count;
}

bool prv_take(void *context, const char *element, uint32_t length) {
    if (element[length] != '\0') abort(); // every copy is terminated right after its length
    return ++*(int *)context < 64;
}

// A string written by the writers must read back as the same string.
void prv_check_round_trip(const char *value) {
    size_t needed = OvUtil_Json_EscapeString(nullptr, 0, value, true);
    std::vector<char> escaped(needed + 1);
    if (OvUtil_Json_EscapeString(escaped.data(), escaped.size(), value, true) != needed) abort();
    std::vector<char> back(strlen(value) + 1);
    if (OvUtil_Json_GetValue(escaped.data(), nullptr, -1, back.data(), (uint32_t)back.size()) != 0)
        abort();
    if (strcmp(back.data(), value) != 0) abort();

    // Cut to any size, an array string stays one whole string.
    for (size_t size : {4u, 9u, 17u, 40u}) {
        std::vector<char> buffer(size, '\0');
        uint32_t appended = OvUtil_Json_AppendArrayStringTrunc(buffer.data(), size, value, false);
        if (appended == 0) continue;
        if (strlen(buffer.data()) != appended || appended >= size) abort();
        std::vector<char> copy(size);
        if (OvUtil_Json_GetValue(buffer.data(), nullptr, -1, copy.data(), (uint32_t)size) != 0)
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = (Ov_DebugLog_SetLevel(kov_log_error), true);
    (void)quiet;
    std::string text((const char *)data, size);
    const char *c = text.c_str(); // terminated; may hold zero bytes before the end
    char buffer[64];
    uint32_t length = 0;
    static const char *const kKeys[] = {"a", "id", "method", "", "\"", "params"};
    for (const char *key : kKeys) {
        for (int32_t index : {-1, 0, 1, 3}) {
            OvUtil_Json_GetValue(c, key, index, buffer, sizeof buffer);
            int rc = OvUtil_Json_GetRawValue(c, (uint32_t)strlen(c), key, index, buffer,
                                             sizeof buffer, &length);
            if (rc == 0 && (length >= sizeof buffer || buffer[length] != '\0')) abort();
        }
        OvUtil_Json_MemberIsString(c, key);
    }
    OvUtil_Json_GetValue(c, nullptr, -1, buffer, sizeof buffer);
    for (uint32_t n = 0; n < 3; n++) OvUtil_Json_GetKeyName(c, n, buffer, sizeof buffer);

    // The array walker on the text as a stream, after its first byte.
    if (size > 0) {
        Reader reader = {c, size, 1};
        char stream[33];
        stream[0] = c[0];
        char element[24];
        int taken = 0;
        OvUtil_Json_ForEachArrayElement(stream, sizeof stream, 1, element, sizeof element, 1,
                                        prv_read, &reader, prv_take, &taken);
    }
    prv_check_round_trip(c);
    OvUtil_Json_LogPretty(c);
    return 0;
}
