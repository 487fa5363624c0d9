#pragma once

#include "Platform/Core/Object.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Platform {

// What an archive entry of an unknown or refused class reads as when the caller asked for
// placeholders: an inert object that remembers the stored class name. By default it cannot
// be archived again, so a file is never rewritten with the entry's contents lost. Read with
// KeyedUnarchiver::Options::keepsPlaceholderContents, it also keeps the entry's class chain
// and every key as stored (members decoded under the same rules), and is then written back
// with the same keys and values; the class's own code never runs.
class ArchivePlaceholder : public Object {
public:
    struct StoredValue {
        enum class Kind {
            Inline,         // a number, bool, string, data or date inside the entry itself
            Reference,      // an object of the table (an invalid value is nil)
            BackReference,  // an object that holds this one, kept weakly in `weakObject`
            ReferenceArray, // a property-list array of references, as collections keep them
        };
        QString key;
        Kind kind = Kind::Inline;
        QVariant value; // for ReferenceArray a QVariantList of the members
        WeakObjectRef weakObject;
        // For ReferenceArray: members that hold this placeholder, kept weakly at their index
        // (the member in `value` is then nil), for the same reason as BackReference.
        QList<WeakObjectRef> weakMembers;
    };
    struct Contents {
        QStringList classes; // the "$classes" chain, the class itself first
        QList<StoredValue> values;
    };

    explicit ArchivePlaceholder(const QString& archivedClassName)
        : m_archivedClassName(archivedClassName) {}

    QString archivedClassName() const { return m_archivedClassName; }
    QString className() const override;
    QString description() const override;

    // Present when the entry was kept whole.
    const std::optional<Contents>& contents() const { return m_contents; }
    void setContents(const Contents& contents) { m_contents = contents; }

private:
    QString m_archivedClassName;
    std::optional<Contents> m_contents;
};

} // namespace Platform
