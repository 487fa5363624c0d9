#pragma once

#include "Platform/Desktop/Pasteboard.h"

#include <QObject>
#include <QPointer>

class QClipboard;

namespace Platform {

class LazyMimeData;

// The system clipboard as a pasteboard. Declared types are offered at once; data the owner
// provides lazily is asked for only when another program (or this one) reads it.
class ClipboardPasteboard final : public QObject, public Pasteboard {
    Q_OBJECT
public:
    explicit ClipboardPasteboard(QClipboard* clipboard);
    ~ClipboardPasteboard() override;

    int declareTypes(const QStringList& types, std::weak_ptr<PasteboardOwner> owner) override;
    bool setData(const QByteArray& data, const QString& type) override;
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) override;
    int changeCount() const override;

private:
    void clipboardChanged();

    QClipboard* m_clipboard;
    QPointer<LazyMimeData> m_current;
    std::weak_ptr<PasteboardOwner> m_owner;
    int m_changeCount = 0;
    bool m_declaring = false;
};

} // namespace Platform
