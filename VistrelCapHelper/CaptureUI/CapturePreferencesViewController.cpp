/*
 * Lays out a dark panel whose delay pop-up writes straight to the shared defaults and whose three
 * buttons hand over to the callbacks in Services. The stored delay is read once, at construction;
 * after that the value flows only from the pop-up to the defaults. Preferences and help call their
 * service first and then ask the delegate to close the pop-over. Callbacks and delegate are
 * optional, and a missing one just skips its step.
 */
#include "VistrelCapHelper/CaptureUI/CapturePreferencesViewController.h"

#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QList<int> CapturePreferencesViewController::delayTags() {
    // Each number is at once the item's data, the value stored and the count in its title, with 0
    // shown as "None".
    return {0, 1, 2, 3, 5, 10, 15, 30, 60};
}

CapturePreferencesViewController::CapturePreferencesViewController(Services services,
                                                                   QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("CapturePreferencesView"));
    // Always the dark look, whatever the theme.
    setAutoFillBackground(true);
    // With auto fill on, the palette's Window colour is what paints the panel, so the background
    // is set here and not by a style sheet.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(34, 34, 34));
    dark.setColor(QPalette::WindowText,
                  KRKThemeManager::colorInTheme(QStringLiteral("textColor"), true));
    setPalette(dark);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);

    auto* delayRow = new QHBoxLayout();
    auto* delayLabel = new QLabel(tr("Capture delay:"), this);
    delayLabel->setStyleSheet(QStringLiteral("color: white;"));
    delayRow->addWidget(delayLabel);
    m_delay = new KRKPopUpButton(this);
    m_delay->setObjectName(QStringLiteral("delayPopUp"));
    // A stored value that is not among the tags, such as 7, selects no item below and stays stored
    // until the user picks a delay.
    const qint64 stored = VistrelSharedUserDefaults::standardUserDefaults().integerForKey(
        QLatin1String(keySharedPref_DelayCaptureTime));
    for (int seconds : delayTags()) {
        m_delay->addItem(seconds == 0 ? tr("None") : tr("%n second(s)", nullptr, seconds), seconds);
        // The item just added is the last one, so its index is the count less one: a stored 5 is
        // the fifth item, index 4.
        if (seconds == stored)
            m_delay->setCurrentIndex(m_delay->count() - 1);
    }
    m_delay->setStyleSheet(
        QStringLiteral("QComboBox { background: %1; color: %2; }")
            .arg(KRKThemeManager::colorInTheme(QStringLiteral("controlBackgroundColor"), true)
                     .name(),
                 KRKThemeManager::colorInTheme(QStringLiteral("textColor"), true).name()));
    // The activated signal comes from the user's choice only, so the setCurrentIndex call above
    // does not write the value back.
    connect(m_delay, &QComboBox::activated, this,
            [this](int index) { menuSelectionChanged(index); });
    delayRow->addWidget(m_delay);
    layout->addLayout(delayRow);

    // The buttons stand in the order of these calls, because each call appends to the layout.
    const auto addButton = [&](const QString& title, const char* name) {
        auto* button = new QPushButton(title, this);
        button->setObjectName(QString::fromLatin1(name));
        layout->addWidget(button);
        return button;
    };
    m_preferences = addButton(tr("Capture Preferences…"), "capturePreferencesButton");
    connect(m_preferences, &QPushButton::clicked, this,
            [this] { showVistrelsCapturePreferences(); });
    m_help = addButton(tr("Help"), "helpButton");
    connect(m_help, &QPushButton::clicked, this, [this] { showHelp(); });
    m_quit = addButton(tr("Quit Vistrel Helper"), "quitButton");
    connect(m_quit, &QPushButton::clicked, this, [this] { quit(); });
}

void CapturePreferencesViewController::showVistrelsCapturePreferences() {
    if (m_services.showCapturePreferences)
        m_services.showCapturePreferences();
    // Closing comes last, so nothing in this object is used after the delegate has been asked to
    // dismiss it.
    if (m_delegate)
        m_delegate->shouldDismissPrefencesView();
}

void CapturePreferencesViewController::quit() {
    // The pop-over stays as it is: the helper is going.
    if (m_services.quit)
        m_services.quit();
}

void CapturePreferencesViewController::showHelp() {
    if (m_services.launchHelp)
        m_services.launchHelp(QStringLiteral("HELP_CAPTUREWINDOW"));
    if (m_delegate)
        m_delegate->shouldDismissPrefencesView();
}

void CapturePreferencesViewController::menuSelectionChanged(int index) {
    // The index becomes seconds through the item's data: index 5 gives 10. An index without an
    // item has no data and reads as 0, which means no delay.
    const int seconds = m_delay->itemData(index).toInt();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setInteger(seconds, QLatin1String(keySharedPref_DelayCaptureTime));
    shared.synchronize();
    Platform::log(QStringLiteral("The capture delay is %@ s"), QString::number(seconds));
}
