#pragma once

#include <QString>
#include <QUrl>

// The folders the uploader service, its recorder and its installer share. The machine's are
// fixed system folders (the service runs as root); the user's follow the XDG base folders.
// None (a null string) where a folder cannot be named or made.
struct FilePaths {
    static QString libraryPath();
    static QString userLibraryPath();
    static QString usbBaseDirectory();
    static QString usbRecordingsDirectory();
    static QString baseDirectory();
    static QString importingDirectory();
    static QString capturingDirectory();
    static QString queuedDirectory();
    static QString recordingsDirectory();
    static QString processingDirectory();
    static QString savedDirectory();
    static QString usersDirectory();
    static QString drovelAppSupportDirectory();
    static QString melvaroAppSupportDirectory();
    static QString melvaroAppSupportDirectory2();
    static QString melvaroPluginsDirectory();
    static QString melvaroPluginsDirectory2();
    // No sound driver is installed on this system: always empty.
    static QString krvAudioDriver();
    static QString userLogDirectory();
    static QString systemLogDirectory();
    static QUrl recordingSessionUrl();
    static QString uploaderDirectory();
    static QString controllerDirectory();
    static QString launchDirectory();
    // Made on demand, readable by the user alone: it holds unsent presentations.
    static QString disasterRecoveryDirectory();
    static QString uploaderPlistPath();

    // For tests: the machine's folders under `root` (as the installer's test twin writes
    // them); empty for the machine itself.
    static void setSystemRoot(const QString& root);
};
