/*
 * Wraps libcrypto's one-shot digests, HMAC, incremental SHA-256, constant-time comparison and
 * random source behind Qt byte arrays. Results are raw bytes, not hexadecimal. The one-shot
 * functions share a helper that throws when libcrypto reports failure, while malformed hexadecimal
 * input is reported by an empty optional instead.
 */
#include "Libraries/KRVConnect/KRVConnectCommon/ConnectDigest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace ConnectDigest {

namespace {

QByteArray digest(const EVP_MD* kind, const QByteArray& data) {
    // The buffer fits the largest digest; `length` receives the real size, such as 20 bytes for
    // SHA-1 or 64 for SHA-512, and only that much is copied out.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length, kind,
                   nullptr) != 1)
        throw std::runtime_error("digest failed");
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // A negative value cannot be confused with a digit, as valid results run from 0 to 15.
    return -1;
}

} // namespace

QByteArray sha512(const QByteArray& data) {
    return digest(EVP_sha512(), data);
}

QByteArray sha256(const QByteArray& data) {
    return digest(EVP_sha256(), data);
}

QByteArray sha1(const QByteArray& data) {
    return digest(EVP_sha1(), data);
}

QByteArray hmacSha512(const QByteArray& key, const QByteArray& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha512(), key.constData(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.constData()),
              static_cast<size_t>(data.size()), out, &length))
        throw std::runtime_error("HMAC failed");
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

std::optional<QByteArray> dataFromHexString(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() / 2);
    // For "4Af" the first pass reads 4 and 10 and appends 4 * 16 + 10 = 74; then i is 2, i + 1
    // equals the size and the loop ends. Empty text gives an empty array, not none.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexValue(text.at(i));
        const int low = hexValue(text.at(i + 1));
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(static_cast<char>(high * 16 + low));
    }
    return out;
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    // The comparison below reads the same number of bytes from both arrays, so unequal lengths
    // must be turned away first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

StreamingSha256::StreamingSha256() : m_context(EVP_MD_CTX_new()) {
    if (!m_context ||
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(m_context), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("digest failed");
}

StreamingSha256::~StreamingSha256() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(m_context));
}

void StreamingSha256::update(const char* data, std::size_t size) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(m_context), data, size);
}

// Ends the computation: the context is not initialized again, so call this once, after the last
// update.
QByteArray StreamingSha256::final() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(m_context), out, &length);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length));
}

QByteArray randomBytes(int count) {
    QByteArray out(count, '\0');
    // Throwing keeps the zero-filled buffer from being returned as if it were random.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("no random bytes");
    return out;
}

} // namespace ConnectDigest
