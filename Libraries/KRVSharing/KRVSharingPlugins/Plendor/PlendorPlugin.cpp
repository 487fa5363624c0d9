/*
 * Lets the person pick a cloud library destination and hands the program the objects that share to
 * it. The settings view asks the library core for the account's destinations, shows them or a
 * one-line reason why there are none, and writes the picked id and name straight into the
 * profile's settings. The share handler reads both from there, so the profile is the link between
 * picking and sharing. Account and core are fetched anew at each reload instead of being kept, so
 * a sign-in made while the view is open takes effect on Refresh.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Plendor/PlendorPlugin.h"

#include "Libraries/KRVCloudServices/KRVCloudServices.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/Plendor/PlendorShare.h"
#include "Platform/Desktop/Workspace.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Looks strings up in the "PlendorPlugin" translation context, which the share handler's texts use
// as well.
QString text(const char* source) {
    return QCoreApplication::translate("PlendorPlugin", source);
}

// The output's settings: the account's destinations to publish to, read again on Refresh,
// and the cloud library's page that adds one.
class PlendorSettingsView : public QWidget {
public:
    PlendorSettingsView(KRVSharingProfileRef profile, QWidget* parent)
        : QWidget(parent), m_profile(std::move(profile)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QLabel(text("Publish to:"), this));
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("destinations"));
        layout->addWidget(m_list);
        auto* buttons = new QHBoxLayout;
        auto* refresh = new QPushButton(text("Refresh"), this);
        refresh->setObjectName(QStringLiteral("refresh"));
        auto* add = new QPushButton(text("Add Destination..."), this);
        add->setObjectName(QStringLiteral("addDestination"));
        buttons->addWidget(refresh);
        buttons->addStretch();
        buttons->addWidget(add);
        layout->addLayout(buttons);
        connect(refresh, &QPushButton::clicked, this, [this] { reload(); });
        // The core and its end point are looked up at the click, not when the view is built.
        // Without either of them the click does nothing.
        connect(add, &QPushButton::clicked, this, [] {
            if (const auto core = KRVCloudServices::activeCloudLibraryCore();
                core && core->endPoint())
                Platform::Workspace::shared().openUrl(core->endPoint()->addDestinationURL());
        });
        // Runs for a click and also when show() restores the stored choice. The item is null when
        // the list loses its current item, and a note's line is not selectable; neither may
        // overwrite the destination saved in the profile.
        connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (!item || !(item->flags() & Qt::ItemIsSelectable))
                return;
            m_profile->settings.insert(QLatin1String(PlendorPlugin::kDestinationIDKey),
                                       item->data(Qt::UserRole));
            // The name is kept beside the id so that the success message can name the destination
            // without asking the library again. It is the shown text, so a destination without a
            // name stores its id here too.
            m_profile->settings.insert(QLatin1String(PlendorPlugin::kDestinationNameKey),
                                       item->text());
        });
        // Comes last because it puts a note into m_list at once, before the answer arrives.
        reload();
    }

private:
    // Replaces the whole list with one line of text. Taking away the item's flags is what makes
    // the selection handler pass over it.
    void note(const QString& line) {
        m_list->clear();
        auto* item = new QListWidgetItem(line, m_list);
        item->setFlags(Qt::NoItemFlags);
    }

    // Checks for the account and core first, then for the sign-in, so each case gets its own note.
    // The request is asynchronous: the loading note stays until show() replaces it with the
    // destinations or with another note.
    void reload() {
        const auto account = KRVCloudServices::activeAccount();
        const auto core = KRVCloudServices::activeCloudLibraryCore();
        if (!account || !core) {
            note(text("The cloud library is not set up in this build."));
            return;
        }
        if (account->status() != KRVAccount::kStatusSignedIn) {
            note(text("Sign in to your Korvane account to list your destinations."));
            return;
        }
        note(text("Loading your destinations..."));
        // The view can be closed before the answer comes. The QPointer turns null when the widget
        // is destroyed, where a captured this would dangle.
        const QPointer<PlendorSettingsView> view(this);
        core->destinationsWithBlock(
            [view](const QList<KCLDestination>& destinations, const Platform::Error& error) {
                // Moves the answer to the application object's thread, since widgets may be
                // touched only there. The context is qApp and not the view, because the view may
                // already be gone when the answer arrives.
                QMetaObject::invokeMethod(
                    qApp,
                    [view, destinations, error] {
                        if (view)
                            view->show(destinations, error);
                    },
                    Qt::QueuedConnection);
            });
    }

    // Fills the list from an answer. It is separate from QWidget::show() and does not change the
    // widget's visibility.
    void show(const QList<KCLDestination>& destinations, const Platform::Error& error) {
        if (!error.isNull()) {
            note(text("Your destinations could not be read: %1").arg(error.message));
            return;
        }
        if (destinations.isEmpty()) {
            note(text("Your cloud library has no destinations yet."));
            return;
        }
        m_list->clear();
        // Read before the loop, as making an item current writes to the same setting.
        const QString chosen =
            m_profile->settings.value(QLatin1String(PlendorPlugin::kDestinationIDKey)).toString();
        for (const KCLDestination& destination : destinations) {
            auto* item = new QListWidgetItem(
                destination.name.isEmpty() ? destination.destinationID : destination.name, m_list);
            item->setData(Qt::UserRole, destination.destinationID);
            item->setToolTip(destination.destinationDescription);
            // Making the stored destination current runs the selection handler, which saves its
            // name again, so a destination renamed in the library gets its new name into the
            // profile. If the stored id is not in the answer, no item is made current here and the
            // profile keeps the old id.
            if (destination.destinationID == chosen)
                m_list->setCurrentItem(item);
        }
    }

    KRVSharingProfileRef m_profile;
    QListWidget* m_list = nullptr;
};

} // namespace

QString PlendorPlugin::identifier() const {
    return QString::fromLatin1(kIdentifier);
}

QString PlendorPlugin::pluginName() const {
    return QStringLiteral("Plendor");
}

QString PlendorPlugin::humanReadableDescription() const {
    return text("Publish the capture to a destination of your Korvane cloud library.");
}

QStringList PlendorPlugin::supportedUTITypes() const {
    return {QStringLiteral("public.image"), QStringLiteral("public.movie")};
}

// Draws two overlapping circles on a bar with round ends, all in one colour, so they merge into a
// single cloud shape. The fill comes first because a new QImage holds uninitialised pixels.
QImage PlendorPlugin::icon() const {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1d, 0x7a, 0xd6));
    painter.drawEllipse(QRectF(14, 20, 28, 28));
    painter.drawEllipse(QRectF(26, 12, 28, 28));
    painter.drawRoundedRect(QRectF(8, 32, 50, 20), 10, 10);
    return image;
}

// Both values start empty, and a share with an empty destination id is refused until one has been
// picked.
QVariantMap PlendorPlugin::defaultSettings() const {
    return {{QString::fromLatin1(kDestinationIDKey), QString()},
            {QString::fromLatin1(kDestinationNameKey), QString()}};
}

// The profile is ignored: the sign-in belongs to the program's active account, which all Plendor
// outputs share.
std::shared_ptr<KRVSharingAuthFlow>
PlendorPlugin::authFlowWithCompletionHandler(const KRVSharingProfileRef&,
                                             KRVSharingAuthCompletion completion) {
    return AccountAuthFlow::start(KRVCloudServices::activeAccount(), std::move(completion));
}

// Makes a new handler for each call, since a handler keeps the state of one share and its ended
// flag is never reset. It has to be made as a shared_ptr because it calls shared_from_this().
std::shared_ptr<KRVSharingShareHandler> PlendorPlugin::createShareHandler() {
    return std::make_shared<PlendorShareHandler>();
}

QWidget* PlendorPlugin::createSettingsView(const KRVSharingProfileRef& profile, QWidget* parent) {
    return new PlendorSettingsView(profile, parent);
}
