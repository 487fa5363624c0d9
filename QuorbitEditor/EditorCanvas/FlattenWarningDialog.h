#pragma once

#include <QString>

#include <functional>

// The alert shown before an operation paints the annotation objects into the image: it asks
// ("Flatten All" / "Don't Flatten") or only informs ("OK"), and can be turned off with its
// "do not show again" box, each kind under its own user-defaults key.
class FlattenWarningDialog {
public:
    static QString suppressFlattenWarningKey() { return QStringLiteral("suppressFlattenWarning"); }
    static QString suppressInfoFlattenWarningKey() {
        return QStringLiteral("suppressInfoFlattenWarning");
    }

    // Count of the objects that would be flattened; 0 means nothing to warn about.
    explicit FlattenWarningDialog(qint64 nonFlatObjectCount);
    FlattenWarningDialog(qint64 nonFlatObjectCount, const QString& message,
                         const QString& informationalText, bool infoOnly);

    qint64 objectCount() const { return m_objectCount; }
    const QString& messageText() const { return m_messageText; }
    const QString& infoText() const { return m_infoText; }
    bool informationalOnly() const { return m_informationalOnly; }

    // Calls `completion` before returning: true to go on and flatten, false not to. Without
    // objects, or with the warning suppressed, it answers true without asking.
    void showWarningDialogWithCompletion(const std::function<void(bool proceed)>& completion) const;

private:
    qint64 m_objectCount = 0;
    QString m_messageText;
    QString m_infoText;
    bool m_informationalOnly = false;
};
