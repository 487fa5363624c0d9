#include "Platform/Graphics/FontDescriptor.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

struct InstalledCase {
    const char* name;
    bool installed;
    const char* laidOutIn; // the family the text is drawn in, when installed
    bool bold;
};

} // namespace

// Documents name fonts by PostScript name, often of fonts this system has only through a
// metric-compatible stand-in; only a name nothing answers to counts as missing.
TEST(FontDescriptor, IsInstalledFollowsTheFamiliesAliasesAndPostScriptNamesTheTextIsLaidOutIn) {
    const InstalledCase cases[] = {
        {"Arial-BoldMT", true, "Liberation Sans", true},        // metric alias
        {"Arial", true, "Liberation Sans", false},              // alias, family alone
        {"Liberation Sans", true, "Liberation Sans", false},    // a family as it is installed
        {"liberation serif", true, "Liberation Serif", false},  // in another case
        {"LiberationSans-Bold", true, "Liberation Sans", true}, // PostScript name
        {"DejaVuSans-Bold", true, "DejaVu Sans", true}, // PostScript name of the default face
        {"Vistrel No Such Family-Bold", false, nullptr, false},
        {"VistrelNoSuchFamily", false, nullptr, false},
        {"", false, nullptr, false},
    };
    for (const InstalledCase& each : cases) {
        const QString name = QString::fromLatin1(each.name);
        SCOPED_TRACE(each.name);
        EXPECT_EQ(Platform::FontDescriptor::isInstalled(name), each.installed);
        if (!each.laidOutIn)
            continue;
        const QFontInfo laidOut(Platform::FontDescriptor(name, 12).toQFont());
        EXPECT_EQ(laidOut.family(), QString::fromLatin1(each.laidOutIn));
        EXPECT_EQ(laidOut.bold(), each.bold);
    }
}
