/*
 * Offers Impress as an output and runs its shares. The settings view stores the chosen slide
 * option in the profile, and the share handler reads it from there and passes it with the
 * picture's path to SlidewellImpressInserter. The share is synchronous: shareCapture() returns
 * after the runner has answered or run out of time, with the delegate already told the result.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellPlugin.h"

#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellImpressInserter.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellProfile.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("Plugin-Slidewell", source);
}

// Keeps no state between calls; everything comes in through the arguments.
class SlidewellShareHandler : public KRVSharingShareHandler {
public:
    void shareCapture(const KRVSharingCaptureInfoRef& captureInfo,
                      KRVSharingProgressDelegate* delegate,
                      const KRVSharingProfileRef& profile) override {
        const QUrl url(captureInfo->fileURL);
        const QString path = url.isLocalFile() ? url.toLocalFile() : captureInfo->fileURL;
        const QVariantMap answer = SlidewellImpressInserter::insert(
            SlidewellProfile::slideOption(profile->settings), path);
        // An empty answer is the inserter's sign of success. There is no message to add to it,
        // hence std::nullopt.
        if (answer.isEmpty())
            delegate->shareCompletedSuccessfully(profile, captureInfo, std::nullopt);
        else
            delegate->shareFailed(profile, captureInfo, slidewellError(answer));
    }
};

// The two choices as radio buttons whose ids are the options they stand for.
class SlidewellProfileViewController : public QWidget {
public:
    SlidewellProfileViewController(KRVSharingProfileRef profile, QWidget* parent)
        : QWidget(parent), m_profile(std::move(profile)) {
        auto* layout = new QVBoxLayout(this);
        auto* current = new QRadioButton(text("Insert on the current slide"), this);
        current->setObjectName(QStringLiteral("currentSlideRadioButton"));
        auto* add = new QRadioButton(text("Add a new slide at the end"), this);
        add->setObjectName(QStringLiteral("addSlideRadioButton"));
        layout->addWidget(current);
        layout->addWidget(add);
        layout->addStretch();
        auto* group = new QButtonGroup(this);
        // The ids are the values written to the settings, so they must stay in step with what the
        // inserter expects: 1 adds a slide, 0 uses the current one.
        group->addButton(current, 0);
        group->addButton(add, 1);
        // button() returns null for an id the group does not have, so the option read from the
        // settings has to be 0 or 1.
        group->button(SlidewellProfile::slideOption(m_profile->settings))->setChecked(true);
        // idClicked comes from clicks and not from setChecked(), so showing the stored choice does
        // not write it back.
        connect(group, &QButtonGroup::idClicked, this, [this](int option) {
            m_profile->settings.insert(QString::fromLatin1(SlidewellProfile::kSlideOptionKey),
                                       option);
        });
    }

private:
    KRVSharingProfileRef m_profile;
};

} // namespace

QString SlidewellPlugin::identifier() const {
    return QString::fromLatin1(kIdentifier);
}

QString SlidewellPlugin::pluginName() const {
    return text("LibreOffice Impress");
}

QString SlidewellPlugin::humanReadableDescription() const {
    return text("Insert the image capture into a LibreOffice Impress presentation slide.");
}

QStringList SlidewellPlugin::supportedUTITypes() const {
    return {QStringLiteral("public.item")};
}

// A new output starts with the current slide.
QVariantMap SlidewellPlugin::defaultSettings() const {
    return {{QString::fromLatin1(SlidewellProfile::kSlideOptionKey), 0}};
}

std::shared_ptr<KRVSharingShareHandler> SlidewellPlugin::createShareHandler() {
    return std::make_shared<SlidewellShareHandler>();
}

// The view belongs to the given parent, as Qt widgets do, and edits the passed profile directly.
QWidget* SlidewellPlugin::createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) {
    return new SlidewellProfileViewController(profile, parent);
}
