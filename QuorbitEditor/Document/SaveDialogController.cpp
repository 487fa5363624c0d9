#include "QuorbitEditor/Document/SaveDialogController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Common/VistrelCommon/Controls/NumberFormatter.h"
#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/ValueTransformer.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/SavePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QString key(const char* name) {
    return QString::fromLatin1(name);
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

bool isType(const QString& type, const char* name) {
    return type == QLatin1String(name);
}

} // namespace

SaveDialogController::SaveDialogController(SavePanel& panel,
                                           const std::shared_ptr<ImageDocument>& document)
    : m_panel(&panel), m_document(document),
      m_downsizeRetina(VistrelHelpers::userDesiresDownsampling()) {
    buildView();
    // The remembered choices go to the document at once, and back to the preferences.
    setSaveQuality(defaults().doubleForKey(key(MediaDocument::kPreviousSaveQualityKey)));
    setSaveCompression(
        unsigned(defaults().integerForKey(key(MediaDocument::kPreviousSaveCompressionKey))));
    m_saveType = defaults().stringForKey(key(MediaDocument::kPreviousSaveFileTypeKey));
    if (document)
        document->setSavePanelSaveType(m_saveType);
    showValues();
    syncPanelWithUTI(m_saveType);
}

void SaveDialogController::registerValueTransformers() {
    Platform::ValueTransformer::registerNamed(
        QStringLiteral("HumanReadableUTI"),
        std::make_shared<Platform::ValueTransformer>([](const QVariant& value) -> QVariant {
            return DocumentFileTypes::humanReadableStringForUTIType(value.toString());
        }));
    Platform::ValueTransformer::registerNamed(
        QStringLiteral("HumanReadableUTIArray"),
        std::make_shared<Platform::ValueTransformer>([](const QVariant& value) -> QVariant {
            QStringList titles;
            for (const QString& type : value.toStringList())
                titles.append(DocumentFileTypes::humanReadableStringForUTIType(type));
            return titles;
        }));
}

SaveDialogController::~SaveDialogController() {
    // A view the panel never took is the controller's own.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void SaveDialogController::buildView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("SaveDialog"));
    m_view = view;
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 6, 0, 0);

    auto* formatRow = new QHBoxLayout;
    auto* formatLabel = new QLabel(localized("Format:"), view);
    m_selection = new QComboBox(view);
    m_selection->setObjectName(QStringLiteral("selectionButton"));
    formatLabel->setBuddy(m_selection);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(m_selection, 1);
    column->addLayout(formatRow);
    QObject::connect(m_selection, &QComboBox::activated, view, [this] { changeSaveType(); });

    m_optionsTab = new QStackedWidget(view);
    m_optionsTab->setObjectName(QStringLiteral("optionsTab"));
    m_optionsTab->addWidget(new QWidget(m_optionsTab));

    auto* compressionPage = new QWidget(m_optionsTab);
    auto* compressionRow = new QHBoxLayout(compressionPage);
    compressionRow->setContentsMargins(0, 0, 0, 0);
    compressionRow->addWidget(new QLabel(localized("Compression:"), compressionPage));
    m_compression = new QComboBox(compressionPage);
    m_compression->setObjectName(QStringLiteral("compressionButton"));
    m_compression->addItem(localized("None"), 1u);
    m_compression->addItem(localized("LZW"), 5u);
    m_compression->addItem(localized("PackBits"), 32773u);
    compressionRow->addWidget(m_compression, 1);
    QObject::connect(m_compression, &QComboBox::activated, view, [this](int index) {
        setSaveCompression(m_compression->itemData(index).toUInt());
    });
    m_optionsTab->addWidget(compressionPage);

    auto* qualityPage = new QWidget(m_optionsTab);
    auto* qualityRow = new QHBoxLayout(qualityPage);
    qualityRow->setContentsMargins(0, 0, 0, 0);
    qualityRow->addWidget(new QLabel(localized("Quality:"), qualityPage));
    m_qualitySlider = new QSlider(Qt::Horizontal, qualityPage);
    m_qualitySlider->setObjectName(QStringLiteral("qualitySlider"));
    m_qualitySlider->setRange(0, 100);
    qualityRow->addWidget(m_qualitySlider, 1);
    m_qualityField = new NumberField(qualityPage);
    m_qualityField->setObjectName(QStringLiteral("qualityField"));
    auto formatter = std::make_shared<NumberFormatter>();
    formatter->minimum = 0;
    formatter->maximum = 100;
    formatter->allowsFloats = false;
    m_qualityField->setFormatter(formatter);
    m_formatterHandler = std::make_unique<ControlFormatterErrorHandler>();
    m_qualityField->setDelegate(m_formatterHandler.get());
    m_qualityField->setFixedWidth(56);
    qualityRow->addWidget(m_qualityField);
    qualityRow->addWidget(new QLabel(QStringLiteral("%"), qualityPage));
    // Both controls show the percent; a choice made in either is remembered.
    QObject::connect(m_qualitySlider, &QSlider::valueChanged, view, [this](int value) {
        if (!m_updating)
            setSaveQuality(value / 100.0);
    });
    QObject::connect(m_qualityField, &NumberField::valueEdited, view,
                     [this](double value) { setSaveQuality(value / 100.0); });
    m_optionsTab->addWidget(qualityPage);
    column->addWidget(m_optionsTab);

    m_retina = new QCheckBox(localized("Save Retina capture at standard resolution"), view);
    m_retina->setObjectName(QStringLiteral("retinaCheckbox"));
    QObject::connect(m_retina, &QCheckBox::toggled, view,
                     [this](bool on) { m_downsizeRetina = on; });
    column->addWidget(m_retina);
}

void SaveDialogController::showValues() {
    if (!m_view)
        return;
    m_updating = true;
    const int percent = int(std::lround(saveQualityPercent()));
    m_qualitySlider->setValue(percent);
    m_qualityField->setDoubleValue(percent);
    const int compression = m_compression->findData(saveCompression());
    m_compression->setCurrentIndex(std::max(0, compression));
    m_retina->setChecked(m_downsizeRetina);
    m_optionsTab->setCurrentIndex(saveTab());
    m_updating = false;
}

void SaveDialogController::viewDidAppear() {
    if (!m_view)
        return;
    // The height as laid out, with every control showing: measured the first time only.
    if (m_defaultHeight == 0)
        m_defaultHeight = m_view->sizeHint().height();
    m_allowedTypes.clear();
    m_selection->clear();
    for (const QString& type : ImageDocument::writableTypes()) {
        const QString title = DocumentFileTypes::humanReadableStringForUTIType(type);
        const QVariantMap item{{QStringLiteral("title"), title}, {QStringLiteral("uti"), type}};
        m_allowedTypes.append(item);
        m_selection->addItem(title, item);
    }
    const auto document = m_document.lock();
    if (!document || document->scale() <= 1)
        m_retina->setHidden(true);
    const auto titleOf = Platform::ValueTransformer::named(QStringLiteral("HumanReadableUTI"));
    const QString title = titleOf ? titleOf->transformedValue(m_saveType).toString()
                                  : DocumentFileTypes::humanReadableStringForUTIType(m_saveType);
    int index = m_selection->findText(title);
    // A remembered type this build does not offer (an older or damaged preference): PNG.
    if (index < 0)
        index = m_selection->findText(
            DocumentFileTypes::humanReadableStringForUTIType(key(DocumentFileTypes::kPNGType)));
    m_selection->setCurrentIndex(std::max(0, index));
    changeSaveType();
}

void SaveDialogController::changeSaveType() {
    const QVariantMap item = m_selection ? m_selection->currentData().toMap() : QVariantMap();
    const QString type = item.value(QStringLiteral("uti")).toString();
    if (type.isEmpty())
        return;
    m_saveType = type;
    if (const auto document = m_document.lock())
        document->setSavePanelSaveType(type);
    defaults().setObject(type, key(MediaDocument::kPreviousSaveFileTypeKey));
    syncPanelWithUTI(type);
    showValues();
    if (m_panel)
        m_panel->setMessage(isType(type, ImageDocument::kPDFType) ? localized(kPDFMessage)
                                                                  : QString());
    adjustPanelSize();
}

QStringList SaveDialogController::createExtensionsForUTI(const QString& type) {
    return Platform::TypeIdentifiers::extensions(type);
}

void SaveDialogController::syncPanelWithUTI(const QString& type) {
    QStringList extensions = createExtensionsForUTI(type);
    if (extensions.isEmpty())
        extensions = createExtensionsForUTI(key(DocumentFileTypes::kPNGType));
    if (isType(type, DocumentFileTypes::kJPEGType))
        extensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")};
    if (!m_panel)
        return;
    m_panel->setAllowedFileTypes(extensions);
    const QString name = m_panel->nameFieldStringValue();
    if (name.isEmpty() || extensions.isEmpty())
        return;
    const QFileInfo typed(name);
    const QString base =
        typed.suffix().isEmpty() ? name : name.left(name.size() - typed.suffix().size() - 1);
    m_panel->setNameFieldStringValue(base + QLatin1Char('.') + extensions.first());
}

void SaveDialogController::adjustPanelSize() {
    if (!m_view)
        return;
    int height = m_defaultHeight;
    if (saveTab() == NoOptionsTab)
        height -= m_optionsTab->sizeHint().height();
    if (m_retina->isHidden())
        height -= m_retina->sizeHint().height();
    m_optionsTab->setHidden(saveTab() == NoOptionsTab);
    m_view->setFixedHeight(std::max(0, height));
}

int SaveDialogController::accessoryViewHeight() const {
    return m_view ? m_view->maximumHeight() : 0;
}

int SaveDialogController::saveTabForType(const QString& type) {
    if (isType(type, DocumentFileTypes::kJPEGType) ||
        isType(type, DocumentFileTypes::kJPEG2000Type))
        return QualityTab;
    if (isType(type, DocumentFileTypes::kTIFFType))
        return CompressionTab;
    return NoOptionsTab;
}

int SaveDialogController::saveTab() const {
    return saveTabForType(m_saveType);
}

void SaveDialogController::setDownsizeRetina(bool downsize) {
    m_downsizeRetina = downsize;
    if (m_view && m_retina->isChecked() != downsize)
        m_retina->setChecked(downsize);
}

double SaveDialogController::saveQuality() const {
    const auto document = m_document.lock();
    return document ? document->saveQuality() : 0;
}

void SaveDialogController::setSaveQuality(double quality) {
    // A stored or typed value outside 0–100 % is taken at the nearest end.
    const double clamped = std::isfinite(quality) ? std::clamp(quality, 0.0, 1.0) : 0.9;
    if (const auto document = m_document.lock())
        document->setSaveQuality(clamped);
    defaults().setDouble(clamped, key(MediaDocument::kPreviousSaveQualityKey));
    showValues();
}

double SaveDialogController::saveQualityPercent() const {
    return saveQuality() * 100.0;
}

void SaveDialogController::setSaveQualityPercent(double percent) {
    const double clamped = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 90.0;
    if (const auto document = m_document.lock())
        document->setSaveQuality(clamped / 100.0);
    showValues();
}

unsigned SaveDialogController::saveCompression() const {
    const auto document = m_document.lock();
    return document ? document->saveCompression() : 1;
}

void SaveDialogController::setSaveCompression(unsigned compression) {
    if (const auto document = m_document.lock())
        document->setSaveCompression(compression);
    defaults().setInteger(qint64(compression), key(MediaDocument::kPreviousSaveCompressionKey));
    showValues();
}
