/*
 * Ties the height of the styles pane to the user defaults and to whether the tool in use has a
 * gallery. The constructor registers the default height before it hands the key to the base class,
 * so a read of that key finds a value from the start. After that hasGallery decides between a
 * height of 0 and the kept one, both for a drag and for a change of tool.
 */
#include "QuorbitEditor/Themes/PropertyAndStylesSplitView.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

} // namespace

PropertyAndStylesSplitView::PropertyAndStylesSplitView(QWidget* parent) : VistrelSplitView(parent) {
    registerDefaults();
    setTopTitle(localized("Quick Styles"));
    setBottomTitle(localized("Tool Properties"));
    setUserDefaultsKey(QString::fromLatin1(kExpandedSizeKey));
}

void PropertyAndStylesSplitView::registerDefaults() {
    Platform::UserDefaults::standardUserDefaults().registerDefaults(
        {{QString::fromLatin1(kExpandedSizeKey), kDefaultExpandedSize}});
}

double PropertyAndStylesSplitView::constrainSplitPosition(double proposed) {
    if (!hasGallery()) {
        setLastPosition(0);
        return 0;
    }
    return VistrelSplitView::constrainSplitPosition(proposed);
}

void PropertyAndStylesSplitView::helpButtonPressed() {
    if (m_helpTarget && helpButton()) {
        const QString target = m_helpTarget();
        if (!target.isEmpty())
            helpButton()->setRedirectTarget(target);
    }
    if (helpButton())
        helpButton()->buttonPressed();
}

void PropertyAndStylesSplitView::updateSplitViewPosition(bool gallery) {
    setHasGallery(gallery);
    const double stored = double(Platform::UserDefaults::standardUserDefaults().floatForKey(
        QString::fromLatin1(kExpandedSizeKey)));
    setLastPosition(gallery ? stored : 0.0);
    // Without two panes or a height there is nothing to share out yet, and just the last position
    // is set. If positionForHeight gives 275 for a height of 600 and the handle is 1 wide, the
    // panes get 275 and 324. The split's signals are blocked meanwhile, so its listeners do not
    // hear of these sizes.
    if (count() >= 2 && height() > 0) {
        const int position = std::max(0, positionForHeight(height()));
        const QSignalBlocker quiet(this);
        setSizes({position, std::max(0, height() - position - handleWidth())});
    }
    refreshUI();
}
