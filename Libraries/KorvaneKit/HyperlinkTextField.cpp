/*
 * Shows plain text or rich text with a link, and opens that link itself when it is clicked.
 * createHyperlinkStringWithFirstString builds the escaped markup, setHyperlinkString displays it
 * and recovers the address from its href, and setPlainString drops both.
 */
#include "Libraries/KorvaneKit/HyperlinkTextField.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QUrl>

namespace {
bool isWebAddress(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QStringLiteral("http") || url.scheme() == QStringLiteral("https"));
}
} // namespace

HyperlinkTextField::HyperlinkTextField(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    // Makes QLabel emit linkActivated instead of opening the link, so each click passes the scheme
    // check below.
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        const QUrl url(link);
        if (!isWebAddress(url))
            return;
        QDesktopServices::openUrl(url);
        emit linkOpened(url);
    });
}

QString HyperlinkTextField::createHyperlinkStringWithFirstString(const QString& first,
                                                                 const QString& linkString,
                                                                 const QUrl& linkURL,
                                                                 const QString& last) {
    // One arg() call fills the four places in a single pass; chained calls would take the "%2" in
    // an encoded "%2F" for a place marker.
    return QStringLiteral("%1<a href=\"%2\">%3</a>%4")
        .arg(first.toHtmlEscaped(), QString::fromUtf8(linkURL.toEncoded()).toHtmlEscaped(),
             linkString.toHtmlEscaped(), last.toHtmlEscaped());
}

void HyperlinkTextField::setHyperlinkString(const QString& richText) {
    setTextFormat(Qt::RichText);
    setText(richText);
    static const QRegularExpression href(QStringLiteral("<a href=\"([^\"]*)\""));
    const QRegularExpressionMatch match = href.match(richText);
    QString address = match.hasMatch() ? match.captured(1) : QString();
    // "&amp;" goes last: "&amp;lt;" has to end as the text "&lt;", and decoding the ampersand
    // first would turn it into "<".
    address.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    m_link = address;
}

void HyperlinkTextField::setPlainString(const QString& text) {
    setTextFormat(Qt::PlainText);
    setText(text);
    m_link.clear();
}
