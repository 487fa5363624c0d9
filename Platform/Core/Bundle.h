#pragma once

#include <QString>

namespace Platform {

// Where a program's files are, relative to the running executable. The build tree and an
// installation share one layout:
//   <root>/bin/<program>            the applications
//   <root>/libexec/[LoginItems/]    helper programs the applications start
//   <root>/lib/<app>/PlugIns/       built-in plug-ins
//   <root>/share/<app>/Resources/   images, themes, stamps, sounds, string tables
class Bundle {
public:
    // The bundle of the running program. Its identity (identifier, name, version) is set once
    // at start-up by the program; the folders come from the executable's location.
    static const Bundle& main();
    static void setMainIdentity(const QString& identifier, const QString& name,
                                const QString& version);

    explicit Bundle(const QString& root);

    QString rootPath() const { return m_root; }
    QString identifier() const { return m_identifier; }
    QString name() const { return m_name; }
    QString version() const { return m_version; }

    QString executablePath() const;
    QString resourcesPath() const;
    QString resourcePath(const QString& relative) const;
    QString libexecPath() const;
    QString pluginsPath() const;
    // The suite's icon, a vector picture under share/icons/ as the desktop entry names it;
    // Qt draws it only with its SVG plug-in (package libqt6svg6).
    QString iconPath() const;
    // A helper program from libexec/ (or libexec/LoginItems/), empty when it is not there.
    QString helperExecutable(const QString& name) const;

    static constexpr const char* kAppDirectoryName = "Vistrel2019";
    static constexpr const char* kIconName = "com.Korvane.Vistrel2019";

private:
    // Moves the main bundle to another root (empty: back beside the executable), for a test
    // that lays out a bundle of its own (Platform/Core/tests/BundleTestAccess.h).
    friend struct BundleTestAccess;
    static void setMainRoot(const QString& root);

    QString m_root;
    QString m_identifier;
    QString m_name;
    QString m_version;
};

} // namespace Platform
