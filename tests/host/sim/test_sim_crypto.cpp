// Crypto service: digests, HMAC and AES-GCM against published vectors, and its refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/sim/ov_service_crypto.h"

namespace {

// Checks the crypto service against known digests, MACs and ciphertexts, then checks how it
// refuses bad input. Vectors are written as hex text: hex() turns them into the bytes passed to
// the service, and to_hex() turns results back into text, so a mismatch prints readably. Hashing
// is tried in one call and as a start, update, finish sequence; AES-GCM is run forwards and back,
// with the tag from encryption handed to decryption. No state is shared between the tests.
std::vector<uint8_t> hex(const std::string &text) {
    std::vector<uint8_t> bytes;
    // Two digits make one byte. The bound i + 1 keeps substr on full pairs and also handles empty
    // text, which gives an empty vector.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back((uint8_t)std::stoul(text.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string to_hex(const uint8_t *bytes, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; i++) {
        // High half first and in lower case, to match the expected strings: 0xe3 becomes "e3".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

} // namespace

TEST(Crypto, Sha256OneShotAndStreamingAgreeWithKnownDigests) {
    struct Case {
        std::string message;
        const char *digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto &c : cases) {
        uint8_t digest[kOvCryptoSha256Length] = {};
        ASSERT_EQ(Ovpub_Crypto_HashSha256(c.message.data(), (uint32_t)c.message.size(), digest),
                  kov_ok);
        EXPECT_EQ(to_hex(digest, sizeof digest), c.digest);

        // Start hands back the context through the pointer, and Update and Finish then work on it.
        sOvCryptoSha256Context *context = nullptr;
        ASSERT_EQ(Ovpub_Crypto_Sha256Start(&context), kov_ok);
        // One byte per call, so "abc" takes three updates and tests that state carries over
        // between them. The empty message makes no update at all, so Finish must cope with that.
        for (char ch : c.message) ASSERT_EQ(Ovpub_Crypto_Sha256Update(context, &ch, 1), kov_ok);
        uint8_t streamed[kOvCryptoSha256Length] = {};
        ASSERT_EQ(Ovpub_Crypto_Sha256Finish(context, streamed), kov_ok);
        EXPECT_EQ(to_hex(streamed, sizeof streamed), c.digest);
    }
    // Zero bytes need no data pointer; a missing digest is refused.
    uint8_t digest[kOvCryptoSha256Length] = {};
    EXPECT_EQ(Ovpub_Crypto_HashSha256(nullptr, 0, digest), kov_ok);
    EXPECT_EQ(to_hex(digest, sizeof digest), cases[0].digest);
    EXPECT_EQ(Ovpub_Crypto_HashSha256("abc", 3, nullptr), kov_invalid_param);
    // A null pointer is accepted only together with a length of zero.
    EXPECT_EQ(Ovpub_Crypto_HashSha256(nullptr, 3, digest), kov_invalid_param);
}

TEST(Crypto, HmacMatchesRfcVectors) {
    const std::string key = "Jefe", data = "what do ya want for nothing?";
    uint8_t mac[kOvCryptoSha256Length] = {};
    ASSERT_EQ(Ovpub_Crypto_Sign_HmacSha256(data.data(), (uint32_t)data.size(), key.data(),
                                           (uint32_t)key.size(), mac),
              kov_ok);
    EXPECT_EQ(to_hex(mac, 32), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // Reuses the 32-byte buffer. SHA-1 yields only 20 bytes, so just those are compared below;
    // what follows them is not part of this result.
    ASSERT_EQ(Ovpub_Crypto_Sign_HmacSha1(data.data(), (uint32_t)data.size(), key.data(),
                                         (uint32_t)key.size(), mac),
              kov_ok);
    EXPECT_EQ(to_hex(mac, 20), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(Ovpub_Crypto_Sign_HmacSha256(data.data(), 4, key.data(), 4, nullptr),
              kov_invalid_param);
}

TEST(Crypto, RandomFillsTheBufferAndRefusesAMissingOne) {
    std::vector<uint8_t> a(64, 0), b(64, 0);
    ASSERT_EQ(Ovpub_Crypto_GetRandom(a.data(), (uint32_t)a.size()), kov_ok);
    ASSERT_EQ(Ovpub_Crypto_GetRandom(b.data(), (uint32_t)b.size()), kov_ok);
    // Two draws of 64 random bytes match with a chance of 1 in 2^512, so equality means a broken
    // generator. The comparison with zeros catches a call that reports success without filling the
    // buffer.
    EXPECT_NE(a, b);
    EXPECT_NE(a, std::vector<uint8_t>(64, 0));
    EXPECT_EQ(Ovpub_Crypto_GetRandom(nullptr, 8), kov_invalid_param);
}

// Test cases 2, 4, 14 and 16 of the published GCM test vectors (12-byte IVs, 16-byte tags).
TEST(Crypto, AesGcmReproducesPublishedVectorsBothWays) {
    // These 120 digits make 60 bytes, three full AES blocks and one of 12 bytes, so a partial last
    // block is covered too.
    const std::string p4 = "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                           "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39";
    const std::string a4 = "feedfacedeadbeeffeedfacedeadbeefabaddad2";
    // All fields are hex text. The key's length selects the cipher: 32 digits are 16 bytes for
    // AES-128, 64 digits are 32 bytes for AES-256.
    struct Case {
        std::string key, iv, plain, aad, cipher, tag;
    } cases[] = {
        {std::string(32, '0'), std::string(24, '0'), std::string(32, '0'), "",
         "0388dace60b6a392f328c2b971b2fe78", "ab6e47d42cec13bdf53a67b21257bddf"},
        {"feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888", p4, a4,
         "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e"
         "21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
         "5bc94fbc3221a5db94fae95ae7121a47"},
        {std::string(64, '0'), std::string(24, '0'), std::string(32, '0'), "",
         "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
        {"feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
         "cafebabefacedbaddecaf888", p4, a4,
         "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
         "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
         "76fc6ece0f4e1768cddf8853bb2d551b"},
    };
    for (const auto &c : cases) {
        auto key = hex(c.key), iv = hex(c.iv), plain = hex(c.plain), aad = hex(c.aad);
        // Without AAD the pointer has to be null, because a pointer with length zero is refused,
        // and data() of an empty vector may or may not be null.
        const uint8_t *aad_ptr = aad.empty() ? nullptr : aad.data();
        // GCM adds no padding, so ciphertext and plaintext have equal length and the tag is kept
        // apart.
        std::vector<uint8_t> cipher(plain.size()), back(plain.size());
        uint8_t tag[16] = {};
        ASSERT_EQ(Ovpub_Crypto_Encrypt_AesGcm(plain.data(), cipher.data(), (uint32_t)plain.size(),
                                              key.data(), (uint32_t)key.size(), iv.data(), 12,
                                              aad_ptr, (uint32_t)aad.size(), tag, 16),
                  kov_ok);
        EXPECT_EQ(to_hex(cipher.data(), cipher.size()), c.cipher);
        EXPECT_EQ(to_hex(tag, 16), c.tag);
        // Uses the ciphertext and tag just produced, so this also proves that the two directions
        // agree.
        ASSERT_EQ(Ovpub_Crypto_Decrypt_AesGcm(cipher.data(), back.data(), (uint32_t)cipher.size(),
                                              key.data(), (uint32_t)key.size(), iv.data(), 12,
                                              aad_ptr, (uint32_t)aad.size(), tag, 16),
                  kov_ok);
        EXPECT_EQ(back, plain);
    }
}

TEST(Crypto, AesGcmRefusesBadArgumentsAndWipesUnauthenticatedPlaintext) {
    uint8_t key[32] = {1}, iv[12] = {2}, tag[16] = {};
    // The array also holds a terminating zero, so the calls pass 6 and not sizeof.
    const uint8_t aad[] = "header";
    const uint8_t other_aad[] = "HEADER";
    uint8_t plain[20], cipher[20], back[20];
    memset(plain, 'p', sizeof plain);
    // A 24-byte key, and an AAD pointer without a length or a length without a pointer.
    EXPECT_EQ(Ovpub_Crypto_Encrypt_AesGcm(plain, cipher, 20, key, 24, iv, 12, nullptr, 0, tag, 16),
              kov_invalid_param);
    EXPECT_EQ(Ovpub_Crypto_Encrypt_AesGcm(plain, cipher, 20, key, 16, iv, 12, aad, 0, tag, 16),
              kov_invalid_param);
    EXPECT_EQ(Ovpub_Crypto_Encrypt_AesGcm(plain, cipher, 20, key, 16, iv, 12, nullptr, 6, tag, 16),
              kov_invalid_param);

    // A valid encryption whose ciphertext and tag serve both failing decryptions below. Its 20
    // bytes are one full block and four more.
    ASSERT_EQ(Ovpub_Crypto_Encrypt_AesGcm(plain, cipher, 20, key, 32, iv, 12, aad, 6, tag, 16),
              kov_ok);
    // Different AAD, and a flipped tag bit: both fail and leave no plaintext behind.
    memset(back, 0x55, sizeof back);
    EXPECT_EQ(Ovpub_Crypto_Decrypt_AesGcm(cipher, back, 20, key, 32, iv, 12, other_aad, 6, tag, 16),
              kov_fail);
    // back was filled with 0x55 beforehand, so zeros here can only come from the failed call
    // wiping its output.
    EXPECT_EQ(std::vector<uint8_t>(back, back + 20), std::vector<uint8_t>(20, 0));
    // The AAD is the right one this time, which leaves the single changed bit as the only cause of
    // failure.
    tag[0] ^= 1;
    // Filled again, since the zeros left by the previous failure would otherwise satisfy the
    // check.
    memset(back, 0x55, sizeof back);
    EXPECT_EQ(Ovpub_Crypto_Decrypt_AesGcm(cipher, back, 20, key, 32, iv, 12, aad, 6, tag, 16),
              kov_fail);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 20), std::vector<uint8_t>(20, 0));
}
