#pragma once

#include <QString>

// The editor's identifier was once spelt "com.korvane.Vistrel2019" where its files took their
// names from it; it has one spelling now, the identity table's. At the start of every launch,
// before anything reads the editor's preferences, what is stored under the former spelling is
// moved to the current names: the preferences file, the caches folder and the desktop's
// default-application entries naming the former desktop entry. What the current files already
// hold wins; the former file goes once it has been read. Nothing is done when there is nothing
// of the former spelling, so the move happens once.
class IdentifierSpellingUpgrader {
public:
    IdentifierSpellingUpgrader() = delete;

    static constexpr const char* kFormerIdentifier = "com.korvane.Vistrel2019";

    struct Folders {
        QString config; // the preferences files and mimeapps.list
        QString cache;  // the programs' caches folders
        // The user's, as the running program finds them.
        static Folders standard();
    };

    // False when something of the former spelling had to stay where it is (each logged).
    static bool moveFormerFiles(const QString& identifier, const Folders& folders);
    // The running editor's: its bundle identifier in the user's folders.
    static bool moveFormerFiles();
};
