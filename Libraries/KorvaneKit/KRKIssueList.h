#pragma once

#include "Libraries/KorvaneKit/KRKIssue.h"

#include <QString>

#include <map>
#include <memory>

// The issues collected while a batch job (a translation import) runs, one root issue per
// file. Main thread.
class KRKIssueList {
public:
    // The list the running job reports into; one per process.
    static KRKIssueList& currentIssueList();

    // The root issue of the file, made on first use.
    KRKIssue& rootIssueForURL(const QString& url);
    // None when the file has no issue yet.
    const KRKIssue* existingIssueForURL(const QString& url) const;
    void clear();
    // Hands over what the running job collected and starts the next job's list empty.
    static std::shared_ptr<KRKIssueList> endIssueList();
    bool containsErrorsOrWarnings() const;
    // Every file's issues, by file.
    const std::map<QString, std::unique_ptr<KRKIssue>>& issues() const { return m_issues; }
    bool isEmpty() const { return m_issues.empty(); }

private:
    std::map<QString, std::unique_ptr<KRKIssue>> m_issues;
};
