/*
 * Supplies the preset colours of the well and gathers the colour changes of one picker session
 * into a single undo group. The first setColor() while the picker is showing opens the group,
 * later ones pass through it, and the picker's close notification or the destructor ends it in
 * colorPickerClosed(). Theme colours and the undo manager come from two providers shared by all
 * wells, and either may be unset.
 */
#include "QuorbitEditor/Controls/ThemedColorWell.h"

#include "Libraries/KorvaneKit/KRKColorPicker.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Model/UndoManager.h"

namespace {

ThemedColorWell::ThemeColorsProvider& themeColors() {
    static ThemedColorWell::ThemeColorsProvider provider;
    return provider;
}

ThemedColorWell::UndoManagerProvider& undoManagers() {
    static ThemedColorWell::UndoManagerProvider provider;
    return provider;
}

QColor rgb255(int r, int g, int b) {
    return QColor::fromRgbF(r / 255.0, g / 255.0, b / 255.0, 1.0);
}

} // namespace

void ThemedColorWell::setThemeColorsProvider(ThemeColorsProvider provider) {
    themeColors() = std::move(provider);
}

void ThemedColorWell::setUndoManagerProvider(UndoManagerProvider provider) {
    undoManagers() = std::move(provider);
}

ThemedColorWell::ThemedColorWell(QWidget* parent) : KRKColorWell(parent) {
    m_closeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification), nullptr,
        [this](const Platform::Notification&) { colorPickerClosed(); });
}

ThemedColorWell::~ThemedColorWell() {
    // A well that goes while grouping leaves no group open behind it.
    if (m_beganUndoGroup)
        colorPickerClosed();
}

// Special-case colours, once set, shut out the theme's, even when their list is empty. The list is
// filled in one order and returned in another: the even indices, then the odd ones, so white comes
// first and black seventh. Entries beyond the twelfth are dropped; ten theme colours after the
// four fixed ones make fourteen, and the last two are not shown.
QVector<KRKColorWell::PresetEntry> ThemedColorWell::overrideColors() const {
    QVector<PresetEntry> list{QColor(Qt::white), QColor(Qt::black), rgb255(148, 178, 192),
                              rgb255(57, 74, 85)};
    if (m_specialCaseColors) {
        for (const QColor& c : *m_specialCaseColors)
            list << c;
    } else if (themeColors()) {
        if (const std::optional<QList<QColor>> theme = themeColors()()) {
            // A theme without colours contributes one light grey, whereas no current theme adds
            // nothing.
            if (theme->isEmpty())
                list << rgb255(211, 211, 211);
            for (const QColor& c : *theme)
                list << c;
        }
    }
    if (allowsTransparentOption()) {
        // Transparent takes the twelfth place when the list already fills it, so that it is not
        // among the entries cut off.
        if (list.size() > 11)
            list[11] = QColor(Qt::transparent);
        else
            list << QColor(Qt::transparent);
    }
    while (list.size() < 12)
        list << std::nullopt;
    QVector<PresetEntry> ordered;
    for (int i : {0, 2, 4, 6, 8, 10, 1, 3, 5, 7, 9, 11})
        ordered << list[i];
    return ordered;
}

void ThemedColorWell::setColor(const QColor& color) {
    KRKColorPicker* picker = KRKColorPicker::sharedColorPicker();
    if (picker && picker->isColorPickerShowing() && !m_beganUndoGroup) {
        if (undoManagers()) {
            if (std::shared_ptr<Platform::UndoManager> manager = undoManagers()()) {
                // The group spans the picker's whole session, many input events.
                m_groupManagerGroupedByEvent = manager->groupsByEvent();
                manager->setGroupsByEvent(false);
                manager->beginUndoGrouping();
                m_groupManager = manager;
            }
        }
        // Set even when no undo manager was found, so that closing the picker still applies the
        // last colour.
        m_beganUndoGroup = true;
    }
    m_lastColor = color;
    setColorDirectly(color);
}

void ThemedColorWell::colorPickerClosed() {
    if (!m_beganUndoGroup)
        return;
    // The manager is held weakly: if its document has gone, there is no group left to end. The
    // grouping mode is restored only after the group has ended.
    if (std::shared_ptr<Platform::UndoManager> manager = m_groupManager.lock()) {
        manager->endUndoGrouping();
        manager->setGroupsByEvent(m_groupManagerGroupedByEvent);
    }
    m_groupManager.reset();
    m_beganUndoGroup = false;
    if (m_lastColor)
        setColorDirectly(*m_lastColor);
}
