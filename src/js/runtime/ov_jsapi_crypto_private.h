// Module "crypto": random bytes, SHA-256 digests, raw secret keys, AES-GCM and HMAC, over the
// simulator's crypto service.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t { kOvJsStateCrypto = 4 };

void Ov_JsAPI_Crypto_Init();
void Ov_JsAPI_Crypto_Deinit();
quoll_value_t Ov_JsAPI_Crypto_Get();

// A new CryptoKey (type secret) that takes over the key bytes (a port block).
quoll_value_t Ov_JsAPI_CryptoKey_New(bool extractable, int32_t algorithm, int32_t hash,
                                     uint32_t usages, uint8_t *key, uint64_t length);

// The crypto port: true on success; a failure logs the service status.
bool Ov_Tolvaport_Crypto_GetRandom(void *buffer, uint32_t length);
bool Ov_Tolvaport_Crypto_Sha256(const void *data, uint32_t length, uint8_t *out /* 32 bytes */);
bool Ov_Tolvaport_Crypto_EncryptAesGcm(const uint8_t *input, uint8_t *output, uint32_t length,
                                       const uint8_t *key, uint32_t key_length, const uint8_t *iv,
                                       uint32_t iv_length, const uint8_t *aad, uint32_t aad_length,
                                       uint8_t *tag, uint32_t tag_length);
bool Ov_Tolvaport_Crypto_DecryptAesGcm(const uint8_t *input, uint8_t *output, uint32_t length,
                                       const uint8_t *key, uint32_t key_length, const uint8_t *iv,
                                       uint32_t iv_length, const uint8_t *aad, uint32_t aad_length,
                                       const uint8_t *tag, uint32_t tag_length);
bool Ov_Tolvaport_Crypto_SignHmacSha256(const void *data, uint32_t length, const void *key,
                                        uint32_t key_length, uint8_t *out /* 32 bytes */);
bool Ov_Tolvaport_Crypto_SignHmacSha1(const void *data, uint32_t length, const void *key,
                                      uint32_t key_length, uint8_t *out /* 20 bytes */);
