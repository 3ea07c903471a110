// Crypto service: SHA-256 digests, random bytes, AES-GCM and HMAC over OpenSSL's libcrypto.
#include "host/sim/ov_service_crypto.h"

#include <climits>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

// The context is libcrypto's digest context; the wrapper keeps the type opaque to callers.
struct sOvCryptoSha256Context {
    // Set in each context that start hands out, and freed together with it by finish.
    EVP_MD_CTX *md;
};

namespace {

// libcrypto counts lengths in int; larger inputs are fed in slices of this size.
constexpr uint32_t kSliceLength = 1u << 30;

// The digest's implementation, looked up once: an implicit lookup on every start searches the
// providers again, which cost more than digesting a small file.
const EVP_MD *prv_sha256() {
    // A function-local static is initialised once, even when threads race to it, and the fetched
    // digest is kept for the life of the process. A failed fetch is remembered too, so each later
    // call then takes the EVP_sha256() fallback.
    static const EVP_MD *fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched ? fetched : EVP_sha256();
}

// INT_MAX is 2147483647; a length of 2147483648 would turn negative in the (int) casts further
// down, so it is refused.
bool prv_fits_int(uint32_t length) {
    return length <= (uint32_t)INT_MAX;
}

// Null for other lengths doubles as the key length check: 24 bytes, for example, gives null and
// prv_gcm_check answers 1.
const EVP_CIPHER *prv_gcm_cipher(uint32_t key_length) {
    if (key_length == 16) return EVP_aes_128_gcm();
    if (key_length == 32) return EVP_aes_256_gcm();
    return nullptr;
}

// Checks shared by both directions; 0 when the call may go ahead.
eOvStatus prv_gcm_check(const uint8_t *in, const uint8_t *out, uint32_t length, const uint8_t *key,
                        uint32_t key_length, const uint8_t *iv, const uint8_t *aad,
                        uint32_t aad_length, const uint8_t *tag) {
    if (!prv_gcm_cipher(key_length)) return kov_invalid_param;
    // Pointer and length must be both present or both absent, which lets prv_gcm_begin decide by
    // the pointer alone.
    if ((aad == nullptr) != (aad_length == 0)) return kov_invalid_param;
    if (!key || !iv || !tag) return kov_invalid_param;
    // An empty message may come with null buffers; the tag then covers just the AAD.
    if (length && (!in || !out)) return kov_invalid_param;
    if (!prv_fits_int(length) || !prv_fits_int(aad_length)) return kov_invalid_param;
    return kov_ok;
}

// Cipher, IV length, key and IV; then the AAD. A failed step marks the result but the later
// steps still run, so the context is always taken to its end and freed.
eOvStatus prv_gcm_begin(EVP_CIPHER_CTX *ctx, bool encrypt, uint32_t key_length, const uint8_t *key,
                        const uint8_t *iv, uint32_t iv_length, const uint8_t *aad,
                        uint32_t aad_length) {
    eOvStatus result = kov_ok;
    int enc = encrypt ? 1 : 0;
    // Chooses the cipher without key or IV, because the IV length has to be set before the IV is
    // read; otherwise GCM would take its default of 12 bytes.
    if (EVP_CipherInit_ex(ctx, prv_gcm_cipher(key_length), nullptr, nullptr, nullptr, enc) != 1)
        result = kov_fail;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, (int)iv_length, nullptr) != 1)
        result = kov_fail;
    // A null cipher keeps the one chosen above; this call adds the key and the IV.
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, key, iv, enc) != 1) result = kov_fail;
    if (aad) {
        int ignored = 0;
        // A null output pointer tells libcrypto that these bytes are AAD: authenticated but not
        // encrypted. They must go in before the message.
        if (EVP_CipherUpdate(ctx, nullptr, &ignored, aad, (int)aad_length) != 1) result = kov_fail;
    }
    return result;
}

} // namespace

eOvStatus Ovpub_Crypto_HashSha256(const void *data, uint32_t length, uint8_t *digest) {
    if (!digest || (length && !data)) return kov_invalid_param;
    sOvCryptoSha256Context *context = nullptr;
    eOvStatus status = Ovpub_Crypto_Sha256Start(&context);
    if (status != kov_ok) return status;
    status = Ovpub_Crypto_Sha256Update(context, data, length);
    // Finish runs even after a failed update, since it is what frees the context. The update's
    // error wins below, so the digest counts only when the answer is 0.
    eOvStatus finish = Ovpub_Crypto_Sha256Finish(context, digest);
    return status != kov_ok ? status : finish;
}

eOvStatus Ovpub_Crypto_Sha256Start(sOvCryptoSha256Context **context) {
    if (!context) return kov_invalid_param;
    *context = nullptr;
    // Memory from OPENSSL_zalloc must go back through OPENSSL_free. The caller's pointer stays
    // null until setup is complete, so after a failure there is nothing to finish.
    auto *made = (sOvCryptoSha256Context *)OPENSSL_zalloc(sizeof(sOvCryptoSha256Context));
    if (!made) return kov_no_mem;
    made->md = EVP_MD_CTX_new();
    if (!made->md) {
        OPENSSL_free(made);
        return kov_no_mem;
    }
    if (EVP_DigestInit_ex(made->md, prv_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(made->md);
        OPENSSL_free(made);
        return kov_fail;
    }
    *context = made;
    return kov_ok;
}

eOvStatus Ovpub_Crypto_Sha256Update(sOvCryptoSha256Context *context, const void *data,
                                    uint32_t length) {
    if (!context || (length && !data)) return kov_invalid_param;
    // An empty piece leaves the digest as it was, and a null data pointer never reaches libcrypto.
    if (length == 0) return kov_ok;
    return EVP_DigestUpdate(context->md, data, length) == 1 ? kov_ok : kov_fail;
}

eOvStatus Ovpub_Crypto_Sha256Finish(sOvCryptoSha256Context *context, uint8_t *digest) {
    if (!context) return kov_invalid_param;
    // A null digest is answered with 1, yet the context is still freed below, so this is also the
    // way to abandon a hash. The caller's own pointer is not cleared and must not be used again.
    eOvStatus result = kov_invalid_param;
    if (digest) {
        unsigned int written = 0;
        result = EVP_DigestFinal_ex(context->md, digest, &written) == 1 &&
                         written == kOvCryptoSha256Length
                     ? kov_ok
                     : kov_fail;
    }
    EVP_MD_CTX_free(context->md);
    OPENSSL_free(context);
    return result;
}

eOvStatus Ovpub_Crypto_GetRandom(void *buffer, uint32_t length) {
    if (length && !buffer) return kov_invalid_param;
    auto *bytes = (unsigned char *)buffer;
    // A length of 3 GiB takes three rounds of 1 GiB; a length of 0 takes none and answers 0.
    while (length) {
        uint32_t slice = length < kSliceLength ? length : kSliceLength;
        // RAND_bytes reports failure as 0 or -1, hence the test against 1. Slices filled before a
        // failure stay in the buffer, so its contents count only when the answer is 0.
        if (RAND_bytes(bytes, (int)slice) != 1) return kov_fail;
        bytes += slice;
        length -= slice;
    }
    return kov_ok;
}

eOvStatus Ovpub_Crypto_Encrypt_AesGcm(const uint8_t *plaintext, uint8_t *ciphertext,
                                      uint32_t length, const uint8_t *key, uint32_t key_length,
                                      const uint8_t *iv, uint32_t iv_length, const uint8_t *aad,
                                      uint32_t aad_length, uint8_t *tag, uint32_t tag_length) {
    eOvStatus check =
        prv_gcm_check(plaintext, ciphertext, length, key, key_length, iv, aad, aad_length, tag);
    if (check != kov_ok) return check;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return kov_no_mem;
    // A failure here does not stop the steps below; it is kept in result and returned at the end.
    eOvStatus result = prv_gcm_begin(ctx, true, key_length, key, iv, iv_length, aad, aad_length);
    int written = 0;
    int tail = 0;
    bool ok = EVP_EncryptUpdate(ctx, ciphertext, &written, plaintext, (int)length) == 1;
    // The call stands left of "&& ok" so that it runs even after a failed update. GCM has already
    // put out all the bytes, so this step adds none and completes the tag. The null test avoids
    // arithmetic on a missing buffer.
    ok = EVP_EncryptFinal_ex(ctx, ciphertext ? ciphertext + written : nullptr, &tail) == 1 && ok;
    // The tag exists only once the final step is done, so this cannot move up.
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, (int)tag_length, tag) == 1 && ok;
    EVP_CIPHER_CTX_free(ctx);
    return ok ? result : kov_fail;
}

eOvStatus Ovpub_Crypto_Decrypt_AesGcm(const uint8_t *ciphertext, uint8_t *plaintext,
                                      uint32_t length, const uint8_t *key, uint32_t key_length,
                                      const uint8_t *iv, uint32_t iv_length, const uint8_t *aad,
                                      uint32_t aad_length, const uint8_t *tag,
                                      uint32_t tag_length) {
    eOvStatus check =
        prv_gcm_check(ciphertext, plaintext, length, key, key_length, iv, aad, aad_length, tag);
    if (check != kov_ok) return check;
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    if (!ctx) return kov_no_mem;
    eOvStatus result = prv_gcm_begin(ctx, false, key_length, key, iv, iv_length, aad, aad_length);
    int written = 0;
    int tail = 0;
    // Plaintext is written here before the tag has been checked, so it means nothing until the
    // function answers 0.
    bool ok = EVP_DecryptUpdate(ctx, plaintext, &written, ciphertext, (int)length) == 1;
    // libcrypto takes the expected tag through a non-const pointer but only reads it.
    ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, (int)tag_length, (void *)tag) == 1 && ok;
    // The final step compares the tags, which is why the expected one is set before it; a mismatch
    // makes it fail.
    ok = EVP_DecryptFinal_ex(ctx, plaintext ? plaintext + written : nullptr, &tail) == 1 && ok;
    EVP_CIPHER_CTX_free(ctx);
    // Merges a failed step with a failure from prv_gcm_begin, so that the wipe below covers both.
    if (!ok) result = kov_fail;
    // Plaintext that failed authentication must not survive for a careless caller to use.
    if (result != kov_ok && plaintext && length) OPENSSL_cleanse(plaintext, length);
    return result;
}

namespace {

eOvStatus prv_hmac(const EVP_MD *md, const void *data, uint32_t length, const void *key,
                   uint32_t key_length, uint8_t *mac, uint32_t mac_length) {
    if (!mac || (length && !data) || (key_length && !key)) return kov_invalid_param;
    // Just the key length is limited, as HMAC() takes it as int but the data length as size_t.
    if (!prv_fits_int(key_length)) return kov_invalid_param;
    // libcrypto wants a key pointer even for an empty key.
    static const unsigned char empty_key = 0;
    unsigned int written = 0;
    // HMAC() is given no output size and writes the full digest, so mac must have room for all of
    // it; mac_length is compared only afterwards.
    unsigned char *made = HMAC(md, key_length ? key : &empty_key, (int)key_length,
                               (const unsigned char *)data, length, mac, &written);
    return made && written == mac_length ? kov_ok : kov_fail;
}

} // namespace

eOvStatus Ovpub_Crypto_Sign_HmacSha256(const void *data, uint32_t length, const void *key,
                                       uint32_t key_length, uint8_t *mac) {
    return prv_hmac(EVP_sha256(), data, length, key, key_length, mac, kOvCryptoSha256Length);
}

eOvStatus Ovpub_Crypto_Sign_HmacSha1(const void *data, uint32_t length, const void *key,
                                     uint32_t key_length, uint8_t *mac) {
    // Writes 20 bytes, against 32 for the SHA-256 variant.
    return prv_hmac(EVP_sha1(), data, length, key, key_length, mac, kOvCryptoSha1Length);
}
