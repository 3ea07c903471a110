// Fuzzes the CBOR parser, the tree deserializer (with a round trip) and the CBOR value getter.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/ovutil_cbor.h"
#include "util/smo/ov_smo.h"

namespace {

// Measures with a null buffer, then writes into one of exactly that size; a second length that
// differs from the first aborts, as does any failure.
std::vector<uint8_t> prv_serialize(const sOvSmoNode *root) {
    uint32_t needed = 0;
    if (Ov_Smo_Serialize_CBOR(root, nullptr, &needed) != OV_SMO_SUCCESS) abort();
    std::vector<uint8_t> out(needed);
    uint32_t length = needed;
    if (Ov_Smo_Serialize_CBOR(root, out.data(), &length) != OV_SMO_SUCCESS || length != needed)
        abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A tree read back from its own encoding encodes the same way again.
    sOvSmoNode *root = nullptr;
    if (Ov_Smo_Deserialize(nullptr, nullptr, OV_SMO_FORMAT_CBOR, data, size, &root) ==
        OV_SMO_SUCCESS) {
        std::vector<uint8_t> first = prv_serialize(root);
        sOvSmoNode *again = nullptr;
        if (Ov_Smo_Deserialize(nullptr, nullptr, OV_SMO_FORMAT_CBOR, first.data(), first.size(),
                               &again) != OV_SMO_SUCCESS)
            abort();
        // Compared with the first encoding, not with the input, because CBOR allows several
        // spellings of one value: 0x01 and 0x18 0x01 both mean 1.
        if (prv_serialize(again) != first) abort();
        // The lookups' results are dropped: a path may or may not exist in an arbitrary tree, so
        // only a crash counts. They must come before root is destroyed.
        Ov_Smo_GetByPath(root, "a.b[1]");
        Ov_Smo_GetByPath(root, "[0][0]");
        Ov_Smo_Destroy(again);
        Ov_Smo_Destroy(root);
    } else if (root) {
        // A failed read must leave root null, since a partial tree handed back here would have no
        // owner to destroy it.
        abort();
    }

    char buffer[48];
    uint32_t length = 0;
    static const char *const kKeys[] = {"a", "id", "1", "method", "params"};
    for (const char *key : kKeys) {
        for (int32_t index : {-1, 0, 2}) {
            int rc = OvUtil_Cbor_GetRawValue((const char *)data, (uint32_t)size, key, index, buffer,
                                             sizeof buffer, &length);
            // Success must leave room for the terminator: with 48 bytes, length is at most 47.
            if (rc == 0 && (length >= sizeof buffer || buffer[length] != '\0')) abort();
        }
        OvUtil_Cbor_MemberIsString((const char *)data, (uint32_t)size, key);
    }
    OvUtil_Cbor_GetRawValue((const char *)data, (uint32_t)size, nullptr, 1, buffer, sizeof buffer,
                            &length);
    return 0;
}
