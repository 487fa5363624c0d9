#pragma once

#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

// The Email output: hands a copy of the capture to the desktop's mail program as an
// attachment, through xdg-email.
class EmailPlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid FILE "EmailCatalogue.json")
    Q_INTERFACES(KRVSharingPlugin)
public:
    static constexpr const char* kIdentifier = "com.korvane.shareplugin.Email";
    static constexpr const char* kRecipientKey = "recipient";

    QString identifier() const override;
    QString pluginName() const override;
    QString humanReadableDescription() const override;
    QStringList supportedUTITypes() const override;
    QImage icon() const override;
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override;
    QWidget* createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) override;

    // Where the attached copies are kept: they must outlive the editor's temporary files,
    // since the mail program reads them after the share has ended.
    static QString outgoingFolder();
    // What an exit status of xdg-email means.
    static QString exitMeaning(int status);
};
