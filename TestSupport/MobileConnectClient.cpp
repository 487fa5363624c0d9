/*
 * Turns a pairing code into a Pairing and uses its secret to write requests out as raw HTTP/1.1
 * bytes. A test can go from decodeCode to pairingFromCodeText, then construct a client with the
 * result. upload() only fills in a Request; signing, the digest and the length wait until bytes()
 * writes it out. The pairing is the only state, and bytes() only reads it.
 */
#include "TestSupport/MobileConnectClient.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <openssl/evp.h>
#include <openssl/hmac.h>

// The library's text is UTF-8 only with this set.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace TestSupport {

namespace {

// HMAC sets `length` to the 64 bytes SHA-512 gives, so the result is 128 lower-case hex digits.
QByteArray hmacSha512Hex(const QByteArray& key, const QByteArray& text) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha512(), key.constData(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.constData()), static_cast<size_t>(text.size()),
         out, &length);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length)).toHex();
}

QByteArray sha256Hex(const QByteArray& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &length, EVP_sha256(),
               nullptr);
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<qsizetype>(length)).toHex();
}

} // namespace

std::optional<MobileConnectClient::Pairing>
MobileConnectClient::pairingFromCodeText(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(':'));
    // Exactly five fields: an address with colons of its own, such as "::1", makes more and is
    // refused.
    if (fields.size() != 5 || fields.at(0) != QLatin1String("2"))
        return std::nullopt;
    Pairing pairing;
    pairing.host = fields.at(1);
    // toUShort gives 0 for text that is no number and for one above 65535, such as "70000", so the
    // check for 0 below catches both.
    pairing.port = fields.at(2).toUShort();
    pairing.identifier = fields.at(3).toLatin1();
    pairing.secret = QByteArray::fromBase64(fields.at(4).toLatin1(), QByteArray::Base64UrlEncoding);
    // fromBase64 skips characters outside its alphabet instead of failing, so a damaged secret is
    // noticed here by its length.
    if (pairing.port == 0 || pairing.secret.size() != 32)
        return std::nullopt;
    return pairing;
}

std::optional<QString> MobileConnectClient::decodeCode(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view points into the pixels of `grey`, which must outlive the read. The row stride is
    // passed because QImage pads rows to 4 bytes: a row 101 pixels wide takes 104.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(),
                                ZXing::ImageFormat::Lum, static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

QByteArray MobileConnectClient::freshNonce() {
    QByteArray raw(16, '\0');
    // Four 32-bit numbers fill the 16 bytes, which become 32 hex digits.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(raw.data()), 4);
    return raw.toHex();
}

QByteArray MobileConnectClient::bytes(const Request& request) const {
    // Timestamp, nonce and length are each settled once, since the signed text and the headers
    // must carry the same values.
    const QByteArray timestamp =
        QByteArray::number(request.timestamp.value_or(QDateTime::currentSecsSinceEpoch()));
    const QByteArray nonce = request.nonce.value_or(freshNonce());
    const quint64 length =
        request.contentLength.value_or(static_cast<quint64>(request.body.size()));
    QByteArray head = request.method + ' ' + request.target +
                      " HTTP/1.1\r\nHost: " + m_pairing.host.toLatin1() + ':' +
                      QByteArray::number(m_pairing.port) + "\r\n";
    if (request.sign) {
        // Five values joined by newlines, with none after the last: a GET without a body ends in
        // "0". A contentLength set by the test is signed as declared, whatever the body's real
        // size.
        const QByteArray text = request.method + '\n' + request.target + '\n' + timestamp + '\n' +
                                nonce + '\n' + QByteArray::number(length);
        QByteArray signature = hmacSha512Hex(request.secret.value_or(m_pairing.secret), text);
        if (request.upperCaseSignature)
            signature = signature.toUpper();
        head += "X-QRCode-Id: " + request.identifier.value_or(m_pairing.identifier) + "\r\n";
        head += "X-Request-Timestamp: " + timestamp + "\r\n";
        head += "X-Request-Nonce: " + nonce + "\r\n";
        head +=
            "Authorization: " + request.authorization.value_or("ConnectAuth " + signature) + "\r\n";
    }
    if (request.fileName) {
        head += "Content-Type: " + request.contentType + "\r\n";
        head += "Content-Disposition: attachment; filename=" + *request.fileName + "\r\n";
        // value_or unwraps only the outer optional: unset gives the true digest, while one set to
        // an empty inner optional stays empty and drops the header.
        const auto digest =
            request.contentDigest.value_or(std::optional<QByteArray>(sha256Hex(request.body)));
        if (digest)
            head += "X-Content-SHA256: " + *digest + "\r\n";
    }
    bool chunked = false;
    for (const auto& header : request.extraHeaders)
        chunked = chunked || header.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
    // An empty upload still declares a length of 0, while a plain GET declares none. With
    // Transfer-Encoding among the extra headers the length is left out, and the body must already
    // be in chunks, as it is sent unchanged.
    if ((length > 0 || request.fileName) && !chunked)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    for (const auto& [name, value] : request.extraHeaders)
        head += name + ": " + value + "\r\n";
    return head + "\r\n" + request.body;
}

// Timestamp and nonce stay unset, so each call of bytes() on the result takes new ones.
MobileConnectClient::Request MobileConnectClient::upload(const QByteArray& fileName,
                                                         const QByteArray& contents) const {
    Request request;
    request.method = "POST";
    request.target = "/krv/v1/files";
    request.fileName = fileName;
    request.body = contents;
    return request;
}

} // namespace TestSupport
