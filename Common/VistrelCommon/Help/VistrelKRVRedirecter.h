#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Platform {
class UserDefaults;
}

// Redirect links for help topics and the maker's other pages, opened with the system's
// default handler. The redirect host is the setting "redirectURL" of the process's own
// preferences.
class VistrelKRVRedirecter {
public:
    VistrelKRVRedirecter() = delete;

    using Opener = std::function<bool(const QUrl& url)>;

    static constexpr const char* kRedirectURLKey = "redirectURL";
    // The maker's redirect host, a bare host name.
    static constexpr const char* defaultBaseURL = "www.korvane.com";

    // Registers {"redirectURL": defaultBaseURL} in the process's preferences (or `store`).
    // Called at start-up; the operations below make sure of it too.
    static void registerDefaults();
    static void registerDefaults(Platform::UserDefaults& store);

    static QString krvURLStringForTag(const QString& tag);
    static QUrl krvURLForTag(const QString& tag);
    // Opens krvURLForTag(tag) with the opener (the system's default handler unless given);
    // whether it opened.
    static bool launchKRVURLRedirectTag(const QString& tag);
    static bool launchKRVURLRedirectTag(const QString& tag, const Opener& opener);
    // Stores the host under "redirectURL".
    static void updateBase(const QString& host);

    // The system's default handler (the browser for web links, the viewer for documents).
    static bool openWithDefaultHandler(const QUrl& url);
};
