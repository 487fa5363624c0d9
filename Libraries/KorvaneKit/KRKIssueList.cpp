#include "Libraries/KorvaneKit/KRKIssueList.h"

void KRKIssue::addErrorDetails(const QString& text, const QString& url, const void*) {
    m_details.append({Kind::Error, text, url});
}

void KRKIssue::addWarningDetails(const QString& text, const QString& url, const void*) {
    m_details.append({Kind::Warning, text, url});
}

void KRKIssue::addInfoDetails(const QString& text, const QString& url, const void*) {
    m_details.append({Kind::Info, text, url});
}

KRKIssueList& KRKIssueList::currentIssueList() {
    static KRKIssueList list;
    return list;
}

KRKIssue& KRKIssueList::rootIssueForURL(const QString& url) {
    auto& slot = m_issues[url];
    if (!slot)
        slot = std::make_unique<KRKIssue>(url);
    return *slot;
}

const KRKIssue* KRKIssueList::existingIssueForURL(const QString& url) const {
    const auto it = m_issues.find(url);
    return it == m_issues.end() ? nullptr : it->second.get();
}

void KRKIssueList::clear() {
    m_issues.clear();
}

bool KRKIssueList::containsErrorsOrWarnings() const {
    for (const auto& [url, issue] : m_issues)
        for (const auto& detail : issue->details())
            if (detail.kind != KRKIssue::Kind::Info)
                return true;
    return false;
}

std::shared_ptr<KRKIssueList> KRKIssueList::endIssueList() {
    auto ended = std::make_shared<KRKIssueList>();
    ended->m_issues = std::move(currentIssueList().m_issues);
    currentIssueList().m_issues.clear();
    return ended;
}
