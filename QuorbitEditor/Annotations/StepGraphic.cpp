#include "QuorbitEditor/Annotations/StepGraphic.h"

#include "Common/VistrelCommon/Text/FontAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "QuorbitEditor/Annotations/AnnotationTheme.h"
#include "QuorbitEditor/Annotations/PDFColorEditing.h"
#include "QuorbitEditor/Annotations/StepUtil.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include <QFile>
#include <QFontMetricsF>

#include <cmath>

namespace {
const QString kStepStyleKey = QStringLiteral("stepStyle");
const QString kNumberingStyleKey = QStringLiteral("numberingStyle");
const QString kCurrentTextKey = QStringLiteral("currentText");
const QString kStepSizeKey = QStringLiteral("stepSize");
const QString kGalleryTextKey = QStringLiteral("globalStyleAndGalleryText");
const QString kLegacyFontKey = QStringLiteral("defaultFont");
const QString kLegacyColorKey = QStringLiteral("defaultColor");
constexpr double kMeasureSize = 10000;
constexpr double kTextShare = 0.75;

QString localized(const char* text) {
    return Platform::tr(QString(), QString::fromLatin1(text));
}

Platform::ParagraphStyle centred() {
    Platform::ParagraphStyle style;
    style.alignment = Platform::ParagraphStyle::Center;
    return style;
}

// The attributes of index 0 over the whole text.
Platform::AttributedString withAttributes(const QString& text, const QVariantMap& attributes) {
    return Platform::AttributedString(text, attributes);
}

// `extra` added over the attributes of every run.
Platform::AttributedString addingAttributes(const Platform::AttributedString& text,
                                            const QVariantMap& extra) {
    Platform::AttributedString out;
    qsizetype start = 0;
    for (const auto& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            attributes.insert(it.key(), it.value());
        out.append(text.string().mid(start, run.length), attributes);
        start += run.length;
    }
    return out;
}

std::optional<Platform::FontDescriptor> fontOf(const QVariantMap& attributes) {
    const QVariant v = attributes.value(TextGraphicBase::kFontAttribute);
    if (v.metaType() != QMetaType::fromType<Platform::FontDescriptor>())
        return std::nullopt;
    return v.value<Platform::FontDescriptor>();
}

std::optional<Platform::AttributedString> attributedFrom(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<Platform::AttributedString>())
        return v.value<Platform::AttributedString>();
    return std::nullopt;
}

} // namespace

StepGraphic::StepGraphic() {
    setUpStep();
}

StepGraphic::StepGraphic(const QPointF& point) : ImageGraphic(point) {
    setUpStep();
}

StepGraphic::StepGraphic(const std::optional<AnnotationImage>& image, const QPointF& center,
                         const QSizeF& size, float rotation)
    : ImageGraphic(image, center, size, rotation) {
    setUpStep();
}

void StepGraphic::setUpStep() {
    const QVariantMap attributes = defaultAttributesWithTextColor(Platform::Color::white(0));
    m_galleryText = withAttributes(localized("A"), attributes);
    m_currentText = m_galleryText;
    setToolType(ToolStep);
    ShapeGraphic::setFillColor(Platform::Color::white(1));
    setShadow(defaultStepShadow());
}

std::shared_ptr<StepGraphic> StepGraphic::graphicWithImage(const AnnotationImage& image,
                                                           const QPointF& center) {
    return std::make_shared<StepGraphic>(image, center, image.size(), 0.0f);
}

std::shared_ptr<StepGraphic> StepGraphic::graphicForStyle(quint64 style) {
    const auto image = templateForStyle(style);
    auto g =
        std::make_shared<StepGraphic>(image, QPointF(), image ? image->size() : QSizeF(), 0.0f);
    g->setStepStyle(style);
    g->setToolType(ToolStep);
    return g;
}

std::shared_ptr<StepGraphic> StepGraphic::graphicForStyle(quint64 style,
                                                          const Platform::Color& color) {
    auto g = graphicForStyle(style);
    g->setFillColor(color);
    if (g->image())
        g->updatePointsWithNewStepSize(g->image()->size());
    return g;
}

QString StepGraphic::fileNameForStyle(quint64 style) {
    switch (style) {
    case CirclePointer:
        return QStringLiteral("StepTool_CirclePointer");
    case PointySquare:
        return QStringLiteral("StepTool_PointySquare");
    case Square:
        return QStringLiteral("StepTool_Square");
    default:
        return QStringLiteral("StepTool_Circle");
    }
}

std::optional<AnnotationImage> StepGraphic::templateForStyle(quint64 style) {
    QFile file(
        Platform::Bundle::main().resourcePath(fileNameForStyle(style) + QStringLiteral(".pdf")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return AnnotationImage::fromPdfData(file.readAll());
}

Platform::Shadow StepGraphic::defaultStepShadow() {
    return Platform::Shadow(QPointF(0, -3), 2, AnnotationTheme::defaultShadowColor());
}

QVariantMap StepGraphic::defaultAttributesWithTextColor(const Platform::Color& color) {
    return {{TextGraphicBase::kFontAttribute,
             QVariant::fromValue(Platform::FontDescriptor(QStringLiteral("Helvetica"), 20))},
            {TextGraphicBase::kForegroundColorAttribute, QVariant::fromValue(color)},
            {TextGraphicBase::kParagraphStyleAttribute, QVariant::fromValue(centred())}};
}

quint64 StepGraphic::styleForText(const QString& text) {
    if (text.isEmpty())
        return StepUtil::UpperCase;
    const QChar c = text.at(0);
    if (c.isDigit())
        return StepUtil::Numbers;
    if (c.isLower())
        return StepUtil::LowerCase;
    return StepUtil::UpperCase;
}

QString StepGraphic::stepForNumberStyle(quint64 style) {
    switch (style) {
    case StepUtil::Numbers:
        return localized("1");
    case StepUtil::LowerCase:
        return localized("a");
    default:
        return localized("A");
    }
}

double StepGraphic::fontSizeForAreaSize(const QSizeF& area, const QString& text,
                                        const QString& fontName) {
    if (area.width() == 0 && area.height() == 0)
        return 0;
    QFont font = FontAdditions::fontWithName(fontName, kMeasureSize);
    font.setWeight(QFont::Weight(std::min(int(QFont::Black), int(font.weight()) + 100)));
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const double height = metrics.height();
    const double rx = width / (kTextShare * area.width());
    const double ry = height / (kTextShare * area.height());
    const double r = std::max(rx, ry);
    if (!(r > 0) || !std::isfinite(r))
        return 0;
    return std::floor(kMeasureSize / r);
}

QString StepGraphic::description() const {
    return ImageGraphic::description() +
           Platform::format(QStringLiteral(" currentText:(%@)"), m_currentText.string()) +
           Platform::format(QStringLiteral(" globalStylesText(%@):"), m_galleryText.string());
}

QString StepGraphic::tooltipForObject() const {
    const QVariantMap attributes = globalFontAttributes();
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@")),
        TextGraphicBase::fontLineForAttributes(attributes),
        TextGraphicBase::textColorLineForAttributes(attributes), ImageGraphic::tooltipForObject());
}

bool StepGraphic::isPropertyEqualForKey(const QVariant& a, const QVariant& b,
                                        const QString& key) const {
    if (key != QStringLiteral("globalFontAttributes"))
        return ImageGraphic::isPropertyEqualForKey(a, b, key);
    auto attributes = [](const QVariant& v) -> std::optional<QVariantMap> {
        if (!v.isValid() || v.isNull())
            return std::nullopt;
        return v.toMap();
    };
    return TextGraphicBase::compareOldFontAttributes(attributes(a), attributes(b));
}

QString StepGraphic::className() const {
    return QStringLiteral("StepGraphic");
}

bool StepGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("StepGraphic") || ImageGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& StepGraphic::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ImageGraphic::propertyTable())
            .add(kStepStyleKey, &StepGraphic::stepStyle, &StepGraphic::setStepStyle)
            .add(kNumberingStyleKey, &StepGraphic::numberingStyle, &StepGraphic::setNumberingStyle);
    return table;
}

void StepGraphic::setStepStyle(quint64 style) {
    m_stepStyle = style;
    const auto shape = templateForStyle(style);
    setImage(shape ? PDFColorEditing::pdfImageWithColor(*shape, fillColor()) : std::nullopt);
}

void StepGraphic::setStepStyleNum(const std::optional<qint64>& style) {
    const qint64 value = style.value_or(Square);
    setStepStyle(value >= 0 && value <= 3 ? quint64(value) : Circle);
    resetStepSize();
}

void StepGraphic::setNumberingStyle(quint64 style) {
    m_numberingStyle = style;
    if (!StepUtil::currentDocument() || style == styleForText(m_currentText.string()))
        return;
    setCurrentTextString(stepForNumberStyle(style));
    StepUtil::currentDocument()->setStepToolNextInc(StepUtil::currentStringForNumberStyle(style));
}

void StepGraphic::setNumberingStyleBasedOnText(
    const std::optional<Platform::AttributedString>& text) {
    if (text)
        setNumberingStyle(styleForText(text->string()));
}

void StepGraphic::setCurrentTextString(const QString& text) {
    const QVariantMap attributes = m_currentText.string().isEmpty() ? m_galleryText.attributesAt(0)
                                                                    : m_currentText.attributesAt(0);
    m_currentText = withAttributes(text, attributes);
}

void StepGraphic::setGlobalStylesAndGalleryText(const Platform::AttributedString& text) {
    m_galleryText = text;
    m_globalFontAttributes = text.attributesAt(0);
}

void StepGraphic::updateGlobalStyleStringForNumberStyle() {
    m_galleryText =
        withAttributes(stepForNumberStyle(m_numberingStyle), m_galleryText.attributesAt(0));
}

QVariantMap StepGraphic::globalFontAttributes() const {
    return m_galleryText.attributesAt(0);
}

void StepGraphic::changeStepTextWithAttributes(const QVariantMap& attributes) {
    m_galleryText = addingAttributes(m_galleryText, attributes);
    m_globalFontAttributes = m_galleryText.attributesAt(0);
    if (!m_currentText.string().isEmpty())
        m_currentText = addingAttributes(m_currentText, attributes);
}

void StepGraphic::setToolFontAttributes(const QVariantMap& attributes) {
    constexpr qsizetype kLongText = 100;
    if (m_currentText.string().size() <= kLongText) {
        m_globalFontAttributes = attributes;
    } else {
        m_currentText = addingAttributes(m_currentText, TextGraphicBase::getChangesOnlyDictionary(
                                                            m_globalFontAttributes, attributes));
        m_globalFontAttributes = m_currentText.attributesAt(0);
    }
    m_galleryText = addingAttributes(m_galleryText, m_globalFontAttributes);
}

std::optional<Platform::FontDescriptor> StepGraphic::defaultFont() const {
    return fontOf(m_galleryText.attributesAt(0));
}

void StepGraphic::setHorizontalTextAlignment(quint64) {
    changeStepTextWithAttributes(
        {{TextGraphicBase::kParagraphStyleAttribute, QVariant::fromValue(centred())}});
}

void StepGraphic::setFillColor(std::optional<Platform::Color> color) {
    if (image() && color)
        setImage(PDFColorEditing::pdfImageWithColor(*image(), color));
    ShapeGraphic::setFillColor(std::move(color));
}

void StepGraphic::setStrokeColor(std::optional<Platform::Color> color) {
    if (color)
        setCurrentFontColor(*color);
    ShapeGraphic::setStrokeColor(std::move(color));
}

void StepGraphic::setCurrentFontColor(const Platform::Color& color) {
    ShapeGraphic::setStrokeColor(color);
    const QVariantMap colour{
        {TextGraphicBase::kForegroundColorAttribute, QVariant::fromValue(color)}};
    m_currentText = addingAttributes(m_currentText, colour);
    m_galleryText = addingAttributes(m_galleryText, colour);
}

QRectF StepGraphic::bodyBox() const {
    const QList<QPointF> p = points();
    if (p.size() < 2)
        return QRectF();
    const float x1 = float(p[0].x()), y1 = float(p[0].y());
    const float x2 = float(p[1].x()), y2 = float(p[1].y());
    const float w = std::max(1.0f, std::abs(x2 - x1)), h = std::max(1.0f, std::abs(y2 - y1));
    return QRectF(std::min(x1, x2), std::min(y1, y2), w, h);
}

QRectF StepGraphic::textBounds() const {
    QRectF r = bodyBox();
    if (m_stepStyle == CirclePointer)
        r.setWidth(r.width() * kTextShare);
    return r;
}

std::unique_ptr<QTextDocument> StepGraphic::textStorage() const {
    return TextGraphicBase::makeDocument(m_currentText, textBounds().width());
}

double StepGraphic::heightOfText() const {
    const auto storage = TextGraphicBase::makeDocument(
        m_currentText.string().isEmpty() ? m_galleryText : m_currentText, textBounds().width());
    return TextGraphicBase::heightOfText(*storage);
}

QRectF StepGraphic::placeTextWithinRect(const QRectF& rect, double height) {
    const double h = std::min(height, rect.height());
    return QRectF(rect.x(), rect.y() + rect.height() / 2 - h / 2, rect.width(), h);
}

Platform::AttributedString StepGraphic::resizedText(const Platform::AttributedString& text) const {
    if (text.string().isEmpty())
        return text;
    QVariantMap attributes = text.attributesAt(0);
    const auto font = fontOf(attributes);
    const QString name = font ? font->name() : QStringLiteral("Helvetica");
    const double size = fontSizeForAreaSize(textBounds().size(), text.string(), name);
    attributes.insert(TextGraphicBase::kFontAttribute,
                      QVariant::fromValue(Platform::FontDescriptor(name, size)));
    return withAttributes(text.string(), attributes);
}

void StepGraphic::setPoints(const QList<QPointF>& points) {
    ImageGraphic::setPoints(points);
    resizeText();
}

QSizeF StepGraphic::calculateStepSize() const {
    const QList<QPointF> p = points();
    if (p.size() < 2)
        return QSizeF(0, 0);
    return QSizeF(float(p[1].x()) - float(p[0].x()), float(p[1].y()) - float(p[0].y()));
}

void StepGraphic::updatePointsWithNewStepSize(const QSizeF& size) {
    const QPointF c = centerPoint();
    const QPointF half(size.width() / 2, size.height() / 2);
    ResizableKnobControl::setPoints({c - half, c + half});
}

void StepGraphic::resetStepSize() {
    updatePointsWithNewStepSize(image() ? image()->size() : QSizeF(0, 0));
}

QSet<QString> StepGraphic::setOfToolModifyableKeys() const {
    QSet<QString> keys = ImageGraphic::setOfToolModifyableKeys();
    keys << kStepStyleKey << kNumberingStyleKey;
    return keys;
}

QSet<QString> StepGraphic::setOfIgnoredToolModifyableKeys() const {
    return {QStringLiteral("toolFontAttributes"), QStringLiteral("defaultFont"),
            QStringLiteral("image")};
}

QSet<QString> StepGraphic::setOfFloatyPropertyKeys() const {
    return {QStringLiteral("fillColor"), kStepStyleKey, QStringLiteral("strokeColor")};
}

bool StepGraphic::supportsAction(const QString& action) const {
    if (action == QStringLiteral("flipVertically:"))
        return false;
    return ImageGraphic::supportsAction(action);
}

std::shared_ptr<StepGraphic> StepGraphic::draggableGalleryObject() const {
    auto g = copyAs<StepGraphic>();
    g->setCurrentTextString(StepUtil::currentStringForNumberStyle(m_numberingStyle));
    g->resetStepSize();
    g->resizeText();
    return g;
}

void StepGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ImageGraphic::encodeWithCoder(coder);
    coder.encodeInt(qint64(m_stepStyle), kStepStyleKey);
    coder.encodeInt(qint64(m_numberingStyle), kNumberingStyleKey);
    coder.encodeObject(QVariant::fromValue(m_currentText), kCurrentTextKey);
    coder.encodeSize(calculateStepSize(), kStepSizeKey);
    coder.encodeObject(QVariant::fromValue(m_galleryText), kGalleryTextKey);
}

bool StepGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ImageGraphic::initWithCoder(coder))
        return false;
    const qint64 style = coder.decodeInt64(kStepStyleKey);
    const qint64 numbering = coder.decodeInt64(kNumberingStyleKey);
    const auto current = attributedFrom(coder.decodeObject(kCurrentTextKey));
    // A missing size reads as the zero size (not Qt's invalid one).
    const QSizeF stepSize =
        coder.containsValueForKey(kStepSizeKey) ? coder.decodeSize(kStepSizeKey) : QSizeF(0, 0);
    const bool hasGallery = coder.containsValueForKey(kGalleryTextKey);
    const auto gallery = attributedFrom(coder.decodeObject(kGalleryTextKey));
    QVariant legacyFont, legacyColor;
    if (!hasGallery) {
        legacyFont = coder.decodeObject(kLegacyFontKey);
        legacyColor = coder.decodeObject(kLegacyColorKey);
    }
    if (coder.hasFailed())
        return false;
    m_stepStyle = quint64(std::max<qint64>(0, style));
    m_numberingStyle = quint64(std::max<qint64>(0, numbering));
    m_currentText = current.value_or(Platform::AttributedString());
    updatePointsWithNewStepSize(stepSize);
    if (gallery) {
        Platform::AttributedString text = *gallery;
        ShapeGraphic::removeShadowPropertyIfNull(text);
        m_galleryText = text;
    } else {
        QVariantMap attributes{
            {TextGraphicBase::kFontAttribute,
             legacyFont.metaType() == QMetaType::fromType<Platform::FontDescriptor>()
                 ? legacyFont
                 : QVariant::fromValue(Platform::FontDescriptor(QStringLiteral("Helvetica"), 14))},
            {TextGraphicBase::kForegroundColorAttribute,
             legacyColor.metaType() == QMetaType::fromType<Platform::Color>()
                 ? legacyColor
                 : QVariant::fromValue(Platform::Color::white(1))}};
        m_galleryText = withAttributes(localized("A"), attributes);
        m_currentText = addingAttributes(m_currentText, attributes);
    }
    m_globalFontAttributes = m_galleryText.attributesAt(0);
    return true;
}

void StepGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<StepGraphic>(
        QStringLiteral("StepGraphic"),
        {QStringLiteral("StepGraphic"), QStringLiteral("ImageGraphic"),
         QStringLiteral("ShapeGraphic"), QStringLiteral("ResizableKnobControl"),
         QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> StepGraphic::makeInstance() const {
    return std::make_shared<StepGraphic>();
}

void StepGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ImageGraphic::copyValuesInto(copy);
    auto& step = static_cast<StepGraphic&>(copy);
    step.m_currentText = m_currentText;
    step.m_galleryText = m_galleryText;
    step.m_globalFontAttributes = m_globalFontAttributes;
    step.setStepStyle(m_stepStyle);
    step.m_numberingStyle = m_numberingStyle;
    step.updatePointsWithNewStepSize(calculateStepSize());
    step.updateGlobalStyleStringForNumberStyle();
}
