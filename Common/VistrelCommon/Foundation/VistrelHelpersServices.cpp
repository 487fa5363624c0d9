#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"

#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Files/NumberedFolderItems.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Common/VistrelCommon/Imaging/MovieFrameReader.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelCommon/Text/NumberFormatting.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

QString commonText(const char* key) {
    return Platform::tr(QLatin1String(BundleVistrelCommon::kStringTable), QLatin1String(key));
}

bool copyItem(const QString& from, const QString& to) {
    const QFileInfo info(from);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), to);
    if (info.isDir()) {
        if (!QDir().mkpath(to))
            return false;
        bool ok = true;
        const QDir dir(from);
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names)
            ok = copyItem(dir.filePath(name), to + QLatin1Char('/') + name) && ok;
        return ok;
    }
    return Platform::FileSystem::copyFile(from, to);
}

bool removeItem(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

void VistrelHelpers::migratePrefsToLatestMajor(const QString& plistPrefix,
                                               const QString& bundleID) {
    migratePrefsToLatestMajor(plistPrefix, bundleID, Platform::UserDefaults::standardUserDefaults(),
                              VistrelSharedUserDefaults::standardUserDefaults(),
                              QFileInfo(Platform::UserDefaults::standardPath()).absolutePath());
}

void VistrelHelpers::migratePrefsToLatestMajor(const QString& plistPrefix, const QString& bundleID,
                                               Platform::UserDefaults& ownPreferences,
                                               Platform::UserDefaults& sharedStore,
                                               const QString& preferencesFolder) {
    const QString flagKey = QStringLiteral("performedUserDefaultsUpgrade") + bundleID;
    if (ownPreferences.boolForKey(flagKey))
        return;
    bool numeric = false;
    const qint64 currentMajor = bundleID.mid(plistPrefix.size()).toLongLong(&numeric);
    if (numeric) {
        const QStringList names =
            QuilletHelpers::getFilesInDirectory(preferencesFolder, plistPrefix);
        if (const auto picked =
                QuilletHelpers::newestItemInList(names, plistPrefix, currentMajor)) {
            QFile file(QDir(preferencesFolder).filePath(*picked));
            if (file.size() <= Platform::Limits::kMaxPropertyListBytes &&
                file.open(QIODevice::ReadOnly)) {
                const auto values = Platform::PropertyList::parse(file.readAll());
                if (values && values->typeId() == QMetaType::QVariantMap) {
                    const QVariantMap map = values->toMap();
                    for (auto it = map.cbegin(); it != map.cend(); ++it)
                        ownPreferences.setObject(it.value(), it.key());
                }
            }
        }
    }
    resetPrefsForMajorUpgrade(sharedStore);
    ownPreferences.setBool(true, flagKey);
}

void VistrelHelpers::resetPrefsForMajorUpgrade() {
    resetPrefsForMajorUpgrade(VistrelSharedUserDefaults::standardUserDefaults());
}

void VistrelHelpers::resetPrefsForMajorUpgrade(Platform::UserDefaults& sharedStore) {
    sharedStore.removeObjectForKey(QLatin1String(keySharedPref_krvConnectFriendlyName));
}

QString VistrelHelpers::vistrelApplicationSupportDirectoryURL() {
    return Platform::Paths::dataHome() + QStringLiteral("/Korvane/Vistrel");
}

bool VistrelHelpers::copyFolderContents(const QString& source, const QString& destination,
                                        const QStringList& blackList) {
    const QDir from(source);
    if (!from.exists())
        return false;
    const QStringList names =
        from.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QDir().mkpath(destination);
    for (const QString& name : names) {
        if (blackList.contains(name))
            continue;
        const QString target = QDir(destination).filePath(name);
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            removeItem(target);
        copyItem(from.filePath(name), target);
    }
    return !names.isEmpty();
}

bool VistrelHelpers::checkAvailDiskSpaceForRequiredSize(quint64 bytes) {
    if (bytes == 0)
        return true;
    const QString temporary = URLVistrelDirectories::vistrelSharedTemporaryURL();
    if (temporary.isEmpty())
        return false;
    const auto available = Platform::FileSystem::availableSpace(temporary);
    return available && *available >= 0 && static_cast<quint64>(*available) >= bytes;
}

std::optional<QString> VistrelHelpers::applescriptForApplicationNamed(const QString& name) {
    if (name == QLatin1String("Google Chrome"))
        return QStringLiteral("tell application \"Google Chrome\" \n"
                              "tell window 1 \n"
                              "tell active tab \n"
                              "return URL \n"
                              "end tell \n"
                              "end tell \n"
                              "end tell \n");
    if (name == QLatin1String("Safari"))
        return QStringLiteral("tell application \"Safari\" \n"
                              "return URL of front document as string \n"
                              "end tell \n");
    return std::nullopt;
}

bool VistrelHelpers::verifyAudioDevice(const QString& uniqueID) {
    // The source lists connected microphones only. The sound server shares an input among
    // all the programs that record from it, so a listed microphone is never taken by another.
    if (uniqueID.isEmpty())
        return false;
    const QList<CaptureDevice> microphones =
        DeviceSource::shared().devices(DeviceSource::MediaType::Audio);
    return std::any_of(microphones.begin(), microphones.end(),
                       [&](const CaptureDevice& device) { return device.uniqueID == uniqueID; });
}

bool VistrelHelpers::userDesiresDownsampling() {
    bool shift = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    return userDesiresDownsampling(shift);
}

bool VistrelHelpers::userDesiresDownsampling(bool shiftHeld) {
    const bool downsize = VistrelSharedUserDefaults::standardUserDefaults().boolForKey(
        QLatin1String(keySharedPref_DownsizeRetina));
    return shiftHeld ? !downsize : downsize;
}

QString VistrelHelpers::defaultSavePathForImageName(const QString& name) {
    const QString desktop = URLVistrelDirectories::URLToDesktop();
    const QString folder = desktop + QStringLiteral("/Vistrel");
    if (!QFileInfo(folder).isDir())
        QDir(desktop).mkdir(QStringLiteral("Vistrel"));
    const double seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return folder + QLatin1Char('/') +
           Platform::format(QStringLiteral("%@_%f.tiff"), name, seconds);
}

bool VistrelHelpers::saveImageForDebugging(const QImage& image, const QString& name) {
    QImageWriter writer(defaultSavePathForImageName(name), "tiff");
    return writer.write(image);
}

QString VistrelHelpers::getDurationStringFromSeconds(double seconds, int hourDigits) {
    const qint64 s = static_cast<qint64>(seconds);
    const qint64 hours = s / 3600;
    const qint64 minutes = s / 60 - hours * 60;
    const qint64 secs = s % 60;
    const QString mm = NumberFormatting::twoDigitStringFromNumber(minutes);
    const QString ss = NumberFormatting::twoDigitStringFromNumber(secs);
    if (s < 3600 && hourDigits == 0)
        return Platform::format(commonText("%@:%@"), mm, ss);
    const QString hh = NumberFormatting::stringFromNumber(hours, hourDigits).value_or(QString());
    return Platform::format(commonText("%@:%@:%@"), hh, mm, ss);
}

std::optional<double> VistrelHelpers::videoDurationInSeconds(const QString& path) {
    if (!QFileInfo(path).isFile())
        return 0.0;
    return MovieFrameReader::durationInSeconds(path);
}

QString VistrelHelpers::stringDurationForVideoURL(const QString& path) {
    if (GIFAdditions::isAnimatedGIF(path))
        return getDurationStringFromSeconds(
            static_cast<double>(GIFAdditions::gifDurationInSeconds(path)));
    return getDurationStringFromSeconds(videoDurationInSeconds(path).value_or(0.0));
}

QImage VistrelHelpers::bitmapContextWithSize(const QSizeF& size, QImage::Format format) {
    const qint64 width = static_cast<qint64>(size.width());
    const qint64 height = static_cast<qint64>(size.height());
    if (!Platform::Limits::imageSizeAllowed(width, height))
        return {};
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
    case QImage::Format_Alpha8:
        format = QImage::Format_ARGB32_Premultiplied;
        break;
    case QImage::Format_Indexed8:
        format = QImage::Format_RGB32;
        break;
    case QImage::Format_Invalid:
        format = QImage::Format_ARGB32_Premultiplied;
        break;
    default:
        break;
    }
    const auto make = [&](QImage::Format f) -> QImage {
        const int depth = QImage::toPixelFormat(f).bitsPerPixel();
        const qint64 rowBytes =
            ((std::max<qint64>(width * 4, (width * depth + 7) / 8) + 15) / 16) * 16;
        if (rowBytes > std::numeric_limits<int>::max() / 2)
            return {};
        const std::size_t bytes =
            static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height);
        void* memory = std::calloc(bytes, 1);
        if (!memory)
            return {};
        QImage image(
            static_cast<uchar*>(memory), static_cast<int>(width), static_cast<int>(height),
            rowBytes, f, [](void* data) { std::free(data); }, memory);
        if (image.isNull())
            std::free(memory);
        return image;
    };
    QImage image = make(format);
    if (image.isNull() && format != QImage::Format_ARGB32_Premultiplied)
        image = make(QImage::Format_ARGB32_Premultiplied);
    return image;
}
