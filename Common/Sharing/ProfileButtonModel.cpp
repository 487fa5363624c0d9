/*
 * Turns a list of output buttons into a keyed archive and back, and builds a button's tooltip.
 * ProfileButtonModel is a plain struct, so each button travels inside a Platform::Object wrapper
 * whose encode and decode functions sit in the archive class registry. Both archive functions
 * register those classes before touching the archiver. Reading is all or nothing: one item of the
 * wrong kind gives no list, with the cause in the reason.
 */
#include "Common/Sharing/ProfileButtonModel.h"

#include "Common/CapturePresets/CaptureProfile.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/Object.h"

#include <QCoreApplication>

namespace {

const QString kNameKey = QStringLiteral("buttonName");
const QString kGuidKey = QStringLiteral("guid");
const QString kHotkeyKey = QStringLiteral("hotkeyKey");

// The wrapper's className() and the name given to the registry both come from kClassName; they
// have to agree, as the archive names classes by that string.
class ArchivedButton : public Platform::Object {
public:
    ProfileButtonModel button;
    QString className() const override {
        return QString::fromLatin1(ProfileButtonModel::kClassName);
    }
};

// An invalid variant passes as well as a string. toString() then makes it an empty string, so a
// button decoded without a name ends up with an empty one, not with kDefaultName.
bool isText(const QVariant& value) {
    return !value.isValid() || value.metaType() == QMetaType::fromType<QString>();
}

// The work sits in the initialiser of a function-local static, so it runs once per process even
// when several threads archive at the same time.
void registerClasses() {
    static const bool registered = [] {
        CaptureProfiles::registerAll();
        Platform::ArchiveClass archiveClass;
        archiveClass.name = QString::fromLatin1(ProfileButtonModel::kClassName);
        archiveClass.make = [] { return std::make_shared<ArchivedButton>(); };
        archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
            ProfileButtonModel& button = static_cast<ArchivedButton&>(object).button;
            const QVariant name = coder.decodeObject(kNameKey);
            const QVariant guid = coder.decodeObject(kGuidKey);
            if (!isText(name) || !isText(guid))
                return false;
            button.buttonName = name.toString();
            button.profileGuid = guid.toString();
            // The combination is optional: without the key the button keeps none, but a key whose
            // value is no ArchivedKeyCombo fails the button.
            if (coder.containsValueForKey(kHotkeyKey)) {
                const auto combo = coder.decodeObjectAs<ArchivedKeyCombo>(kHotkeyKey);
                if (!combo)
                    return false;
                button.hotkeyCombo = combo->combo();
            }
            return !coder.hasFailed();
        };
        archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
            const ProfileButtonModel& button = static_cast<const ArchivedButton&>(object).button;
            coder.encodeObject(button.buttonName, kNameKey);
            coder.encodeObject(button.profileGuid, kGuidKey);
            // A cleared combination still has a value, so it is written; only a button with no
            // combination at all leaves the key out.
            if (button.hotkeyCombo)
                coder.encodeObject(
                    Platform::toVariant(std::make_shared<ArchivedKeyCombo>(*button.hotkeyCombo)),
                    kHotkeyKey);
        };
        Platform::ArchiveClassRegistry::registerClass(archiveClass);
        return true;
    }();
    (void)registered;
}

} // namespace

QString ProfileButtonModel::tooltip(const QString& pluginDescription) const {
    // For a button "Blog" and the description "Posts images" the result is "Blog - Posts images";
    // without a description it is just "Blog".
    if (pluginDescription.isEmpty())
        return buttonName;
    return buttonName +
           QCoreApplication::translate("ProfileButtonModel", " - %1").arg(pluginDescription);
}

namespace ProfileButtonArchive {

QByteArray archivedData(const QList<ProfileButtonModel>& buttons) {
    registerClasses();
    Platform::MutableArray list;
    for (const ProfileButtonModel& button : buttons) {
        auto archived = std::make_shared<ArchivedButton>();
        archived->button = button;
        list.items << Platform::toVariant(archived);
    }
    return Platform::KeyedArchiver::archivedData(QVariant::fromValue(list));
}

std::optional<QList<ProfileButtonModel>> buttons(const QByteArray& data, QString* reason) {
    registerClasses();
    Platform::KeyedUnarchiver::Options options;
    // The button and its nested key combination are both named here, in addition to the platform's
    // value classes, since the archive contains objects of both.
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QString::fromLatin1(ProfileButtonModel::kClassName)
                           << QString::fromLatin1(ArchivedKeyCombo::kClassName);
    Platform::Error error;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, &error);
    QString why;
    std::optional<QList<ProfileButtonModel>> result;
    if (!root) {
        why = error.message;
    } else if (!Platform::isList(*root)) {
        why = QStringLiteral("its root is no list");
    } else {
        QList<ProfileButtonModel> list;
        for (const QVariant& value : Platform::listItems(*root)) {
            const auto archived = Platform::objectFromVariantAs<ArchivedButton>(value);
            if (!archived) {
                why = QStringLiteral("it holds something else than outputs");
                break;
            }
            list << archived->button;
        }
        // An empty `why` marks success here. An archive of zero buttons therefore gives an empty
        // list, which callers can tell from no list.
        if (why.isEmpty())
            result = list;
    }
    if (reason)
        *reason = why;
    return result;
}

} // namespace ProfileButtonArchive
