// Share plug-ins for tests, one source built once per behaviour (TEST_SHARE_KIND): each takes
// the identifier of an output of the default table, so the tables of tests can place it.
#include "Libraries/KRVSharing/KRVSharingPlugin.h"

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <set>

namespace {

// TEST_SHARE_KIND is fixed when the plug-in is built, so each built plug-in has one of these
// behaviours for good.
enum Kind { Succeeds = 1, Fails = 2, NoHandler = 3, Slow = 4 };

class TestHandler : public KRVSharingShareHandler {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& info, KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        // The first three texts come from the profile's settings, so a test chooses them; a
        // setting that is missing gives an empty text.
        if (TEST_SHARE_KIND == Fails) {
            delegate->shareFailed(profile, info,
                                  {profile->settings.value("description").toString(),
                                   profile->settings.value("reason").toString(),
                                   profile->settings.value("error").toString(),
                                   QStringLiteral("ftp-help")});
            return;
        }
        if (TEST_SHARE_KIND == Slow) {
            // Runs until its own capture is cancelled.
            {
                std::unique_lock lock(m_mutex);
                // Waiting releases the mutex, so cancelShare() can get in. The condition looks in
                // the set, so a cancellation that came before the wait still counts, and one for
                // another capture does not end this share.
                m_cancelledChanged.wait(lock, [&] { return m_cancelled.count(info->guid) > 0; });
            }
            // Reported after the lock is released, so the delegate may call back into this
            // handler.
            delegate->shareCancelled(profile, info);
            return;
        }
        delegate->shareUpdateProgress(0.5f, profile, info, 1, 2);
        // Set before the completion is reported, so the delegate already finds the address in the
        // info.
        info->uploadURL = QStringLiteral("https://example.invalid/") + info->title;
        // A missing setting gives no message at all, while an empty text is passed on as an empty
        // message.
        const QVariant message = profile->settings.value("message");
        delegate->shareCompletedSuccessfully(
            profile, info,
            message.isValid() ? std::optional<QString>(message.toString()) : std::nullopt);
    }
    bool canCancelShare() const override { return TEST_SHARE_KIND == Slow; }
    void cancelShare(const QString& captureGuid) override {
        {
            std::lock_guard lock(m_mutex);
            // Guids stay in the set, so each slow share needs a guid of its own; a cancelled one
            // used again would end at once.
            m_cancelled.insert(captureGuid);
        }
        // Several shares may be waiting on this one handler. Waking one of them could reach the
        // wrong capture.
        m_cancelledChanged.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cancelledChanged;
    std::set<QString> m_cancelled;
};

} // namespace

class TestSharePlugin : public QObject, public KRVSharingPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KRVSharingPlugin_iid)
    Q_INTERFACES(KRVSharingPlugin)
public:
    QString identifier() const override { return QStringLiteral(TEST_SHARE_IDENTIFIER); }
    QString pluginName() const override { return QStringLiteral(TEST_SHARE_NAME); }
    QString humanReadableDescription() const override { return QStringLiteral("A test output"); }
    QStringList supportedUTITypes() const override {
        return TEST_SHARE_KIND == Succeeds ? QStringList{QStringLiteral("public.image")}
                                           : QStringList{QStringLiteral("public.data")};
    }
    QImage icon() const override {
        QImage image(32, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
    QVariantMap defaultSettings() const override {
        return {{QStringLiteral("message"), QStringLiteral("Shared")}};
    }
    QStringList secretSettingKeys() const override { return {QStringLiteral("password")}; }
    std::shared_ptr<KRVSharingShareHandler> createShareHandler() override {
        if (TEST_SHARE_KIND == NoHandler)
            return nullptr;
        // The same handler for each share, so a cancellation through any reference reaches the
        // share that is waiting.
        return m_handler;
    }

private:
    std::shared_ptr<TestHandler> m_handler = std::make_shared<TestHandler>();
};

#include "TestSharePlugin.moc"
