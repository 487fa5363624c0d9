#pragma once

#include <QtGlobal>

// The question before captures go to the trash: one question, with a check box that stops
// it being asked again (stored under "suppressDeleteWarning") unless a capture has unsaved
// changes, which is always asked.
class DeleteWarningDialog {
public:
    static constexpr const char* kSuppressDeleteWarningKey = "suppressDeleteWarning";

    DeleteWarningDialog(qsizetype fileCount, bool hasUnsavedChanges)
        : m_fileCount(fileCount), m_hasUnsavedChanges(hasUnsavedChanges) {}
    // True to delete. A suppressed question answers true at once.
    bool runModal() const;

private:
    qsizetype m_fileCount;
    bool m_hasUnsavedChanges;
};
