#pragma once

#include <QString>
#include <QWidget>

#include "Libraries/KorvaneKit/HyperlinkTextField.h"

#include <functional>
#include <memory>

class EditLanguageViewController;
class MediaDocument;
class QFormLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The Get Info panel of a capture: its name, icon, kind, size with the exact byte count, path,
// dates, dimensions, duration or colour profile, the captured application and web address.
// From the library it has the rename field on top; from the tray (an open document) it has
// none. Shows the values read when it was made. A project has a language section below
// (the language editor); other files have none.
class GetInfoViewController : public QWidget {
    Q_OBJECT
public:
    // The library's panel: `renamed` gets the new path after a rename, or none and true on Escape.
    using RenameCompletion = std::function<void(const QString& newPath, bool canceled)>;
    GetInfoViewController(const QString& path, RenameCompletion renamed, QWidget* parent = nullptr);
    // The tray's panel for an open document, without the rename section.
    GetInfoViewController(const std::shared_ptr<MediaDocument>& document,
                          std::function<void()> closed, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    // Called on Escape (the tray's panel closes its pop-over).
    void setClosedHandler(std::function<void()> closed) { m_closed = std::move(closed); }
    bool showsRenameView() const { return m_renameField != nullptr; }
    // A value row's text by its label ("Kind:", "Size:", ...); empty when there is no such row.
    QString valueOf(const QString& label) const;
    // The web address row shows a link (only for http and https addresses).
    bool webAddressIsLink() const;
    QLineEdit* renameField() const { return m_renameField; }
    QString lockedMessage() const;
    // The language section; none for a file other than a project.
    EditLanguageViewController* editLanguageController() const { return m_editLanguage; }

    static QString humanReadableFileTypeForFileExtension(const QString& path);
    static QString sizeText(qint64 bytes);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build(const std::shared_ptr<MediaDocument>& document);
    void addRow(const QString& label, const QString& value, const QString& name);
    void renameFile();
    void configureEditLanguageView(QVBoxLayout* layout);

    QString m_path;
    RenameCompletion m_renamed;
    std::function<void()> m_closed;
    bool m_canceled = false;
    QLineEdit* m_renameField = nullptr;
    QLabel* m_locked = nullptr;
    HyperlinkTextField* m_webAddress = nullptr;
    QFormLayout* m_rows = nullptr;
    EditLanguageViewController* m_editLanguage = nullptr;
};
