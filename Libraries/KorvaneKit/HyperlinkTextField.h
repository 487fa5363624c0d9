#pragma once

#include <QLabel>

// A text field whose text can hold one clickable web link between two plain strings.
// Only http and https addresses are opened: a link of another scheme could start a local
// program or open a local file.
class HyperlinkTextField : public QLabel {
    Q_OBJECT
public:
    explicit HyperlinkTextField(QWidget* parent = nullptr);

    // The rich text of `first`, then `linkString` linking to `linkURL`, then `last`; every part
    // is escaped, so no part can add markup of its own.
    static QString createHyperlinkStringWithFirstString(const QString& first,
                                                        const QString& linkString,
                                                        const QUrl& linkURL, const QString& last);
    // Shows such a text (rich) or a plain one.
    void setHyperlinkString(const QString& richText);
    void setPlainString(const QString& text);
    bool showsLink() const { return textFormat() == Qt::RichText; }
    // The address the link of the text goes to, empty when it has none.
    QString linkAddress() const { return m_link; }

signals:
    void linkOpened(const QUrl& address);

private:
    QString m_link;
};
