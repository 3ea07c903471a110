// Module "crypto": a small subset of the Web Cryptography API (random bytes, SHA-256 digests, raw
// import and export of secret keys, AES-GCM and HMAC) computed by the simulator's crypto
// service. Every subtle operation answers a Promise; digest throws the errors it finds before
// its promise exists, the others reject with them.
#include "js/runtime/ov_jsapi_crypto_private.h"

#include <cstring>

#include "host/sim/ov_service_crypto.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_bytes_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_debug_log.h"

namespace {

// Implements the script-facing crypto object, its subtle operations and the CryptoKey class, on
// top of thin wrappers that turn service status codes into booleans. Most operations are split in
// two: a function that checks the arguments and returns either a result or an error value, and a
// small entry point that wraps that value in a promise. Imported keys live in native records
// attached to CryptoKey objects; later operations find the record again, check it against the
// intended usage and read the key bytes from it. Ov_JsAPI_Crypto_Init must run before
// Ov_JsAPI_Crypto_Get, which creates the module object on first use and caches it in the
// per-runtime state.
constexpr uint32_t kDigestLength = 32;
// The 96-bit nonce size usual for GCM; prv_parse_aes_gcm refuses other sizes.
constexpr uint32_t kIvLength = 12;
// Tag lengths are counted in bytes, and a script's tagLength is compared with these limits
// directly: 16 is accepted and 128 is refused.
constexpr uint32_t kDefaultTagLength = 16;
constexpr uint32_t kMinTagLength = 12;
constexpr uint32_t kMaxTagLength = 16;
constexpr uint32_t kSigningKeyLength = 32;
// Web Crypto's limit for one getRandomValues call.
constexpr uint32_t kRandomQuota = 65536;
// Algorithm names longer than this never match a table entry.
constexpr size_t kNameSize = 96;

// The values index kTypeNames, so both must keep the same order. Ov_JsAPI_CryptoKey_New creates
// secret keys only.
enum : uint32_t { kTypeSecret = 0, kTypePublic = 1, kTypePrivate = 2 };
// The values index kAlgorithmNames.
enum : int32_t { kAlgorithmHmac = 0, kAlgorithmAesGcm = 1 };
// The values index kHashNames, except kHashNone, which marks a key without a hash and has to be
// ruled out before indexing.
enum : int32_t { kHashNone = -1, kHashSha1 = 0, kHashSha256 = 1 };
// Bit positions in the usages mask and at the same time indexes into kUsageNames. A key for
// signing and verifying has the mask 1 << 2 | 1 << 3, which is 12.
enum : uint32_t {
    kUsageEncrypt = 0,
    kUsageDecrypt = 1,
    kUsageSign = 2,
    kUsageVerify = 3,
};

// The position of a name is its bit number. The last four can be imported and are listed by the
// usages accessor, but no operation here asks for them.
const char *const kUsageNames[] = {"encrypt",   "decrypt",    "sign",    "verify",
                                   "deriveKey", "deriveBits", "wrapKey", "unwrapKey"};
// Must equal the number of entries in kUsageNames. Key import also uses it as the mark for a name
// that was not found.
constexpr uint32_t kUsageCount = 8;
const char *const kTypeNames[] = {"secret", "public", "private"};

struct NameRow {
    const char *name;
    int32_t value;
};
const NameRow kImportAlgorithms[] = {{"HMAC", kAlgorithmHmac}, {"AES-GCM", kAlgorithmAesGcm}};
const NameRow kHashes[] = {{"SHA-1", kHashSha1}, {"SHA-256", kHashSha256}};
// Narrower than the import table, so encrypt and decrypt answer "Unrecognized algorithm" for
// "HMAC" before they look at the key.
const NameRow kCipherAlgorithms[] = {{"AES-GCM", kAlgorithmAesGcm}};
const char *const kAlgorithmNames[] = {"HMAC", "AES-GCM"};
const char *const kHashNames[] = {"SHA-1", "SHA-256"};

// The native record of a CryptoKey object.
struct tOvJsCryptoKey {
    // Checked against the table bounds before it is used as an index, as is the algorithm.
    uint32_t type;
    uint8_t extractable;
    int32_t algorithm;
    // Chosen at import for HMAC keys and used for each later signature; kHashNone for AES keys.
    int32_t hash;
    // One bit per entry of kUsageNames.
    uint32_t usages;
    // Owned by the record and released together with it in prv_key_free.
    uint8_t *key;
    uint64_t length;
};

// Releases a record and its key bytes. It serves as the native free callback of CryptoKey objects
// and is also called directly when creating such an object fails, so it must not rely on an object
// existing.
void prv_key_free(void *native) {
    tOvJsCryptoKey *record = (tOvJsCryptoKey *)native;
    if (record->key) {
        // Key material does not linger in freed memory.
        memset(record->key, 0, (size_t)record->length);
        Ov_Tolvaport_Free(record->key);
    }
    Ov_Tolvaport_Free(record);
}

// The same info is passed when a record is attached and when it is looked up, which is how a
// CryptoKey record is told apart from other native data. Its address matters, so there must be
// just one.
const quoll_object_native_info_t kKeyInfo = {prv_key_free};

struct CryptoState {
    // Undefined until the first Ov_JsAPI_Crypto_Get; after that it holds a reference of its own,
    // given back in Ov_JsAPI_Crypto_Deinit.
    quoll_value_t module;
};

CryptoState *prv_state() {
    return (CryptoState *)Ov_JsAPI_StateGet(kOvJsStateCrypto);
}

quoll_value_t prv_type_error(const char *text) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "%s", text);
}

quoll_value_t prv_error(const char *text) {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "%s", text);
}

// Settles the promise with the value (an error value rejects with its error object) and
// releases the value; answers the promise.
quoll_value_t prv_settle(quoll_value_t promise, quoll_value_t value, bool resolve) {
    // An error value overrides the resolve argument, so callers can pass a result without checking
    // whether it failed.
    bool failed = quoll_value_is_error(value);
    // Unwrapping consumes the error value, which is why only the payload is released below, on
    // both paths.
    quoll_value_t payload = failed ? quoll_get_value_from_error(value, true) : value;
    if (failed) resolve = false;
    quoll_release_value(quoll_resolve_or_reject_promise(promise, payload, resolve));
    quoll_release_value(payload);
    return promise;
}

// A new promise rejected with the error value (released).
quoll_value_t prv_rejected(quoll_value_t error) {
    // If no promise can be created, the reason is released and the creation error itself is
    // returned, so the caller loses ownership of its argument on either path.
    quoll_value_t promise = quoll_create_promise();
    if (quoll_value_is_error(promise)) {
        quoll_release_value(error);
        return promise;
    }
    return prv_settle(promise, error, false);
}

// Takes ownership of the value. Despite the name, an error value gives a rejected promise, because
// prv_settle looks at the value; the entry points below depend on this to report their argument
// errors.
quoll_value_t prv_resolved(quoll_value_t value) {
    quoll_value_t promise = quoll_create_promise();
    if (quoll_value_is_error(promise)) {
        quoll_release_value(value);
        return promise;
    }
    return prv_settle(promise, value, true);
}

// The name of an algorithm argument: the string itself, or an object's string `name`. False
// with the error value otherwise (a name too long for the buffer matches nothing: empty).
bool prv_algorithm_name(quoll_value_t algorithm, char *name, quoll_value_t *error,
                        const char *not_string_or_object, bool undefined_is_missing = true) {
    // Cleared first, so that a name too long to copy ends as an empty string, which matches no
    // table entry.
    name[0] = '\0';
    quoll_value_t text;
    if (quoll_value_is_string(algorithm)) {
        // Takes a reference of its own, so that both branches leave one to release at the end.
        text = quoll_acquire_value(algorithm);
    } else if (quoll_value_is_object(algorithm)) {
        text = Ov_JsAPI_GetNamed(algorithm, "name");
        // A read can fail, for instance when a getter throws, and that error is replaced by the
        // message below. With undefined_is_missing off, an undefined name falls through to the
        // string check and gives a type error instead.
        if (quoll_value_is_error(text) ||
            (undefined_is_missing && quoll_value_is_undefined(text))) {
            quoll_release_value(text);
            *error = prv_error("Expected algorithm object to have `name` property");
            return false;
        }
        if (!quoll_value_is_string(text)) {
            quoll_release_value(text);
            *error = prv_type_error("Expected property `name` to be a string");
            return false;
        }
    } else {
        *error = prv_type_error(not_string_or_object);
        return false;
    }
    // The size must stay below the buffer size to leave room for the terminator: 95 bytes are
    // copied, 96 are not.
    if (quoll_get_utf8_string_size(text) < kNameSize)
        Ov_JsAPI_ToStringEllipsis(text, name, kNameSize, false);
    quoll_release_value(text);
    return true;
}

// Compares exactly, so "hmac" does not match "HMAC". The output is left alone on a miss.
bool prv_lookup(const char *name, const NameRow *rows, size_t count, int32_t *out) {
    for (size_t i = 0; i < count; i++) {
        if (strcmp(rows[i].name, name) == 0) {
            *out = rows[i].value;
            return true;
        }
    }
    return false;
}

// Ov_JsAPI_Crypto_ParseAlgorithm: the table value of an algorithm argument.
bool prv_parse_algorithm(quoll_value_t algorithm, const NameRow *rows, size_t count, int32_t *out,
                         quoll_value_t *error) {
    char name[kNameSize];
    // On failure the error has already been set by prv_algorithm_name.
    if (!prv_algorithm_name(algorithm, name, error, "Argument is not a string or object"))
        return false;
    if (!prv_lookup(name, rows, count, out)) {
        *error = prv_error("Unrecognized algorithm");
        return false;
    }
    return true;
}

// Returns null when the object carries no CryptoKey record. The record still belongs to the
// object, so the pointer may be used only while the key object is alive.
tOvJsCryptoKey *prv_key_record(quoll_value_t object) {
    void *native = nullptr;
    if (!quoll_get_object_native_pointer_checked(object, &native, &kKeyInfo)) return nullptr;
    return (tOvJsCryptoKey *)native;
}

// Ov_JsAPI_Crypto_CheckKey: the key record when the key may serve the usage.
tOvJsCryptoKey *prv_check_key(quoll_value_t key, uint32_t usage, quoll_value_t *error) {
    // The checks run from general to specific, and the first failure decides the message. A key
    // imported for "sign" alone has the mask 4; verifying tests bit 3, value 8, and so ends with
    // "Invalid crypto key usage" before algorithm or length are considered.
    tOvJsCryptoKey *record = prv_key_record(key);
    const char *reason = nullptr;
    if (record == nullptr) {
        reason = "Could not get native pointer from key object";
    } else if (!(record->usages & (1u << usage))) {
        reason = "Invalid crypto key usage";
    } else if (usage == kUsageEncrypt || usage == kUsageDecrypt) {
        if (record->algorithm != kAlgorithmAesGcm)
            reason = "Crypto key algorithm not supported for encrypt/decrypt";
        else if (record->type != kTypeSecret)
            reason = "Invalid encryption crypto key type";
        else if (record->length != 16 && record->length != 24 && record->length != 32)
            reason = "Invalid encryption crypto key length";
    } else if (usage == kUsageSign || usage == kUsageVerify) {
        // Signing is limited to HMAC keys of exactly kSigningKeyLength bytes, whichever hash the
        // key has.
        if (record->algorithm != kAlgorithmHmac)
            reason = "Crypto key algorithm not supported for sign/verify";
        else if (record->type != kTypeSecret)
            reason = "Invalid signing crypto key type";
        else if (record->length != kSigningKeyLength)
            reason = "Invalid signing crypto key length";
    }
    // Reached only when the checks above found nothing; it keeps a null key pointer from reaching
    // the crypto service.
    if (reason == nullptr && record->key == nullptr) reason = "Expected key buffer not to be NULL";
    if (reason) {
        *error = Ov_JsAPI_Error_ArgInvalid(reason);
        return nullptr;
    }
    return record;
}

// ---- getRandomValues

quoll_value_t prv_get_random_values(const quoll_value_t, const quoll_value_t,
                                    const quoll_value_t args[], const uint32_t count) {
    quoll_value_t array = count > 0 ? args[0] : quoll_create_undefined();
    if (!quoll_value_is_typedarray(array))
        return Ov_JsAPI_Error_ArgInvalid("Expected a TypedArray");
    quoll_typedarray_type_t kind = quoll_get_typedarray_type(array);
    // Float arrays are refused, as in Web Crypto: random bits in them would include NaN patterns
    // and would not be evenly spread numbers.
    if (kind == QUOLL_TYPEDARRAY_FLOAT32 || kind == QUOLL_TYPEDARRAY_FLOAT64)
        return Ov_JsAPI_Error_ArgInvalid("Expected an integer-based TypedArray");
    // The view's own bytes: a short view on a large buffer fills only itself.
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    Ov_JsAPI_GetBytes(array, &bytes, &length, nullptr);
    if (length >= kRandomQuota)
        return prv_type_error("QuotaExceededError: TypedArray is too large");
    // An empty array succeeds without calling the service. The array is filled in place.
    if (length > 0 && !Ov_Tolvaport_Crypto_GetRandom(bytes, length))
        return prv_type_error("Failed to get random values");
    return quoll_create_undefined();
}

// ---- digest

quoll_value_t prv_digest(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    // The promise is created halfway through. What fails before that point is returned as an error
    // value and so thrown at the caller; what fails after it rejects the promise.
    quoll_value_t algorithm = count > 0 ? args[0] : quoll_create_undefined();
    quoll_value_t data = count > 1 ? args[1] : quoll_create_undefined();
    char name[kNameSize];
    quoll_value_t error;
    // Here only a failed read counts as a missing name; an undefined one is not a string.
    if (!prv_algorithm_name(algorithm, name, &error,
                            "Argument at index 0 is not a string or object", false))
        return error;
    // Only an ArrayBuffer is taken, not a view on one, so the hash covers the whole buffer.
    if (!quoll_value_is_arraybuffer(data)) return Ov_JsAPI_Error_ArgNotTypeAt(1, "ArrayBuffer");
    quoll_value_t promise = quoll_create_promise();
    if (quoll_value_is_error(promise)) return promise;
    // The reason given here is a plain string and not an error object, unlike the rejections of
    // the other operations.
    if (strcmp(name, "SHA-256") != 0)
        return prv_settle(promise, Ov_JsAPI_String("Unrecognized algorithm"), false);
    uint8_t digest[kDigestLength];
    if (!Ov_Tolvaport_Crypto_Sha256(quoll_get_arraybuffer_pointer(data),
                                    quoll_get_arraybuffer_byte_length(data), digest))
        return prv_settle(promise, Ov_JsAPI_String("Failed to hash buffer"), false);
    return prv_settle(promise, Ov_JsAPI_NewArrayBuffer(digest, sizeof digest), true);
}

// ---- importKey and exportKey

bool prv_is_raw(quoll_value_t format) {
    // Room for "raw" and a little more. A text of 8 bytes or longer is refused before it is
    // copied, so it cannot match after being cut.
    char text[8];
    if (!quoll_value_is_string(format) || quoll_get_utf8_string_size(format) >= sizeof text)
        return false;
    Ov_JsAPI_ToStringEllipsis(format, text, sizeof text, false);
    return strcmp(text, "raw") == 0;
}

// Returns a new CryptoKey or an error value. Arguments are checked in the order format, algorithm,
// hash, usages, key data, and the key bytes are copied only when all checks have passed, so the
// earlier returns have no buffer to free.
quoll_value_t prv_import_key_value(const quoll_value_t args[], uint32_t count) {
    quoll_value_t none = quoll_create_undefined();
    quoll_value_t format = count > 0 ? args[0] : none;
    quoll_value_t key_data = count > 1 ? args[1] : none;
    quoll_value_t algorithm = count > 2 ? args[2] : none;
    // Any truthy value counts as true; a missing argument makes the key not extractable.
    bool extractable = count > 3 && quoll_value_to_boolean(args[3]);
    quoll_value_t usages = count > 4 ? args[4] : none;

    if (!prv_is_raw(format)) return Ov_JsAPI_Error_ArgInvalidAt(1, "Only 'raw' format supported");
    // The hash stays kHashNone for AES-GCM, and that is how the algorithm accessor later knows to
    // leave it out.
    int32_t kind = 0, hash = kHashNone;
    quoll_value_t error;
    if (!prv_parse_algorithm(algorithm, kImportAlgorithms, 2, &kind, &error)) return error;
    if (kind == kAlgorithmHmac) {
        // An HMAC key needs to know its hash, so the algorithm must be an object here: the bare
        // string "HMAC" is a known name but still fails. The hash itself may be a string or an
        // object with a name, since it goes through the same parser.
        quoll_value_t hash_value = quoll_value_is_object(algorithm)
                                       ? Ov_JsAPI_GetNamed(algorithm, "hash")
                                       : quoll_create_undefined();
        if (quoll_value_is_error(hash_value) || quoll_value_is_undefined(hash_value)) {
            quoll_release_value(hash_value);
            return prv_error("Invalid HMAC algorithm object");
        }
        bool parsed = prv_parse_algorithm(hash_value, kHashes, 2, &hash, &error);
        // Released before the result is examined, so both outcomes give the reference back.
        quoll_release_value(hash_value);
        if (!parsed) return error;
    }
    if (!quoll_value_is_array(usages)) return prv_type_error("usages must be an array");
    // An empty array is accepted and leaves the mask 0; prv_check_key then refuses the key for
    // each operation.
    uint32_t usage_bits = 0;
    uint32_t usage_count = quoll_get_array_length(usages);
    for (uint32_t i = 0; i < usage_count; i++) {
        quoll_value_t entry = quoll_get_property_by_index(usages, i);
        // The longest valid name has 10 characters. An entry that is not a string or is too long
        // leaves this empty and is reported as invalid below.
        char name[16] = "";
        if (quoll_value_is_string(entry) && quoll_get_utf8_string_size(entry) < sizeof name)
            Ov_JsAPI_ToStringEllipsis(entry, name, sizeof name, false);
        quoll_release_value(entry);
        // Starts at an impossible bit number; if it is unchanged after the search, the name is
        // unknown.
        uint32_t bit = kUsageCount;
        for (uint32_t u = 0; u < kUsageCount; u++)
            if (name[0] != '\0' && strcmp(name, kUsageNames[u]) == 0) bit = u;
        if (bit == kUsageCount)
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "usage entry %u is invalid", i);
        // Repeated names do no harm: "sign", "verify", "sign" gives 4 | 8 | 4, which is 12.
        usage_bits |= 1u << bit;
    }
    // The pointer is fetched after the property reads above, which can run script getters, and is
    // used up by the copy below without going back to script.
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    if (!Ov_JsAPI_GetBytes(key_data, &bytes, &length, &error)) return error;
    if (length == 0) return prv_error("Cannot create a key of length zero");
    // The crypto service encrypts with 16- and 32-byte keys only; any other AES key would import
    // and then fail at its first use.
    if (kind == kAlgorithmAesGcm && length != 16 && length != 32)
        return Ov_JsAPI_Error_ArgInvalid("Invalid encryption crypto key length");
    // The key gets bytes of its own, so a script that later changes its buffer does not change the
    // key.
    uint8_t *copy = (uint8_t *)Ov_Tolvaport_Malloc(length);
    if (copy == nullptr)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE,
                                     "Out of memory: Couldn't allocate CryptoKey buffer");
    memcpy(copy, bytes, length);
    // Ownership of the copy passes on here, also when creating the key fails; it must not be freed
    // in this function.
    return Ov_JsAPI_CryptoKey_New(extractable, kind, hash, usage_bits, copy, length);
}

quoll_value_t prv_import_key(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                             const uint32_t count) {
    // Argument errors arrive as rejections too, because prv_resolved turns an error value into
    // one.
    return prv_resolved(prv_import_key_value(args, count));
}

// Reads only the extractable flag and not the usages, so a key with any usage mask can be exported
// if it was imported as extractable.
quoll_value_t prv_export_key_value(const quoll_value_t args[], uint32_t count) {
    quoll_value_t none = quoll_create_undefined();
    if (!prv_is_raw(count > 0 ? args[0] : none))
        return Ov_JsAPI_Error_ArgInvalidAt(1, "Only 'raw' format supported");
    quoll_value_t key = count > 1 ? args[1] : none;
    if (!quoll_value_is_object(key)) return Ov_JsAPI_Error_ArgInvalidAt(2, "object");
    tOvJsCryptoKey *record = prv_key_record(key);
    if (record == nullptr)
        return Ov_JsAPI_Error_ArgInvalid("Could not get native pointer from key object");
    if (!record->extractable) return Ov_JsAPI_Error_ArgInvalid("Crypto key is not extractable");
    // Import measures the length in 32 bits, so narrowing it here loses nothing for an imported
    // key.
    return Ov_JsAPI_NewArrayBuffer(record->key, (uint32_t)record->length);
}

quoll_value_t prv_export_key(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                             const uint32_t count) {
    return prv_resolved(prv_export_key_value(args, count));
}

// ---- encrypt and decrypt

struct AesGcmParams {
    // The pointers in this struct are borrowed from the key record and from the script's buffers;
    // nothing here is freed by its users.
    tOvJsCryptoKey *key;
    uint8_t *iv;
    uint32_t iv_length;
    // Null with length 0 when the script gives no additional data.
    uint8_t *aad;
    uint32_t aad_length;
    uint32_t tag_length;
    uint8_t *data;
    uint32_t data_length;
};

// Ov_JsAPI_Crypto_ParseAesGcm (algorithm, key, data).
bool prv_parse_aes_gcm(const quoll_value_t args[], uint32_t count, uint32_t usage,
                       AesGcmParams *out, quoll_value_t *error) {
    // Shared by encrypt and decrypt, which differ here only in the usage asked of the key. Each
    // return of false has set the error, and the caller then owns it.
    quoll_value_t none = quoll_create_undefined();
    quoll_value_t algorithm = count > 0 ? args[0] : none;
    int32_t kind = 0;
    if (!prv_parse_algorithm(algorithm, kCipherAlgorithms, 1, &kind, error)) return false;
    *out = AesGcmParams{};
    quoll_value_t iv = Ov_JsAPI_GetNamed(algorithm, "iv");
    bool ok = Ov_JsAPI_GetBytes(iv, &out->iv, &out->iv_length, nullptr);
    quoll_release_value(iv);
    if (!ok) {
        *error = Ov_JsAPI_Error_ArgNotType("BufferSource");
        return false;
    }
    if (out->iv_length != kIvLength) {
        *error = Ov_JsAPI_Error_ArgInvalid("Invalid `iv` buffer length");
        return false;
    }
    quoll_value_t aad = Ov_JsAPI_GetNamed(algorithm, "additionalData");
    // Additional data is optional. When it is undefined, the zeroed fields stand for none; any
    // other value has to provide bytes.
    ok = quoll_value_is_undefined(aad) ||
         Ov_JsAPI_GetBytes(aad, &out->aad, &out->aad_length, nullptr);
    quoll_release_value(aad);
    if (!ok) {
        *error = Ov_JsAPI_Error_ArgNotType("BufferSource");
        return false;
    }
    quoll_value_t tag = Ov_JsAPI_GetNamed(algorithm, "tagLength");
    out->tag_length = kDefaultTagLength;
    // Only undefined selects the default of 16. Null is neither undefined nor a number and is
    // refused.
    if (!quoll_value_is_undefined(tag)) {
        if (!quoll_value_is_number(tag)) {
            quoll_release_value(tag);
            *error = Ov_JsAPI_Error_ArgNotType("number");
            return false;
        }
        double value = quoll_get_number_value(tag);
        // Written as a negated comparison so that NaN also becomes 0, together with zero and
        // negative values. Very large values are clamped, because casting them would be undefined.
        // Fractions are cut: 12.9 becomes 12 and passes, 11.9 becomes 11 and fails the range check
        // below.
        out->tag_length = !(value > 0) ? 0 : value >= 4294967295.0 ? 0xFFFFFFFFu : (uint32_t)value;
    }
    quoll_release_value(tag);
    if (out->tag_length < kMinTagLength || out->tag_length > kMaxTagLength) {
        *error = Ov_JsAPI_Error_ArgInvalid("Invalid tag length");
        return false;
    }
    quoll_value_t key = count > 1 ? args[1] : none;
    if (!quoll_value_is_object(key)) {
        *error = Ov_JsAPI_Error_ArgInvalidAt(2, "object");
        return false;
    }
    // The usage check also makes sure that the key is an AES key of a supported length with its
    // bytes present.
    out->key = prv_check_key(key, usage, error);
    if (out->key == nullptr) return false;
    if (!Ov_JsAPI_GetBytes(count > 2 ? args[2] : none, &out->data, &out->data_length, nullptr)) {
        *error = Ov_JsAPI_Error_ArgInvalidAt(3, "BufferSource");
        return false;
    }
    return true;
}

quoll_value_t prv_encrypt_value(const quoll_value_t args[], uint32_t count) {
    AesGcmParams p;
    quoll_value_t error;
    if (!prv_parse_aes_gcm(args, count, kUsageEncrypt, &p, &error)) return error;
    // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFFFF8 bytes of data and a tag of 16
    // would give 8, and the output buffer would be far too small.
    uint64_t total = (uint64_t)p.data_length + p.tag_length;
    if (total > 0xFFFFFFFFull) return prv_error("Failed to encrypt and authenticate buffer");
    // The collector does not move buffers, so the input views stay valid.
    quoll_value_t output = quoll_create_arraybuffer((uint32_t)total);
    uint8_t *out = quoll_get_arraybuffer_pointer(output);
    // The output holds the ciphertext followed directly by the tag, the layout Web Crypto uses and
    // prv_decrypt_value expects. With 100 bytes of data and a tag of 16, the buffer has 116 bytes
    // and the tag starts at offset 100.
    if (!Ov_Tolvaport_Crypto_EncryptAesGcm(p.data, out, p.data_length, p.key->key,
                                           (uint32_t)p.key->length, p.iv, p.iv_length, p.aad,
                                           p.aad_length, out + p.data_length, p.tag_length)) {
        quoll_release_value(output);
        return prv_error("Failed to encrypt and authenticate buffer");
    }
    return output;
}

quoll_value_t prv_decrypt_value(const quoll_value_t args[], uint32_t count) {
    AesGcmParams p;
    quoll_value_t error;
    if (!prv_parse_aes_gcm(args, count, kUsageDecrypt, &p, &error)) return error;
    if (p.data == nullptr && p.data_length > 0) return prv_error("Could not get input data buffer");
    // Data shorter than its tag cannot hold a ciphertext.
    if (p.data_length < p.tag_length) return prv_error("Failed to decrypt and authenticate buffer");
    // Cannot go below zero after the check above. An input of 116 bytes with a tag of 16 leaves
    // 100 bytes of plaintext; an input that is just a tag leaves an empty result. Decrypting needs
    // the same tagLength as encrypting, or the split falls in the wrong place.
    uint32_t plain_length = p.data_length - p.tag_length;
    quoll_value_t output = quoll_create_arraybuffer(plain_length);
    if (!Ov_Tolvaport_Crypto_DecryptAesGcm(p.data, quoll_get_arraybuffer_pointer(output),
                                           plain_length, p.key->key, (uint32_t)p.key->length, p.iv,
                                           p.iv_length, p.aad, p.aad_length, p.data + plain_length,
                                           p.tag_length)) {
        // When the service reports a failure, such as a tag that does not match, the output buffer
        // is dropped and the script gets only the error.
        quoll_release_value(output);
        return prv_error("Failed to decrypt and authenticate buffer");
    }
    return output;
}

quoll_value_t prv_encrypt(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    return prv_resolved(prv_encrypt_value(args, count));
}

quoll_value_t prv_decrypt(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    return prv_resolved(prv_decrypt_value(args, count));
}

// ---- sign and verify

// Ov_JsAPI_Crypto_Mac: the HMAC of the data under the key, with the hash the key was imported
// with (HMAC-SHA-256 gives 32 bytes, HMAC-SHA-1 20).
bool prv_mac(quoll_value_t algorithm, quoll_value_t key, quoll_value_t data, uint32_t usage,
             uint8_t *mac, uint32_t *mac_length, quoll_value_t *error) {
    char name[kNameSize];
    if (!prv_algorithm_name(algorithm, name, error,
                            "Invalid argument: `algorithm` should be `string` or `object`"))
        return false;
    // Only noted here and reported after the key and data checks, so a call with both an unknown
    // algorithm and a bad key is told about the key.
    bool have_signer = strcmp(name, "HMAC") == 0;
    if (!quoll_value_is_object(key)) {
        *error = Ov_JsAPI_Error_ArgInvalid("`key` should be `object`");
        return false;
    }
    tOvJsCryptoKey *record = prv_check_key(key, usage, error);
    if (record == nullptr) return false;
    uint8_t *bytes = nullptr;
    uint32_t length = 0;
    if (!Ov_JsAPI_GetBytes(data, &bytes, &length, nullptr)) {
        *error = Ov_JsAPI_Error_ArgInvalid("`data` should be `BufferSource`");
        return false;
    }
    if (!have_signer) {
        *error = Ov_JsAPI_Error_ArgInvalid("Invalid signing function");
        return false;
    }
    bool signed_ok;
    // The hash comes from the key record; a hash named in the algorithm argument is not read. The
    // other branch serves SHA-256, since import gives an HMAC key one of these two hashes.
    if (record->hash == kHashSha1) {
        *mac_length = kOvCryptoSha1Length;
        signed_ok = Ov_Tolvaport_Crypto_SignHmacSha1(bytes, length, record->key,
                                                     (uint32_t)record->length, mac);
    } else {
        *mac_length = kOvCryptoSha256Length;
        signed_ok = Ov_Tolvaport_Crypto_SignHmacSha256(bytes, length, record->key,
                                                       (uint32_t)record->length, mac);
    }
    if (!signed_ok) {
        *error = prv_error("Failed to sign buffer");
        return false;
    }
    return true;
}

quoll_value_t prv_sign(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                       const uint32_t count) {
    quoll_value_t none = quoll_create_undefined();
    // Sized for the longer of the two results. A SHA-1 signature fills only the first 20 bytes, so
    // mac_length and not the array size tells how much is valid.
    uint8_t mac[kOvCryptoSha256Length];
    uint32_t mac_length = 0;
    quoll_value_t error;
    if (!prv_mac(count > 0 ? args[0] : none, count > 1 ? args[1] : none, count > 2 ? args[2] : none,
                 kUsageSign, mac, &mac_length, &error))
        return prv_rejected(error);
    return prv_resolved(Ov_JsAPI_NewArrayBuffer(mac, mac_length));
}

// Computes the signature again and compares it with the one given. The arguments come as
// algorithm, key, signature, data, so the data is at index 3 here but at index 2 in prv_sign.
quoll_value_t prv_verify_value(const quoll_value_t args[], uint32_t count) {
    quoll_value_t none = quoll_create_undefined();
    uint8_t *signature = nullptr;
    uint32_t signature_length = 0;
    if (!Ov_JsAPI_GetBytes(count > 2 ? args[2] : none, &signature, &signature_length, nullptr))
        return Ov_JsAPI_Error_ArgInvalid("`signature` should be `BufferSource`");
    uint8_t mac[kOvCryptoSha256Length];
    uint32_t mac_length = 0;
    quoll_value_t error;
    if (!prv_mac(count > 0 ? args[0] : none, count > 1 ? args[1] : none, count > 3 ? args[3] : none,
                 kUsageVerify, mac, &mac_length, &error))
        return error;
    // A wrong length rejects the promise, while a signature of the right length that does not
    // match resolves to false. The check also keeps the loop below inside the signature buffer.
    if (signature_length != mac_length) return prv_error("Invalid signature buffer length");
    // Every byte is compared, so the time taken tells nothing about where a forgery differs.
    uint8_t difference = 0;
    // A differing bit stays set in the result: 0x5A against 0x58 leaves 0x02, and later equal
    // bytes cannot clear it.
    for (uint32_t i = 0; i < mac_length; i++) difference |= (uint8_t)(mac[i] ^ signature[i]);
    return quoll_create_boolean(difference == 0);
}

quoll_value_t prv_verify(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    return prv_resolved(prv_verify_value(args, count));
}

// ---- CryptoKey accessors

tOvJsCryptoKey *prv_valid_key(quoll_value_t this_value) {
    // Used by the accessors, which can be called with any object as this. The bounds checks
    // protect the name tables indexed by type and algorithm; the hash is not covered and is
    // checked by prv_key_algorithm itself.
    tOvJsCryptoKey *record = prv_key_record(this_value);
    if (record == nullptr || record->type > kTypePrivate || record->algorithm < 0 ||
        record->algorithm > kAlgorithmAesGcm)
        return nullptr;
    return record;
}

quoll_value_t prv_invalid_key() {
    return prv_type_error("Invalid CryptoKey object");
}

// Builds an object with a single name property, the shape used for both the algorithm and its
// nested hash. The caller owns the result.
quoll_value_t prv_named(const char *name) {
    quoll_value_t object = quoll_create_object();
    quoll_value_t text = Ov_JsAPI_String(name);
    Ov_JsAPI_SetNamed(object, "name", text);
    quoll_release_value(text);
    return object;
}

quoll_value_t prv_key_algorithm(const quoll_value_t, const quoll_value_t this_value,
                                const quoll_value_t[], const uint32_t) {
    tOvJsCryptoKey *record = prv_valid_key(this_value);
    if (record == nullptr) return prv_invalid_key();
    quoll_value_t object = prv_named(kAlgorithmNames[record->algorithm]);
    // An imported HMAC key with SHA-256 gives name "HMAC" and a hash object whose name is
    // "SHA-256"; an AES key has kHashNone and gets no hash property.
    if (record->hash == kHashSha1 || record->hash == kHashSha256) {
        quoll_value_t hash = prv_named(kHashNames[record->hash]);
        Ov_JsAPI_SetNamed(object, "hash", hash);
        quoll_release_value(hash);
    }
    return object;
}

quoll_value_t prv_key_extractable(const quoll_value_t, const quoll_value_t this_value,
                                  const quoll_value_t[], const uint32_t) {
    tOvJsCryptoKey *record = prv_valid_key(this_value);
    if (record == nullptr) return prv_invalid_key();
    return quoll_create_boolean(record->extractable != 0);
}

quoll_value_t prv_key_type(const quoll_value_t, const quoll_value_t this_value,
                           const quoll_value_t[], const uint32_t) {
    tOvJsCryptoKey *record = prv_valid_key(this_value);
    if (record == nullptr) return prv_invalid_key();
    return Ov_JsAPI_String(kTypeNames[record->type]);
}

quoll_value_t prv_key_usages(const quoll_value_t, const quoll_value_t this_value,
                             const quoll_value_t[], const uint32_t) {
    tOvJsCryptoKey *record = prv_valid_key(this_value);
    if (record == nullptr) return prv_invalid_key();
    // A new array is built on each read, so changing it in script does not change the key's
    // rights.
    quoll_value_t array = quoll_create_array(0);
    uint32_t index = 0;
    for (uint32_t u = 0; u < kUsageCount; u++) {
        // Names come out in table order and once each, whatever the import order was: "verify",
        // "sign" is read back as "sign", "verify".
        if (!(record->usages & (1u << u))) continue;
        quoll_value_t name = Ov_JsAPI_String(kUsageNames[u]);
        // Storing gives back a result value that must be released too, besides the local reference
        // to the name.
        quoll_release_value(quoll_set_property_by_index(array, index++, name));
        quoll_release_value(name);
    }
    return array;
}

} // namespace

void Ov_JsAPI_Crypto_Init() {
    CryptoState *state = (CryptoState *)Ov_JsAPI_StateAlloc(kOvJsStateCrypto, sizeof(CryptoState));
    // Marks the module as not created yet, which Ov_JsAPI_Crypto_Get tests for.
    state->module = quoll_create_undefined();
    // Apps below this API version see only subtle.digest; random values, keys and the CryptoKey
    // class are left undefined for them.
    bool full = Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0);
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("CryptoModule", Ov_JsAPI_NoConstructor);
    if (full) Ov_JsAPI_DefineFunction(proto, "getRandomValues", prv_get_random_values);
    quoll_value_t subtle = quoll_create_object();
    Ov_JsAPI_DefineFunction(subtle, "digest", prv_digest);
    if (full) {
        Ov_JsAPI_DefineFunction(subtle, "importKey", prv_import_key);
        Ov_JsAPI_DefineFunction(subtle, "exportKey", prv_export_key);
        Ov_JsAPI_DefineFunction(subtle, "encrypt", prv_encrypt);
        Ov_JsAPI_DefineFunction(subtle, "decrypt", prv_decrypt);
        Ov_JsAPI_DefineFunction(subtle, "sign", prv_sign);
        Ov_JsAPI_DefineFunction(subtle, "verify", prv_verify);
    }
    Ov_JsAPI_DefineReadOnly(proto, "subtle", subtle);
    quoll_release_value(subtle);
    quoll_release_value(proto);
    if (full) {
        // Ov_JsAPI_CryptoKey_New constructs its objects through this class name, so the class has
        // to exist wherever importKey does; both depend on the same flag.
        quoll_value_t key_proto = Ov_JsAPI_DefineGlobalClass("CryptoKey", Ov_JsAPI_NoConstructor);
        Ov_JsAPI_DefineAccessor(key_proto, "algorithm", prv_key_algorithm, nullptr);
        Ov_JsAPI_DefineAccessor(key_proto, "extractable", prv_key_extractable, nullptr);
        Ov_JsAPI_DefineAccessor(key_proto, "type", prv_key_type, nullptr);
        Ov_JsAPI_DefineAccessor(key_proto, "usages", prv_key_usages, nullptr);
        quoll_release_value(key_proto);
    }
}

void Ov_JsAPI_Crypto_Deinit() {
    CryptoState *state = prv_state();
    // Without state there is nothing to release, so the call has no effect.
    if (state == nullptr) return;
    // The module reference has to be given back before the memory that holds it is freed.
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateCrypto);
}

// Returns a reference that the caller must release, while the cached one stays in the state, so
// repeated calls give the same object. A failed construction is returned and not cached, and the
// next call tries again.
quoll_value_t Ov_JsAPI_Crypto_Get() {
    CryptoState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("CryptoModule", nullptr, 0);
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}

// Takes ownership of the key buffer whatever the outcome. The buffer must come from
// Ov_Tolvaport_Malloc, because it is released with Ov_Tolvaport_Free.
quoll_value_t Ov_JsAPI_CryptoKey_New(bool extractable, int32_t algorithm, int32_t hash,
                                     uint32_t usages, uint8_t *key, uint64_t length) {
    tOvJsCryptoKey *record = (tOvJsCryptoKey *)Ov_Tolvaport_Malloc(sizeof *record);
    if (record == nullptr) {
        // No record exists yet to own the bytes, so they are cleared and freed here by hand.
        memset(key, 0, (size_t)length);
        Ov_Tolvaport_Free(key);
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE,
                                     "Out of memory: Couldn't create CryptoKey object");
    }
    *record = tOvJsCryptoKey{
        kTypeSecret, (uint8_t)(extractable ? 1 : 0), algorithm, hash, usages, key, length};
    quoll_value_t object = Ov_JsAPI_ConstructClass("CryptoKey", nullptr, 0);
    if (quoll_value_is_error(object)) {
        // The record already owns the key bytes, so one call clears and frees both.
        prv_key_free(record);
        return object;
    }
    // From here on the object owns the record, and prv_key_free runs through kKeyInfo when the
    // object goes away. Attaching comes last, so the failure path above cannot free a record that
    // an object still refers to.
    quoll_set_object_native_pointer(object, record, &kKeyInfo);
    return object;
}

// Like the wrappers below, logs a failing status and reduces it to a boolean, so callers can
// report failure to the script but not its cause.
bool Ov_Tolvaport_Crypto_GetRandom(void *buffer, uint32_t length) {
    eOvStatus status = Ovpub_Crypto_GetRandom(buffer, length);
    if (status != kov_ok) OV_LOGE("Ovpub_Crypto_GetRandom failed: status=%d", (int)status);
    return status == kov_ok;
}

bool Ov_Tolvaport_Crypto_Sha256(const void *data, uint32_t length, uint8_t *out) {
    eOvStatus status = Ovpub_Crypto_HashSha256(data, length, out);
    if (status != kov_ok)
        OV_LOGE("Ov_Tolvaport_Crypto_Sha256 failed to hash buffer: status=%d", (int)status);
    return status == kov_ok;
}

// Writes the ciphertext, which is as long as the input, and the tag to separate places; the caller
// makes them adjacent.
bool Ov_Tolvaport_Crypto_EncryptAesGcm(const uint8_t *input, uint8_t *output, uint32_t length,
                                       const uint8_t *key, uint32_t key_length, const uint8_t *iv,
                                       uint32_t iv_length, const uint8_t *aad, uint32_t aad_length,
                                       uint8_t *tag, uint32_t tag_length) {
    eOvStatus status = Ovpub_Crypto_Encrypt_AesGcm(input, output, length, key, key_length, iv,
                                                   iv_length, aad, aad_length, tag, tag_length);
    if (status != kov_ok) OV_LOGE("Ovpub_Crypto_Encrypt_AesGcm failed: status=%d", (int)status);
    return status == kov_ok;
}

// The length is that of the ciphertext without the tag, which is passed separately and only read.
bool Ov_Tolvaport_Crypto_DecryptAesGcm(const uint8_t *input, uint8_t *output, uint32_t length,
                                       const uint8_t *key, uint32_t key_length, const uint8_t *iv,
                                       uint32_t iv_length, const uint8_t *aad, uint32_t aad_length,
                                       const uint8_t *tag, uint32_t tag_length) {
    eOvStatus status = Ovpub_Crypto_Decrypt_AesGcm(input, output, length, key, key_length, iv,
                                                   iv_length, aad, aad_length, tag, tag_length);
    if (status != kov_ok) OV_LOGE("Ovpub_Crypto_Decrypt_AesGcm failed: status=%d", (int)status);
    return status == kov_ok;
}

// The output must have room for 32 bytes, since no size is passed along.
bool Ov_Tolvaport_Crypto_SignHmacSha256(const void *data, uint32_t length, const void *key,
                                        uint32_t key_length, uint8_t *out) {
    eOvStatus status = Ovpub_Crypto_Sign_HmacSha256(data, length, key, key_length, out);
    if (status != kov_ok) OV_LOGE("Ovpub_Crypto_Sign_HmacSha256 failed: status=%d", (int)status);
    return status == kov_ok;
}

// Writes 20 bytes, so the buffer sized for SHA-256 in the callers is large enough.
bool Ov_Tolvaport_Crypto_SignHmacSha1(const void *data, uint32_t length, const void *key,
                                      uint32_t key_length, uint8_t *out) {
    eOvStatus status = Ovpub_Crypto_Sign_HmacSha1(data, length, key, key_length, out);
    if (status != kov_ok) OV_LOGE("Ovpub_Crypto_Sign_HmacSha1 failed: status=%d", (int)status);
    return status == kov_ok;
}
