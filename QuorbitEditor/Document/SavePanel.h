#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class SaveDialogController;
class QWidget;

namespace Platform {
class Object;
} // namespace Platform

// What a document sets up on a save panel and what the user chose in it: the file-name
// extensions offered, the folder it opens in, the name field, the message, the accessory and
// the delegate. This class keeps the values; the editor's panel (FileSavePanel) shows them in
// a dialog and runs it. Main thread.
class SavePanel {
public:
    virtual ~SavePanel();

    // The file-name extensions (without dots) a name may end in; the first is the one a name
    // without a known extension gets.
    QStringList allowedFileTypes() const { return m_allowedFileTypes; }
    virtual void setAllowedFileTypes(const QStringList& extensions);
    // The folder the panel opens in; empty for the panel's own choice.
    virtual QString directoryURL() const { return m_directoryURL; }
    virtual void setDirectoryURL(const QString& folder);
    virtual QString nameFieldStringValue() const { return m_nameFieldStringValue; }
    virtual void setNameFieldStringValue(const QString& name);
    QString message() const { return m_message; }
    virtual void setMessage(const QString& message);
    // The accessory view below the file list; the panel takes it into its layout.
    QWidget* accessoryView() const { return m_accessoryView; }
    virtual void setAccessoryView(QWidget* view);

    // The controller of the accessory view (format, quality, compression, downsampling).
    std::shared_ptr<SaveDialogController> accessoryController;
    // Told of every folder the user moves to (MediaDocument::panelDidChangeToDirectoryURL).
    std::weak_ptr<Platform::Object> delegate;

    // Shows the panel modally for the editor window; true when the user confirmed a file,
    // which url() then names. This class has no window: it answers false.
    virtual bool runModal();
    // The chosen file.
    QString url() const { return m_url; }
    void setURL(const QString& path) { m_url = path; }

private:
    QStringList m_allowedFileTypes;
    QString m_directoryURL;
    QString m_nameFieldStringValue;
    QString m_message;
    QWidget* m_accessoryView = nullptr;
    QString m_url;
};
