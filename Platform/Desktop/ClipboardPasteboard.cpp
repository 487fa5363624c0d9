/*
 * Offers declared types on the system clipboard through a mime object that asks the owner for
 * bytes only when they are read. Declaring installs a fresh LazyMimeData, setData fills it while
 * the clipboard still holds it, and data reads through the clipboard whoever owns it. The change
 * count rises with each declaration here and each takeover noticed through dataChanged, and a
 * displaced owner that is still alive is told.
 */
#include "Platform/Desktop/ClipboardPasteboard.h"

#include "Platform/Desktop/PasteboardOwner.h"

#include <QClipboard>
#include <QMimeData>

namespace Platform {

// The clipboard's contents while this process owns it. Types declared without data are
// listed at once and filled from the owner on the first read.
class LazyMimeData final : public QMimeData {
public:
    // The owner is held weakly, so contents left on the clipboard do not keep it alive. The
    // pasteboard is held by reference and must outlive this object's reads.
    LazyMimeData(Pasteboard& pasteboard, QStringList types, std::weak_ptr<PasteboardOwner> owner)
        : m_pasteboard(pasteboard), m_types(std::move(types)), m_owner(std::move(owner)) {}

    QStringList formats() const override { return m_types; }
    bool hasFormat(const QString& type) const override { return m_types.contains(type); }

    bool declares(const QString& type) const { return m_types.contains(type); }
    // retrieveData looks in m_given and never in the base class's store, so bytes must be put
    // there to be served.
    void give(const QString& type, const QByteArray& data) {
        m_given.insert(type, data);
        setData(type, data);
    }

protected:
    QVariant retrieveData(const QString& type, QMetaType kind) const override {
        if (!m_types.contains(type))
            return {};
        auto given = m_given.constFind(type);
        if (given != m_given.cend())
            return *given;
        std::shared_ptr<PasteboardOwner> owner = m_owner.lock();
        if (!owner)
            return {};
        // The first read of a type without data asks the owner; the answer is kept, even when
        // empty, so a second read does not ask again.
        const QByteArray provided = owner->provideData(m_pasteboard, type);
        m_given.insert(type, provided);
        Q_UNUSED(kind);
        return provided;
    }

private:
    Pasteboard& m_pasteboard;
    QStringList m_types;
    std::weak_ptr<PasteboardOwner> m_owner;
    mutable QHash<QString, QByteArray> m_given;
};

ClipboardPasteboard::ClipboardPasteboard(QClipboard* clipboard) : m_clipboard(clipboard) {
    connect(m_clipboard, &QClipboard::dataChanged, this, &ClipboardPasteboard::clipboardChanged);
}

ClipboardPasteboard::~ClipboardPasteboard() = default;

int ClipboardPasteboard::declareTypes(const QStringList& types,
                                      std::weak_ptr<PasteboardOwner> owner) {
    std::shared_ptr<PasteboardOwner> previous = m_owner.lock();
    QStringList unique = types;
    unique.removeDuplicates();
    m_owner = owner;
    // The owner was copied into m_owner just above, because this call moves it away.
    auto* mime = new LazyMimeData(*this, unique, std::move(owner));
    // setMimeData can emit dataChanged before it returns. The flag makes clipboardChanged ignore
    // that signal, which would otherwise look like a takeover.
    m_declaring = true;
    m_current = mime;
    m_clipboard->setMimeData(mime); // takes ownership
    m_declaring = false;
    ++m_changeCount;
    // An owner that declares again is not told that it lost the pasteboard; one replaced by
    // another owner, or by none, is.
    if (previous && previous != m_owner.lock())
        previous->pasteboardChangedOwner(*this);
    return m_changeCount;
}

bool ClipboardPasteboard::setData(const QByteArray& data, const QString& type) {
    if (!m_current || m_clipboard->mimeData() != m_current || !m_current->declares(type))
        return false;
    m_current->give(type, data);
    return true;
}

QStringList ClipboardPasteboard::types() const {
    const QMimeData* mime = m_clipboard->mimeData();
    return mime ? mime->formats() : QStringList();
}

std::optional<QByteArray> ClipboardPasteboard::data(const QString& type) {
    const QMimeData* mime = m_clipboard->mimeData();
    if (!mime || !mime->formats().contains(type))
        return std::nullopt;
    // Reading may call the owner, which may declare new types; a changed count then means the
    // bytes belong to replaced contents.
    const int count = m_changeCount;
    QByteArray bytes = mime->data(type);
    if (count != m_changeCount)
        return std::nullopt;
    if (bytes.isNull()) // an owner that is gone, or a program that offered nothing
        return std::nullopt;
    return bytes;
}

int ClipboardPasteboard::changeCount() const {
    return m_changeCount;
}

void ClipboardPasteboard::clipboardChanged() {
    if (m_declaring || m_clipboard->mimeData() == m_current)
        return;
    // Another program took the clipboard over.
    ++m_changeCount;
    m_current = nullptr;
    // m_owner is emptied before the callback, so an owner that declares again from inside it keeps
    // its new registration.
    if (std::shared_ptr<PasteboardOwner> previous = std::exchange(m_owner, {}).lock())
        previous->pasteboardChangedOwner(*this);
}

} // namespace Platform
