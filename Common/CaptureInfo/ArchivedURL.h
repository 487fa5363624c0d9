#pragma once

#include "Platform/Core/Object.h"

#include <QUrl>

// A URL as keyed archives keep it ("NSURL": "NS.base" and "NS.relative"). Only capture
// archives carry one so far.
class ArchivedURL : public Platform::Object {
public:
    static constexpr const char* kClassName = "NSURL";

    ArchivedURL() = default;
    explicit ArchivedURL(const QUrl& url) : m_url(url) {}
    static std::shared_ptr<ArchivedURL> fileURL(const QString& path);

    QString className() const override;
    QString description() const override;

    QUrl url() const { return m_url; }

    static void registerArchiveClass();

private:
    QUrl m_url;
};
