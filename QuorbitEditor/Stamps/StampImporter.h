#pragma once

#include "QuorbitEditor/Stamps/StampFolders.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Adds the user's own stamps: image files are copied into "Custom.localized" (a name already
// taken there gets a free one), stamp packs (".vistrelstamps", zip archives from outside) are
// unpacked in process with every entry checked first, so a pack with an unsafe, oversized or
// damaged entry is refused whole and nothing of it lands. A pack is unpacked into a folder of
// its own first and then moved in, so it never replaces a stamp of the user's: a taken name
// gets a free one, a folder of a taken name is merged into. Failures are collected
// for one alert naming the files. Only an import that added something switches to the Stamp
// tool, tells the gallery and shows the search-term hint.
class StampImporter {
public:
    static constexpr const char* kPackExtension = "vistrelstamps";
    static constexpr const char* kDontShowHintKey = "kDontShowStampSearchTermWarning";
    static constexpr const char* kPreviousFolderKey = "kPreviousSaveFolder";

    struct Result {
        int imported = 0;
        QStringList failures; // "file name: reason"
    };

    explicit StampImporter(StampFolders folders = StampFolders::standard());

    Result importStampListOfFileURLs(const QStringList& paths) const;
    static bool isPack(const QString& path);

    // What the program does once something was imported: the tool switch, then the
    // gallery's notification, then (on the next turn) the hint.
    struct Ending {
        std::function<void()> switchToStampTool;
        // Shows the hint; answers whether the user asked not to see it again.
        std::function<bool()> showHint;
    };
    // The whole import as a person meets it: nothing happens for nothing imported, failures
    // go to one alert (`alert`, given the text), and the ending follows a success.
    static void
    finishImport(const Result& result, const Ending& ending,
                 const std::function<void(const QString& message, const QString& details)>& alert);

    // The panel and alerts of the program.
    static void importStampsAskUser(QWidget* parent, const Ending& ending);
    static void importStampsFromFile(const QString& path, QWidget* parent, const Ending& ending);
    static bool showSearchTermsHint(QWidget* parent);

private:
    StampFolders m_folders;
};
