/*
 * Builds the settings form and carries its values to and from one CombineImagesSettings object,
 * which reads and writes the user defaults. The constructor fills the controls from those settings
 * and hands the same object to the font menu controller. The radio buttons and the theme menu act
 * at once through orientationButtonClicked and themeSelected, while the title, the colour wells
 * and the numbering box wait for updateSettings. Cancelling therefore keeps a new orientation,
 * theme or font but drops edited colours.
 */
#include "QuorbitEditor/Combine/CombineImagesSettingsViewController.h"

#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKFontMenuController.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kColorWellDrawingStyle = 6;
}

CombineImagesSettingsViewController::CombineImagesSettingsViewController(QWidget* parent)
    : QWidget(parent) {
    const auto& theme = KRKThemeManager::sharedInstance();
    const QString text = QStringLiteral("color:%1;").arg(theme.textColor().name());
    auto* layout = new QFormLayout(this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("combineTitleField"));
    m_title->setPlaceholderText(tr("Title"));
    layout->addRow(tr("Title:"), m_title);

    m_portrait = new QRadioButton(tr("Portrait"), this);
    m_landscape = new QRadioButton(tr("Landscape"), this);
    m_portrait->setObjectName(QStringLiteral("combinePortraitButton"));
    m_landscape->setObjectName(QStringLiteral("combineLandscapeButton"));
    auto* orientation = new QButtonGroup(this);
    orientation->addButton(m_portrait);
    orientation->addButton(m_landscape);
    auto* radios = new QVBoxLayout;
    radios->addWidget(m_portrait);
    radios->addWidget(m_landscape);
    layout->addRow(tr("Orientation:"), radios);
    for (QRadioButton* button : {m_portrait, m_landscape}) {
        button->setStyleSheet(text);
        // A change of choice toggles both buttons, one off and one on; acting only on the one
        // switched on stores the orientation once.
        connect(button, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                orientationButtonClicked();
        });
    }

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(
        QStringLiteral("color:%1;background:%1;").arg(theme.controlColor().name()));
    layout->addRow(separator);

    m_themePicker = new StackablePopUpButton(this);
    m_themePicker->setObjectName(QStringLiteral("combineThemePicker"));
    // Without a theme manager the menu stays empty; otherwise its items have to exist before the
    // current theme can be selected among them.
    if (ToolThemeManager* themes = ToolThemeManager::current()) {
        m_themePicker->addItemsWithTitles(
            themes->allThemes(), this,
            [this](StackablePopUpMenuItem* item) { themeSelected(item); });
        m_themePicker->selectItemWithGuid(themes->currentThemeName());
    }
    layout->addRow(tr("Theme:"), m_themePicker);

    m_fontFamily = new QComboBox(this);
    m_fontFamily->setObjectName(QStringLiteral("combineFontPopUp"));
    layout->addRow(tr("Font:"), m_fontFamily);
    m_fontMenuController =
        std::make_unique<KRKFontMenuController>(m_fontFamily, nullptr, &m_settings);

    const auto makeWell = [this](const Platform::Color& color, bool transparent) {
        auto* well = new ThemedColorWell(this);
        well->setDrawingStyle(kColorWellDrawingStyle);
        well->setAllowsTransparentOption(transparent);
        well->setColor(color.toQColor());
        return well;
    };
    // The resolved getters give the wells a colour even when none is stored or readable. The
    // canvas well alone offers transparency, which matches the clear fallback of the canvas.
    m_fontColorWell = makeWell(m_settings.resolvedFontColor(), false);
    m_canvasColorWell = makeWell(m_settings.resolvedCanvasColor(), true);
    m_numberImagesColorWell = makeWell(m_settings.resolvedNumberImagesColor(), false);
    layout->addRow(tr("Text color:"), m_fontColorWell);
    layout->addRow(tr("Canvas color:"), m_canvasColorWell);
    m_numberImages = new QCheckBox(tr("Number images"), this);
    m_numberImages->setObjectName(QStringLiteral("combineNumberImagesCheckbox"));
    m_numberImages->setStyleSheet(text);
    m_numberImages->setChecked(m_settings.shouldNumberImages());
    layout->addRow(m_numberImages);
    layout->addRow(tr("Number color:"), m_numberImagesColorWell);

    (m_settings.orientation() == CombineOrientation::landscape ? m_landscape : m_portrait)
        ->setChecked(true);
}

CombineImagesSettingsViewController::~CombineImagesSettingsViewController() {
    // The menu controller was given a pointer to m_settings, so the pointer is taken back before
    // the members are torn down.
    if (m_fontMenuController)
        m_fontMenuController->setToolProperties(nullptr);
}

void CombineImagesSettingsViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_title->setFocus();
}

void CombineImagesSettingsViewController::orientationButtonClicked() {
    m_settings.setOrientation(m_landscape->isChecked() ? CombineOrientation::landscape
                                                       : CombineOrientation::portrait);
}

// Switches the tool theme first, then copies what the new one brings: its first colour into the
// text well, its second into the number well, its font into the settings. The colours reach the
// user defaults only through updateSettings; the canvas colour is left as it was.
void CombineImagesSettingsViewController::themeSelected(StackablePopUpMenuItem* item) {
    ToolThemeManager* themes = ToolThemeManager::current();
    if (!themes || !item)
        return;
    themes->switchToTheme(item->text());
    DataCollector::sharedDataCollector().incrementKey(
        QStringLiteral("Switched between tool themes"), QStringLiteral("Editor"));
    const auto theme = themes->currentTheme();
    if (!theme)
        return;
    if (theme->colors().size() >= 2) {
        m_fontColorWell->setColor(theme->colors()[0].toQColor());
        m_numberImagesColorWell->setColor(theme->colors()[1].toQColor());
    }
    // A font that is not installed is passed over, since font() would answer its name with the
    // system font. The menu is refreshed after the name is stored because the change did not come
    // from the menu itself.
    if (const auto font = theme->font(); font && Platform::FontDescriptor::isInstalled(*font)) {
        m_settings.setFontName(*font);
        m_fontMenuController->updateFontMenu();
    }
}

// The font is not written here because it is stored as soon as it is chosen. Captions are left to
// the caller, which fills them in on the returned reference.
CombineImagesSettings& CombineImagesSettingsViewController::updateSettings() {
    // The title is set even when the field is empty, and an empty title differs from none:
    // attributedTitle() then gives empty text instead of nothing.
    m_settings.title = m_title->text();
    m_settings.setOrientation(m_landscape->isChecked() ? CombineOrientation::landscape
                                                       : CombineOrientation::portrait);
    m_settings.setFontColor(Platform::Color::fromQColor(m_fontColorWell->color()));
    m_settings.setCanvasColor(Platform::Color::fromQColor(m_canvasColorWell->color()));
    m_settings.setNumberImagesColor(Platform::Color::fromQColor(m_numberImagesColorWell->color()));
    m_settings.setShouldNumberImages(m_numberImages->isChecked());
    return m_settings;
}
