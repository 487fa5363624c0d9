#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

// The rename sheet of one library item: the name without its extension, which the file
// keeps. A taken name is refused and leaves the other file as it is; a locked file (the
// immutable flag, or no write permission on the file or its folder) is refused.
class RenameViewController : public QDialog {
    Q_OBJECT
public:
    explicit RenameViewController(const QString& path, QWidget* parent = nullptr);

    // The message that refuses the name, empty on success; `newPath` is where the file went.
    // `resetName` says the refused name gives way to the present one (a locked file, a name
    // with "." or "/"); other refusals leave it to be corrected.
    static QString renameItem(const QString& path, const QString& newName,
                              QString* newPath = nullptr, bool* resetName = nullptr);
    static bool isLocked(const QString& path);
    QString renamedPath() const { return m_renamedPath; }
    QLineEdit* nameField() const { return m_name; }

private:
    void attempt();

    QString m_path;
    QString m_renamedPath;
    QLineEdit* m_name = nullptr;
    QLabel* m_message = nullptr;
};
