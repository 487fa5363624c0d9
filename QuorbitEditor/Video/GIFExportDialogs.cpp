/*
 * Lets the user choose GIF export settings, in a sheet that starts the export or in the accessory
 * of a save panel. GIFExportController holds the preset popup and the fade box, and can embed a
 * GIFExportOptionsController for the custom size, frame rate and looping. That view keeps its
 * values in m_options and writes them to the user defaults when applied. Create stores the
 * options, then closes the sheet, whose finished handler collects the properties and calls the
 * exporter. VideoSaveDialog reuses the same view without its buttons, adds a format popup and
 * opens the custom options in a separate sheet.
 */
#include "QuorbitEditor/Video/GIFExportDialogs.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Video/AssetAdditions.h"
#include "QuorbitEditor/Video/GIFExporter.h"
#include "QuorbitEditor/Video/VideoDocument.h"

#include <QFileInfo>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

// The custom settings.

GIFExportOptionsController::GIFExportOptionsController(const QSizeF& initialSize, QWidget* parent)
    : AspectResizeViewController(parent) {
    setObjectName(QStringLiteral("GIFExportOptions"));
    // Pixels and percent only: the custom settings read every other unit as percent.
    m_unitTypePopUp->removeItem(Centimetres);
    m_unitTypePopUp->removeItem(Inches);
    m_applyButton->hide();
    m_cancelButton->hide();
    // The inherited button is dropped because the host supplies the real one through
    // setApplyButton: Create in the export view, Apply in the separate sheet.
    m_applyButton = nullptr;
    setLastValueKeys(QString::fromLatin1(GIFExportDefaults::kLastWidth),
                     QString::fromLatin1(GIFExportDefaults::kLastHeight));
    setInitialSize(initialSize);
    setWidthEditedLast(m_options.widthEditedLast);
    // A stored unit other than pixels is taken as percent. For a 640x360 video with 50 stored for
    // both sides, the fields then start from 320x180; in pixels they start from the full 640x360.
    m_unitType = m_options.unitType == Pixels ? Pixels : Percent;
    m_lockAspect = m_options.lockAspect;
    // The pixel size the fields start from: the stored percentages of the video, or the video.
    if (m_unitType == Percent)
        setSize(QSizeF(initialSize.width() * m_options.resizeWidth / 100,
                       initialSize.height() * m_options.resizeHeight / 100));
    else
        setSize(initialSize);

    auto* grid = static_cast<QGridLayout*>(layout());
    m_frameRates = new QComboBox(this);
    m_frameRates->setObjectName(QStringLiteral("FrameRate"));
    // The rate is stored as item data beside its text, and frameRateChanged reads the data, so the
    // visible text can change without affecting the stored value.
    for (int rate : GIFExportOptions::frameRates())
        m_frameRates->addItem(QString::number(rate), rate);
    m_dithering = new QCheckBox(tr("Dithering"), this);
    m_dithering->setObjectName(QStringLiteral("Dithering"));
    m_dynamicColours = new QCheckBox(tr("Dynamic color map"), this);
    m_dynamicColours->setObjectName(QStringLiteral("DynamicColorMap"));
    m_looping = new QCheckBox(tr("Loop"), this);
    m_looping->setObjectName(QStringLiteral("Looping"));
    m_forever = new QRadioButton(tr("Forever"), this);
    m_forever->setObjectName(QStringLiteral("LoopForever"));
    m_counted = new QRadioButton(tr("Times:"), this);
    m_counted->setObjectName(QStringLiteral("LoopCount"));
    m_loopField = new QLineEdit(this);
    m_loopField->setObjectName(QStringLiteral("LoopField"));
    // An empty field is still possible while typing; loopCount() then reads it as 0.
    m_loopField->setValidator(new QIntValidator(0, 65535, m_loopField));
    grid->addWidget(new QLabel(tr("Frame rate:"), this), 5, 0);
    grid->addWidget(m_frameRates, 5, 1, 1, 2);
    grid->addWidget(m_looping, 6, 0);
    auto* loops = new QHBoxLayout;
    loops->addWidget(m_forever);
    loops->addWidget(m_counted);
    loops->addWidget(m_loopField);
    grid->addLayout(loops, 6, 1, 1, 2);
    grid->addWidget(m_dithering, 7, 0, 1, 3);
    grid->addWidget(m_dynamicColours, 8, 0, 1, 3);

    m_dithering->setChecked(m_options.enableDithering);
    m_dynamicColours->setChecked(m_options.useDynamicColorMap);
    m_looping->setChecked(m_options.enableLooping);
    // The stored count also picks the radio button: 0 selects Forever, 3 selects Times.
    setLoopCount(m_options.loopCount);
    (m_options.loopCount < 1 ? m_forever : m_counted)->setChecked(true);
    if (const auto index = m_options.selectedFrameRateIndex())
        m_frameRates->setCurrentIndex(*index);
    else
        m_frameRates->setCurrentIndex(-1); // an unlisted stored rate is still used
    // The handlers are connected only after the stored values are in the widgets, so filling them
    // in does not run updateButtonStates on a half-filled form. The activated signal comes from
    // user choices only, which leaves an unlisted stored rate untouched until the user picks
    // another.
    connect(m_frameRates, &QComboBox::activated, this, [this] { frameRateChanged(); });
    connect(m_dithering, &QCheckBox::toggled, this,
            [this](bool on) { m_options.enableDithering = on; });
    connect(m_dynamicColours, &QCheckBox::toggled, this,
            [this](bool on) { m_options.useDynamicColorMap = on; });
    connect(m_looping, &QCheckBox::toggled, this, [this](bool on) {
        m_options.enableLooping = on;
        updateButtonStates();
    });
    // The two radio buttons exclude each other, so updateButtonStates can read m_forever alone to
    // know which one is chosen.
    connect(m_forever, &QRadioButton::toggled, this, [this] { updateButtonStates(); });
    connect(m_counted, &QRadioButton::toggled, this, [this] { updateButtonStates(); });
    // textEdited reports typing but not setText, so setLoopCount and updateButtonStates can
    // rewrite the field without coming back here.
    connect(m_loopField, &QLineEdit::textEdited, this,
            [this] { m_options.loopCount = loopCount(); });
    awakeFromNib();
    updateButtonStates();
}

// Takes the host's confirming button and runs the size check at once, so the button does not wait
// for the next edit. Passing null detaches it; the export view does this when a preset replaces
// Custom.
void GIFExportOptionsController::setApplyButton(QPushButton* button) {
    m_applyButton = button;
    if (button)
        validateImageSizeAndSetLabel();
}

int GIFExportOptionsController::loopCount() const {
    return m_loopField->text().toInt();
}

void GIFExportOptionsController::setLoopCount(int count) {
    m_loopField->setText(QString::number(count));
    m_options.loopCount = count;
}

void GIFExportOptionsController::frameRateChanged() {
    const QVariant rate = m_frameRates->currentData();
    // With no entry selected the data is invalid, and the rate already in m_options is kept.
    if (rate.isValid())
        m_options.gifFrameRate = rate.toFloat();
}

// Copies the loop widgets into m_options, lets it decide which controls are enabled, then applies
// the answer. The copy must come first, since the decision is made from those values.
void GIFExportOptionsController::updateButtonStates() {
    m_options.loopForever = m_forever->isChecked();
    m_options.loopCount = loopCount();
    const GIFExportOptions::LoopControls controls = m_options.updateButtonStates();
    m_forever->setEnabled(controls.radioButtonsEnabled);
    m_counted->setEnabled(controls.radioButtonsEnabled);
    m_loopField->setEnabled(controls.countFieldEnabled);
    // The count may have changed in m_options, so the field is brought back in line. Numbers are
    // compared, not text: a typed "03" equals 3 and stays as typed, and the cursor is not
    // disturbed without need.
    if (m_loopField->text().toInt() != m_options.loopCount)
        m_loopField->setText(QString::number(m_options.loopCount));
}

// Brings m_options up to date with the widgets. The loop values come through updateButtonStates;
// the size fields have no handler of their own here, so this must run before the options are
// stored.
void GIFExportOptionsController::syncOptions() {
    updateButtonStates();
    m_options.widthEditedLast = widthEditedLast();
    m_options.unitType = unitType();
    m_options.lockAspect = lockAspect();
    // The fields' own values, as typed: 50.9 is stored as 50.9 and read back as 50.
    bool ok = false;
    // The conversion expects a point as decimal sign. Text it cannot read, such as "50,9" or an
    // empty field, falls back to the value from resizeWidth(); the height is treated the same way.
    const double width = m_widthField->text().toDouble(&ok);
    m_options.resizeWidth = ok ? width : resizeWidth();
    const double height = m_heightField->text().toDouble(&ok);
    m_options.resizeHeight = ok ? height : resizeHeight();
}

void GIFExportOptionsController::applyPropertiesToDefaults() {
    syncOptions();
    m_options.applyPropertiesToDefaults();
}

// Refreshes just the unit and the aspect lock in m_options, without reading the size fields, so it
// can also run when the user cancels.
void GIFExportOptionsController::updateUserDefaultsWithAspectSettings() {
    m_options.unitType = unitType();
    m_options.lockAspect = lockAspect();
    m_options.updateUserDefaultsWithAspectSettings();
}

// The unit and the aspect lock are stored however the sheet is closed. When the view is embedded
// in the export view there is no sheet from showFromButton to close, and storing them is all that
// happens. The result code is 0 after both Apply and Cancel, so it does not tell them apart.
void GIFExportOptionsController::closeSheet() {
    updateUserDefaultsWithAspectSettings();
    if (m_windowSheet)
        m_windowSheet->done(0);
}

void GIFExportOptionsController::showFromButton(QWidget* button) {
    auto* sheet = new QDialog(button ? button->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(tr("GIF Options"));
    // The sheet wears the interface theme, as the window it lies on does.
    sheet->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new GIFExportOptionsSheet(*this, sheet));
    // Set before the sheet is shown, since closeSheet needs it to close the window. show() returns
    // at once, so the caller must not expect the choices to be made when showFromButton returns.
    m_windowSheet = sheet;
    sheet->show();
}

// The custom settings on their own.

GIFExportOptionsSheet::GIFExportOptionsSheet(GIFExportOptionsController& options, QWidget* parent)
    : QWidget(parent), m_options(options) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&options);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    m_apply = new QPushButton(tr("Apply"), this);
    m_apply->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(m_apply);
    layout->addLayout(buttons);
    // Needs m_apply to exist already, as handing it over runs the size check immediately.
    options.setApplyButton(m_apply);
    connect(m_apply, &QPushButton::clicked, this, [this] { applyPressed(); });
    connect(cancel, &QPushButton::clicked, this, [this] { cancelPressed(); });
}

// The full set of options must be stored before the sheet closes, because closeSheet by itself
// saves only the unit and the aspect lock.
void GIFExportOptionsSheet::applyPressed() {
    m_options.applyPropertiesToDefaults();
    m_options.closeSheet();
}

// Edits to the size, frame rate and looping are not written to the defaults, but closeSheet still
// keeps the chosen unit and aspect lock.
void GIFExportOptionsSheet::cancelPressed() {
    m_options.closeSheet();
}

// The export view.

GIFExportController::GIFExportController(const QSizeF& size, bool embedOptions, QWidget* parent)
    : QWidget(parent) {
    GIFExportDefaults::registerDefaults();
    setObjectName(QStringLiteral("GIFExportController"));
    auto* layout = new QVBoxLayout(this);
    m_layout = layout;
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Optimize for:"), this));
    m_optimization = new QComboBox(this);
    m_optimization->setObjectName(QStringLiteral("Optimization"));
    m_optimization->addItems({tr("Screen Video"), tr("High Motion Video"), tr("Custom")});
    top->addWidget(m_optimization, 1);
    layout->addLayout(top);
    m_info = new QLabel(this);
    m_info->setObjectName(QStringLiteral("Info"));
    layout->addWidget(m_info);
    m_optionsBox = new QWidget(this);
    m_optionsBox->setObjectName(QStringLiteral("CustomBox"));
    auto* box = new QVBoxLayout(m_optionsBox);
    box->setContentsMargins(0, 0, 0, 0);
    // Without embedding, the box stays empty and m_exportOptions is unset, which is why the
    // methods below test it before use.
    if (embedOptions) {
        m_exportOptions = new GIFExportOptionsController(size, m_optionsBox);
        box->addWidget(m_exportOptions);
    }
    layout->addWidget(m_optionsBox);
    m_fade = new QCheckBox(tr("Fade to black"), this);
    m_fade->setObjectName(QStringLiteral("FadeToBlack"));
    m_fade->setChecked(m_settings.fadeToBlack());
    layout->addWidget(m_fade);
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(tr("?"), this);
    help->setObjectName(QStringLiteral("Help"));
    buttons->addWidget(help);
    buttons->addStretch();
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_create = new QPushButton(tr("Create"), this);
    m_create->setObjectName(QStringLiteral("Create"));
    m_create->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_create);
    layout->addLayout(buttons);
    m_sheetButtons = {help, m_cancel, m_create};
    // The popup index doubles as the optimization type, so the order of the entries added above
    // must follow the values in GIFExportSettings. A stored type beyond Custom leaves the popup on
    // its first entry.
    if (m_settings.optimizationType() <= GIFExportSettings::Custom)
        m_optimization->setCurrentIndex(int(m_settings.optimizationType()));
    connect(m_optimization, &QComboBox::activated, this,
            [this](int index) { setOptimizationType(unsigned(index)); });
    connect(m_create, &QPushButton::clicked, this, [this] { finishPressed(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelPressed(); });
    connect(help, &QPushButton::clicked, this, [this] { helpPressed(); });
    adjustViewForCurrentOptimizationType();
}

// The buttons are hidden, not deleted, because adjustViewForCurrentOptimizationType goes on using
// m_create.
void GIFExportController::hideSheetButtons() {
    for (QWidget* button : m_sheetButtons)
        button->hide();
}

void GIFExportController::setOptimizationType(unsigned type) {
    m_settings.setOptimizationType(type);
    adjustViewForCurrentOptimizationType();
}

void GIFExportController::adjustViewForCurrentOptimizationType() {
    // Enabled first, so that leaving Custom clears any state its size check left behind. In the
    // Custom case setApplyButton runs that check afterwards, and this reset cannot overwrite its
    // outcome.
    m_create->setEnabled(true);
    const unsigned type = m_settings.optimizationType();
    if (type == GIFExportSettings::Custom) {
        m_optionsBox->show();
        if (m_exportOptions)
            m_exportOptions->setApplyButton(m_create);
        m_info->clear();
        m_info->hide();
    } else if (type <= GIFExportSettings::HighMotion) {
        m_optionsBox->hide();
        // Detached so that the hidden custom fields no longer have a hold on Create while a preset
        // is selected.
        if (m_exportOptions)
            m_exportOptions->setApplyButton(nullptr);
        m_info->setText(GIFExportSettings::infoText(type));
        m_info->show();
    }
    // Showing or hiding the custom box changes the height needed, so the enclosing window is
    // fitted again. A view that is its own window is left as it is.
    if (QWidget* sheet = window(); sheet && sheet != this)
        sheet->adjustSize();
}

// Returns nothing for a type beyond Custom, and the export is then not started. The fade setting
// is read from the checkbox at the time of the call.
std::optional<GIFExportProperties> GIFExportController::gifExportProperties() {
    if (m_settings.optimizationType() > GIFExportSettings::Custom)
        return std::nullopt;
    return m_settings.gifExportProperties(m_fade->isChecked());
}

void GIFExportController::finishPressed() {
    if (!m_exportSheet)
        return;
    // Stored before done(), because done() emits finished straight away and the handler there asks
    // for the export properties. The custom fields are saved even when a preset is selected.
    if (m_exportOptions)
        m_exportOptions->applyPropertiesToDefaults();
    m_exportSheet->done(QDialog::Accepted);
}

// The options view can still be used after done(), since a sheet that deletes itself on close is
// only deleted later, from the event loop. closeSheet then keeps the unit and the aspect lock
// despite the cancel.
void GIFExportController::cancelPressed() {
    if (m_exportSheet)
        m_exportSheet->done(QDialog::Rejected);
    if (m_exportOptions)
        m_exportOptions->closeSheet();
}

void GIFExportController::helpPressed() {
    HelpLauncher::shared().launchHelpWithRedirect(QString::fromLatin1(kHelpRedirect_CreateGIF));
}

namespace GIFExportPanel {

void exportGIFUsingPanelWithMovie(const std::shared_ptr<GIFExporter>& exporter,
                                  const std::shared_ptr<const Platform::Media::Composition>& movie,
                                  const QString& fileURL, QWidget* window) {
    if (!exporter || !movie)
        return;
    auto* sheet = new QDialog(window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QObject::tr(kSheetTitle));
    sheet->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    auto* layout = new QVBoxLayout(sheet);
    auto* view = new GIFExportController(AssetAdditions::effectiveSize(*movie), true, sheet);
    layout->addWidget(view);
    // Without this link finishPressed returns early and Create would have no effect.
    view->setExportSheet(sheet);
    // The handler shares ownership of the exporter and the movie, so both outlive this function,
    // which returns while the sheet is still open. The view is a child of the sheet, so it still
    // exists when finished is emitted.
    QObject::connect(sheet, &QDialog::finished, sheet, [exporter, movie, fileURL, view](int code) {
        if (code != QDialog::Accepted)
            return;
        const std::optional<GIFExportProperties> properties = view->gifExportProperties();
        if (!properties)
            return;
        exporter->createGIFFromComposition(movie, GIFExporter::createGoodFilenameForURL(fileURL),
                                           *properties, Platform::Document::SaveOperationSaveAs,
                                           fileURL);
    });
    sheet->show();
}

} // namespace GIFExportPanel

// The save panel's accessory.

VideoSaveDialog::VideoSaveDialog(SavePanel& panel, const VideoDocument& document)
    : GIFExportController(document.composition()
                              ? AssetAdditions::effectiveSize(*document.composition())
                              : QSizeF(),
                          false),
      m_panel(panel) {
    setObjectName(QStringLiteral("VideoSaveDialog"));
    hideSheetButtons();
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("Format:"), this));
    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("Format"));
    // GIF is offered in any case and MPEG-4 only if the document can write it, so the popup has
    // one or two entries.
    const QStringList types = document.writableTypesForSave();
    if (types.contains(QLatin1String(DocumentFileTypes::kMPEG4Type)))
        m_format->addItem(tr("MPEG-4"), QString::fromLatin1(DocumentFileTypes::kMPEG4Type));
    m_format->addItem(tr("GIF"), QString::fromLatin1(DocumentFileTypes::kGIFType));
    // A GIF document is saved as a GIF only.
    m_format->setEnabled(m_format->count() > 1);
    row->addWidget(m_format, 1);
    // Index 0 puts the format row above the optimization row that the base constructor added.
    mainLayout()->insertLayout(0, row);
    m_customOptions = new QPushButton(tr("Custom Options..."), this);
    m_customOptions->setObjectName(QStringLiteral("CustomOptions"));
    mainLayout()->addWidget(m_customOptions);
    connect(m_format, &QComboBox::activated, this, [this] { formatChanged(); });
    // The base class connected its own handler to this signal first, and Qt calls handlers in
    // connection order, so the new type is already stored when the button is updated.
    connect(optimizationPopUp(), &QComboBox::activated, this, [this] { updateCustomButton(); });
    connect(m_customOptions, &QPushButton::clicked, this, [this] {
        m_options = std::make_unique<GIFExportOptionsController>(exportOptionsView()->size());
        m_options->showFromButton(m_customOptions);
    });
    // Sets the starting visibility and file extension. It has to come last, because it uses the
    // popup and the button created above.
    formatChanged();
}

bool VideoSaveDialog::isGIF() const {
    return m_format->currentData().toString() == QLatin1String(DocumentFileTypes::kGIFType);
}

// The button is visible for GIF with any preset but can be clicked only for Custom, the one type
// that uses those options.
void VideoSaveDialog::updateCustomButton() {
    m_customOptions->setVisible(isGIF());
    m_customOptions->setEnabled(optimizationType() == GIFExportSettings::Custom);
}

// Shows or hides the GIF controls to suit the format, then brings the panel's allowed type and
// file name in line with it.
void VideoSaveDialog::formatChanged() {
    const bool gif = isGIF();
    for (QWidget* part :
         {static_cast<QWidget*>(optimizationPopUp()), static_cast<QWidget*>(fadeToBlackCheckbox())})
        part->setVisible(gif);
    infoLabel()->setVisible(gif && optimizationType() != GIFExportSettings::Custom);
    // The caption of the optimization popup is not kept in a field, so it is looked up by its text
    // among the direct children. The wording here must match the one in the base constructor.
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (label != infoLabel() && label->text() == tr("Optimize for:"))
            label->setVisible(gif);
    updateCustomButton();
    exportOptionsView()->hide();
    const QString extension = gif ? QStringLiteral("gif") : QStringLiteral("mp4");
    m_panel.setAllowedFileTypes({extension});
    const QString name = m_panel.nameFieldStringValue();
    // An empty name stays empty. Otherwise the part after the last dot is replaced: for GIF,
    // "my.clip.mp4" has 11 characters and a suffix of 3, so the first 11 - 3 - 1 = 7 are kept,
    // giving "my.clip.gif". A name without a suffix, such as "clip", becomes "clip.gif".
    if (!name.isEmpty()) {
        const QFileInfo typed(name);
        const QString base =
            typed.suffix().isEmpty() ? name : name.left(name.size() - typed.suffix().size() - 1);
        m_panel.setNameFieldStringValue(base + QLatin1Char('.') + extension);
    }
}
