#pragma once

#include <QByteArray>
#include <QString>

namespace Platform {

class Pasteboard;

// Who declared a pasteboard's types: it provides data declared without any when a reader
// asks, and hears when someone else takes the pasteboard over.
class PasteboardOwner {
public:
    virtual ~PasteboardOwner();
    virtual QByteArray provideData(Pasteboard& pasteboard, const QString& type) = 0;
    virtual void pasteboardChangedOwner(Pasteboard&) {}
};

} // namespace Platform
