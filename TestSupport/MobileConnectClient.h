#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace TestSupport {

// The phone's side of mobile sharing, written apart from the server's code so that the two
// meet only on the wire: it reads a pairing code's text (or its picture, through zxing) and
// builds the bytes of signed requests, which tests send through an HttpWireClient.
class MobileConnectClient {
public:
    struct Pairing {
        QString host;
        quint16 port = 0;
        QByteArray identifier;
        QByteArray secret;
    };
    // "2:<address>:<port>:<identifier>:<secret, base64url>"
    static std::optional<Pairing> pairingFromCodeText(const QString& text);
    // The text of the QR code in the picture; none when there is none.
    static std::optional<QString> decodeCode(const QImage& image);

    // One request; every field the server checks can be set wrong on purpose.
    struct Request {
        QByteArray method = "GET";
        QByteArray target = "/krv/v1/info";
        QByteArray body;
        // Sent as "Content-Type: application/octet-stream" with the file name in
        // Content-Disposition when set.
        std::optional<QByteArray> fileName;
        QByteArray contentType = "application/octet-stream";
        // Signed headers; the pairing's values and now unless set.
        std::optional<QByteArray> identifier;
        std::optional<qint64> timestamp;
        std::optional<QByteArray> nonce;
        std::optional<QByteArray> secret;
        // Replaces the whole Authorization value.
        std::optional<QByteArray> authorization;
        // The body digest; the true one unless set; none leaves the header out.
        std::optional<std::optional<QByteArray>> contentDigest;
        // The declared length; the body's unless set.
        std::optional<quint64> contentLength;
        bool sign = true;
        bool upperCaseSignature = false;
        QList<QPair<QByteArray, QByteArray>> extraHeaders;
    };

    explicit MobileConnectClient(Pairing pairing) : m_pairing(std::move(pairing)) {}
    const Pairing& pairing() const { return m_pairing; }
    // The head and body as they go on the wire.
    QByteArray bytes(const Request& request) const;
    // A request to send a file the way the phone does.
    Request upload(const QByteArray& fileName, const QByteArray& contents) const;

    static QByteArray freshNonce();

private:
    Pairing m_pairing;
};

} // namespace TestSupport
