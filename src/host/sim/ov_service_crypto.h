// Crypto service: SHA-256 digests, random bytes, AES-GCM and HMAC over OpenSSL's libcrypto.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvCryptoSha256Length = 32;
constexpr uint32_t kOvCryptoSha1Length = 20;

// A streaming SHA-256 digest, owned by the caller from start to finish.
struct sOvCryptoSha256Context;

// One-shot SHA-256. Zero bytes are a valid message (data may then be null); 1 when the digest
// pointer is missing or data is missing for a non-empty message.
eOvStatus Ovpub_Crypto_HashSha256(const void *data, uint32_t length, uint8_t *digest);

// Streaming SHA-256: start makes the context (2 when no memory), update feeds bytes, finish
// writes the digest and frees the context whatever the outcome. 1 for missing pointers, 3 when
// libcrypto fails.
eOvStatus Ovpub_Crypto_Sha256Start(sOvCryptoSha256Context **context);
eOvStatus Ovpub_Crypto_Sha256Update(sOvCryptoSha256Context *context, const void *data,
                                    uint32_t length);
eOvStatus Ovpub_Crypto_Sha256Finish(sOvCryptoSha256Context *context, uint8_t *digest);

// Fills the buffer from libcrypto's generator; 3 when the generator cannot deliver, so a caller
// never takes unfilled memory for random bytes.
eOvStatus Ovpub_Crypto_GetRandom(void *buffer, uint32_t length);

// AES-GCM with a 16-byte (AES-128) or 32-byte (AES-256) key. 1 for another key length, for an
// AAD pointer without a length or a length without a pointer, or for missing buffers; 3 when a
// cipher step fails. Decryption also answers 3 when the tag does not match, and then wipes the
// plaintext it wrote so no unauthenticated bytes are left behind.
eOvStatus Ovpub_Crypto_Encrypt_AesGcm(const uint8_t *plaintext, uint8_t *ciphertext,
                                      uint32_t length, const uint8_t *key, uint32_t key_length,
                                      const uint8_t *iv, uint32_t iv_length, const uint8_t *aad,
                                      uint32_t aad_length, uint8_t *tag, uint32_t tag_length);
eOvStatus Ovpub_Crypto_Decrypt_AesGcm(const uint8_t *ciphertext, uint8_t *plaintext,
                                      uint32_t length, const uint8_t *key, uint32_t key_length,
                                      const uint8_t *iv, uint32_t iv_length, const uint8_t *aad,
                                      uint32_t aad_length, const uint8_t *tag, uint32_t tag_length);

// HMAC-SHA256 (32-byte MAC) and HMAC-SHA1 (20-byte MAC); 1 for missing pointers, 3 when
// libcrypto fails.
eOvStatus Ovpub_Crypto_Sign_HmacSha256(const void *data, uint32_t length, const void *key,
                                       uint32_t key_length, uint8_t *mac);
eOvStatus Ovpub_Crypto_Sign_HmacSha1(const void *data, uint32_t length, const void *key,
                                     uint32_t key_length, uint8_t *mac);
