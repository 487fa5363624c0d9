// The uploader service's installer, run as root through pkexec. It takes no path from its
// caller: the payload comes from the read-only install tree this program was built for, is
// checked against its SHA256SUMS here, in the privileged step, and only then installed. The
// old settings' server and team are kept; certificate errors stay ignored only when the
// person said so ("--keep-ignoring-certificate-errors").

#include "Platform/Core/PropertyList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kPayload = QStringLiteral(VISTREL_UPLOADER_PAYLOAD_DIR);
// Empty for the machine itself; a folder of its own in the test build.
const QString kRoot = QStringLiteral(VISTREL_UPLOADER_TARGET_ROOT);

struct Item {
    const char* name;
    const char* folder;
    QFile::Permissions mode;
};

const QFile::Permissions kProgram = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther;
const QFile::Permissions kData =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;

const Item kItems[] = {
    {"KorvaneDrovelUploader", "/usr/local/libexec/korvane/recorder", kProgram},
    {"Uploader.plist", "/etc/korvane/recorder", kData},
    {"com.korvane.drovel.uploader.service", "/etc/systemd/system", kData},
    {"com.korvane.drovel.uploader.conf", "/etc/dbus-1/system.d", kData},
};

int failWith(int code, const QString& message) {
    std::fprintf(stderr, "vistrel-uploader-install: %s\n", qPrintable(message));
    return code;
}

QByteArray readAll(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

// Whoever could write the payload would choose what runs as root: it counts only when it
// belongs to the user this runs as (root, under pkexec) and nobody else may write it.
bool guarded(const struct stat& info) {
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool guardedFolder(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           guarded(info);
}

// The file as opened, so the checked file is the one read.
QByteArray readGuarded(const QString& path, bool* ok, bool* unguarded) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return {};
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0 || !S_ISREG(info.st_mode) || !guarded(info)) {
        *ok = false;
        *unguarded = true;
        return {};
    }
    return file.readAll();
}

bool writeAtomically(const QString& path, const QByteArray& data, QFile::Permissions mode) {
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    file.setPermissions(mode);
    return file.commit();
}

bool run(const char* const* argv) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    for (const QString& argument : arguments)
        if (argument != QLatin1String("--keep-ignoring-certificate-errors"))
            return failWith(64, QStringLiteral("unknown argument"));
    const bool keepIgnoring =
        arguments.contains(QLatin1String("--keep-ignoring-certificate-errors"));

    // Every file is read and checked before anything is written.
    bool ok = false;
    bool unguarded = false;
    if (QFileInfo::exists(kPayload) && !guardedFolder(kPayload))
        return failWith(6, QStringLiteral("the payload folder may be written by others"));
    const QByteArray sums = readGuarded(kPayload + QStringLiteral("/SHA256SUMS"), &ok, &unguarded);
    if (unguarded)
        return failWith(6, QStringLiteral("SHA256SUMS may be written by others"));
    if (!ok)
        return failWith(2, QStringLiteral("no payload"));
    QHash<QString, QByteArray> expected;
    for (const QByteArray& line : sums.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2)
            expected.insert(QString::fromUtf8(fields.at(1)).remove(QLatin1Char('*')),
                            fields.at(0).toLower());
    }
    QHash<QString, QByteArray> contents;
    for (const Item& item : kItems) {
        const QString name = QString::fromLatin1(item.name);
        const QByteArray data = readGuarded(kPayload + QLatin1Char('/') + name, &ok, &unguarded);
        if (unguarded)
            return failWith(6, name + QStringLiteral(" may be written by others"));
        if (!ok || !expected.contains(name) ||
            QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex() !=
                expected.value(name))
            return failWith(3, QStringLiteral("checksum mismatch: ") + name);
        contents.insert(name, data);
    }

    // The new settings keep the server and team of the old ones.
    const QString settingsPath = kRoot + QStringLiteral("/etc/korvane/recorder/Uploader.plist");
    const std::optional<QVariant> carried =
        Platform::PropertyList::parse(contents.value(QStringLiteral("Uploader.plist")));
    if (!carried || carried->typeId() != QMetaType::QVariantMap)
        return failWith(3, QStringLiteral("unreadable settings in the payload"));
    QVariantMap settings = carried->toMap();
    const QByteArray oldData = readAll(settingsPath, &ok);
    const std::optional<QVariant> old = ok ? Platform::PropertyList::parse(oldData) : std::nullopt;
    if (old && old->typeId() == QMetaType::QVariantMap) {
        const QVariantMap previous = old->toMap();
        for (const char* key : {"defaultServer", "teamId"})
            if (previous.contains(QLatin1String(key)))
                settings.insert(QLatin1String(key), previous.value(QLatin1String(key)));
        if (keepIgnoring && previous.value(QStringLiteral("IgnoreSslCertificateErrors")).toBool())
            settings.insert(QStringLiteral("IgnoreSslCertificateErrors"), true);
        else
            settings.remove(QStringLiteral("IgnoreSslCertificateErrors"));
    }
    contents.insert(QStringLiteral("Uploader.plist"),
                    Platform::PropertyList::serialize(settings, Platform::PropertyListFormat::Xml));

    for (const Item& item : kItems) {
        const QString name = QString::fromLatin1(item.name);
        if (!writeAtomically(kRoot + QLatin1String(item.folder) + QLatin1Char('/') + name,
                             contents.value(name), item.mode))
            return failWith(4, QStringLiteral("cannot install ") + name);
    }

    if (!kRoot.isEmpty())
        return 0; // a test root has no service manager to start anything
    const char* reload[] = {"/usr/bin/systemctl", "daemon-reload", nullptr};
    const char* start[] = {"/usr/bin/systemctl", "enable", "--now",
                           "com.korvane.drovel.uploader.service", nullptr};
    const char* bus[] = {"/usr/bin/systemctl", "reload", "dbus.service", nullptr};
    if (!run(reload) || !run(bus) || !run(start))
        return failWith(5, QStringLiteral("the service did not start"));
    return 0;
}
