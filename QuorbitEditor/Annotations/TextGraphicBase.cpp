#include "QuorbitEditor/Annotations/TextGraphicBase.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Text/TextSizeAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/NullValue.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <functional>

using Platform::AttributedString;
using Platform::Color;
using Platform::FontDescriptor;
using Platform::Shadow;

const QString TextGraphicBase::kFontAttribute = QStringLiteral("NSFont");
const QString TextGraphicBase::kForegroundColorAttribute = QStringLiteral("NSColor");
const QString TextGraphicBase::kShadowAttribute = QStringLiteral("NSShadow");
const QString TextGraphicBase::kStrokeColorAttribute = QStringLiteral("NSStrokeColor");
const QString TextGraphicBase::kStrokeWidthAttribute = QStringLiteral("NSStrokeWidth");
const QString TextGraphicBase::kUnderlineAttribute = QStringLiteral("NSUnderline");
const QString TextGraphicBase::kStrikethroughAttribute = QStringLiteral("NSStrikethrough");
const QString TextGraphicBase::kParagraphStyleAttribute = QStringLiteral("NSParagraphStyle");
const QString TextGraphicBase::kOriginalFontAttribute = QStringLiteral("NSOriginalFont");
const QString TextGraphicBase::kShowFontMissingKey = QStringLiteral("kEditorHasShownFontMessage");

namespace {

const QString kVersionKey = QStringLiteral("_shapeGraphicVersion");
const QString kTextStringKey = QStringLiteral("_textString");
const QString kFontNameKey = QStringLiteral("fontName");
const QString kFontSizeKey = QStringLiteral("fontSize");
const QString kFontColorKey = QStringLiteral("fontColor");
const QString kFontShadowKey = QStringLiteral("fontShadow");
const QString kFontStrokeColorKey = QStringLiteral("fontStrokeColor");
const QString kFontStrokeWidthKey = QStringLiteral("fontStrokeWidth");
const QString kFontUnderlineKey = QStringLiteral("fontUnderline");
const QString kFontStrikethroughKey = QStringLiteral("fontStrikethrough");
const QString kVerticalAlignmentKey = QStringLiteral("_verticalAlignment");
const QString kHorizontalAlignmentKey = QStringLiteral("_horizontalAlignment");
const QString kGalleryTextKey = QStringLiteral("_globalStyleAndGalleryText");
const QString kStringTable = QStringLiteral("Localizable");

Color colorWithAlpha(const Color& color, double alpha) {
    const Color c = color.resolved();
    if (c.model() == Color::Model::White)
        return Color::white(c.whiteComponent(), alpha, c.space());
    return Color::rgb(c.red(), c.green(), c.blue(), alpha, c.space());
}

// Rewrites the attributes of every run; equal neighbours merge again.
void editRuns(AttributedString& text, const std::function<void(QVariantMap&)>& edit) {
    AttributedString result;
    qsizetype start = 0;
    for (const AttributedString::Run& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        edit(attributes);
        result.append(text.string().mid(start, run.length), attributes);
        start += run.length;
    }
    text = result;
}

template <typename T> std::optional<T> optionalValue(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<T>())
        return value.value<T>();
    return std::nullopt;
}

QString defaultFontName() {
    if (TextGraphicBase::fontIsInstalled(QStringLiteral("Helvetica")))
        return QStringLiteral("Helvetica");
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

FontDescriptor systemFontDescriptor(double size) {
    return FontDescriptor(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(), size);
}

FontDescriptor fontOrSystemFont(const QString& name, double size) {
    return TextGraphicBase::fontIsInstalled(name) ? FontDescriptor(name, size)
                                                  : systemFontDescriptor(size);
}

} // namespace

Qt::Alignment TextGraphicBase::qtAlignmentOf(quint64 alignment) {
    switch (alignment) {
    case Platform::ParagraphStyle::Right:
        return Qt::AlignRight;
    case Platform::ParagraphStyle::Center:
        return Qt::AlignHCenter;
    case Platform::ParagraphStyle::Justified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeft;
    }
}

TextGraphicBase::TextGraphicBase() : m_fontName(defaultFontName()), m_fontColor(Color::white(0)) {
    m_fontStrokeColor = Color::clear();
}

TextGraphicBase::TextGraphicBase(const QPointF& point) : TextGraphicBase() {
    setPoints({point, point});
}

QString TextGraphicBase::className() const {
    return QStringLiteral("TextGraphicBase");
}

bool TextGraphicBase::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("TextGraphicBase") || ShapeGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& TextGraphicBase::propertyTable() const {
    using TB = TextGraphicBase;
    // A style key takes its own kind or nothing; anything else is logged and leaves the value
    // as it was.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ShapeGraphic::propertyTable())
            .add<QVariant>(
                kFontColorKey,
                [](const Object& o) {
                    const auto c = static_cast<const TB&>(o).fontColor();
                    return c ? QVariant::fromValue(*c) : QVariant();
                },
                [](Object& o, const QVariant& v) {
                    if (v.isValid() && v.metaType() != QMetaType::fromType<Color>())
                        return Platform::log(QStringLiteral("Ignoring the value of kind %@ for "
                                                            "the key %@"),
                                             QString::fromLatin1(v.typeName()), kFontColorKey);
                    static_cast<TB&>(o).setFontColor(optionalValue<Color>(v));
                })
            .add<QVariant>(
                kFontStrokeColorKey,
                [](const Object& o) {
                    const auto c = static_cast<const TB&>(o).fontStrokeColor();
                    return c ? QVariant::fromValue(*c) : QVariant();
                },
                [](Object& o, const QVariant& v) {
                    if (v.isValid() && v.metaType() != QMetaType::fromType<Color>())
                        return Platform::log(QStringLiteral("Ignoring the value of kind %@ for "
                                                            "the key %@"),
                                             QString::fromLatin1(v.typeName()),
                                             kFontStrokeColorKey);
                    static_cast<TB&>(o).setFontStrokeColor(optionalValue<Color>(v));
                })
            .add<QVariant>(
                kFontShadowKey,
                [](const Object& o) {
                    const auto s = static_cast<const TB&>(o).fontShadow();
                    return s ? QVariant::fromValue(*s) : QVariant();
                },
                [](Object& o, const QVariant& v) {
                    if (v.isValid() && v.metaType() != QMetaType::fromType<Shadow>() &&
                        v.metaType() != QMetaType::fromType<Platform::NullValue>())
                        return Platform::log(QStringLiteral("Ignoring the value of kind %@ for "
                                                            "the key %@"),
                                             QString::fromLatin1(v.typeName()), kFontShadowKey);
                    static_cast<TB&>(o).setFontShadow(optionalValue<Shadow>(v));
                })
            .add<QVariant>(
                kFontStrokeWidthKey,
                [](const Object& o) {
                    return QVariant(double(static_cast<const TB&>(o).fontStrokeWidth()));
                },
                [](Object& o, const QVariant& v) {
                    bool ok = false;
                    const double w = v.toDouble(&ok);
                    static_cast<TB&>(o).setFontStrokeWidth(
                        v.isValid() && ok ? std::optional<double>(w) : std::nullopt);
                })
            .add(kFontNameKey, &TB::fontName, &TB::setFontName)
            .add(kFontSizeKey, &TB::fontSize, &TB::setFontSize)
            .add(QStringLiteral("verticalAlignment"), &TB::verticalAlignment,
                 &TB::setVerticalAlignment)
            .add(QStringLiteral("horizontalTextAlignment"), &TB::horizontalTextAlignment,
                 &TB::setHorizontalTextAlignment)
            .add(kFontUnderlineKey, &TB::fontUnderline, &TB::setFontUnderline)
            .add(kFontStrikethroughKey, &TB::fontStrikethrough, &TB::setFontStrikethrough);
    return table;
}

std::optional<Color> TextGraphicBase::withOpacity(const std::optional<Color>& c) const {
    if (!c)
        return std::nullopt;
    return colorWithAlpha(*c, c->resolved().alpha() * double(opacity()));
}

// Style setters.

void TextGraphicBase::setFontName(const QString& name) {
    m_fontName = name;
    applyFontChange(std::nullopt, name);
}

void TextGraphicBase::setFontSize(double size) {
    m_fontSize = size;
    applyFontChange(size, std::nullopt);
    double maxWidth = 0;
    if (const Platform::ObjectRef data = documentData())
        maxWidth = data->valueForKey(QStringLiteral("canvasSize")).toSizeF().width();
    resizeForLargerText(maxWidth);
}

void TextGraphicBase::setFontColor(const std::optional<Color>& color) {
    m_fontColor = color ? std::optional<Color>(colorWithAlpha(*color, 1.0)) : std::nullopt;
    applyPropertyToCurrentText(color ? QVariant::fromValue(*color) : QVariant(),
                               kForegroundColorAttribute);
}

void TextGraphicBase::setFontShadow(const std::optional<Shadow>& shadow) {
    m_fontShadow = shadow;
    applyPropertyToCurrentText(shadow ? QVariant::fromValue(*shadow) : QVariant(),
                               kShadowAttribute);
}

void TextGraphicBase::setFontStrokeColor(const std::optional<Color>& color) {
    m_fontStrokeColor = color;
    applyPropertyToCurrentText(color ? QVariant::fromValue(*color) : QVariant(),
                               kStrokeColorAttribute);
}

void TextGraphicBase::setFontStrokeWidth(std::optional<double> width) {
    m_fontStrokeWidth = width ? SinglePrecision::toFloat(*width) : 0.0f;
    applyPropertyToCurrentText(width ? QVariant(*width) : QVariant(), kStrokeWidthAttribute);
}

void TextGraphicBase::setFontUnderline(qint64 style) {
    m_fontUnderline = style;
    applyPropertyToCurrentText(style, kUnderlineAttribute);
}

void TextGraphicBase::setFontStrikethrough(qint64 style) {
    m_fontStrikethrough = style;
    applyPropertyToCurrentText(style, kStrikethroughAttribute);
}

void TextGraphicBase::setHorizontalTextAlignment(quint64 alignment) {
    m_horizontalTextAlignment = alignment;
    Platform::ParagraphStyle style;
    style.alignment = int(alignment);
    applyPropertyToCurrentText(QVariant::fromValue(style), kParagraphStyleAttribute);
}

void TextGraphicBase::setVisibleOpacity(float percent) {
    ShapeGraphic::setVisibleOpacity(percent);
    setFontColor(m_fontColor);
}

// Text services.

void TextGraphicBase::applyPropertyToCurrentText(const QVariant& value, const QString& attribute) {
    QVariant stored = value;
    if (value.isValid() &&
        (attribute == kForegroundColorAttribute || attribute == kStrokeColorAttribute)) {
        if (const auto color = optionalValue<Color>(value))
            stored = QVariant::fromValue(*withOpacity(color));
    }
    editRuns(m_currentText, [&](QVariantMap& attributes) {
        if (stored.isValid())
            attributes.insert(attribute, stored);
        else
            attributes.remove(attribute);
    });
}

void TextGraphicBase::applyFontChange(std::optional<double> size,
                                      const std::optional<QString>& name) {
    // Every character of a run has the same font, so the runs stand for their characters.
    editRuns(m_currentText, [&](QVariantMap& attributes) {
        const auto font = optionalValue<FontDescriptor>(attributes.value(kFontAttribute));
        QString newName = m_fontName;
        double newSize = m_fontSize;
        if (font) {
            newName = name ? *name : font->name();
            newSize = size ? *size : font->pointSize();
        }
        attributes.insert(kFontAttribute, QVariant::fromValue(fontOrSystemFont(
                                              newName, SinglePrecision::toFloat(newSize))));
        attributes.remove(kOriginalFontAttribute);
    });
}

QVariantMap TextGraphicBase::currentTextAttributesFromGraphicProperties() const {
    QVariantMap attributes;
    if (const auto font = validFont())
        attributes.insert(kFontAttribute, QVariant::fromValue(*font));
    if (m_fontColor)
        attributes.insert(kForegroundColorAttribute,
                          QVariant::fromValue(colorWithAlpha(*m_fontColor, double(opacity()))));
    if (m_fontStrokeColor)
        attributes.insert(kStrokeColorAttribute,
                          QVariant::fromValue(*withOpacity(m_fontStrokeColor)));
    attributes.insert(kStrokeWidthAttribute, double(m_fontStrokeWidth));
    if (m_fontShadow)
        attributes.insert(kShadowAttribute, QVariant::fromValue(*m_fontShadow));
    Platform::ParagraphStyle style;
    style.alignment = int(m_horizontalTextAlignment);
    attributes.insert(kParagraphStyleAttribute, QVariant::fromValue(style));
    if (m_fontUnderline != 0)
        attributes.insert(kUnderlineAttribute, m_fontUnderline);
    if (m_fontStrikethrough != 0)
        attributes.insert(kStrikethroughAttribute, m_fontStrikethrough);
    return attributes;
}

std::optional<FontDescriptor> TextGraphicBase::validFont() const {
    if (m_fontName.isEmpty())
        return systemFontDescriptor(m_fontSize);
    if (m_fontSize == 0)
        return std::nullopt;
    if (fontIsInstalled(m_fontName))
        return FontDescriptor(m_fontName, m_fontSize);
    promptForMissingFontName(m_fontName);
    return systemFontDescriptor(m_fontSize);
}

bool TextGraphicBase::fontIsInstalled(const QString& name) {
    return FontDescriptor::isInstalled(name);
}

void TextGraphicBase::promptForMissingFontName(const QString& name) {
    Platform::DispatchQueue::main()->async([name] {
        Platform::UserDefaults& defaults = Platform::UserDefaults::standardUserDefaults();
        if (defaults.boolForKey(kShowFontMissingKey))
            return;
        Platform::Alert alert;
        alert.style = Platform::Alert::Style::Warning;
        alert.messageText = Platform::format(
            Platform::tr(
                kStringTable,
                QStringLiteral("This theme contains fonts not installed on your system: %@")),
            name);
        alert.informativeText = Platform::tr(
            kStringTable, QStringLiteral("Vistrel will substitute a system font for each missing "
                                         "font. You can install or enable the missing fonts and "
                                         "try again."));
        alert.buttons = {Platform::tr(kStringTable, QStringLiteral("OK")),
                         Platform::tr(kStringTable, QStringLiteral("Learn More"))};
        const int answer = alert.runModal();
        defaults.setBool(true, kShowFontMissingKey);
        if (answer == Platform::Alert::kSecondButtonReturn)
            HelpLauncher::shared().launchHelpWithRedirect(QStringLiteral("HELP_MISSINGTHEMEFONT"));
    });
}

QTextCharFormat TextGraphicBase::charFormatForAttributes(const QVariantMap& attributes) {
    QTextCharFormat format;
    if (const auto font = optionalValue<FontDescriptor>(attributes.value(kFontAttribute)))
        format.setFont(FontDescriptor(font->name(), font->pointSize()).toQFont());
    if (const auto color = optionalValue<Color>(attributes.value(kForegroundColorAttribute)))
        format.setForeground(color->toQColor());
    format.setFontUnderline(attributes.value(kUnderlineAttribute).toLongLong() != 0);
    format.setFontStrikeOut(attributes.value(kStrikethroughAttribute).toLongLong() != 0);
    format.setProperty(kRunAttributesProperty, attributes);
    return format;
}

std::unique_ptr<QTextDocument> TextGraphicBase::makeDocument(const AttributedString& text,
                                                             double width) {
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setTextWidth(width > 0 ? width : -1);
    QTextCursor cursor(document.get());
    qsizetype start = 0;
    bool firstBlock = true;
    for (const AttributedString::Run& run : text.runs()) {
        const QString piece = text.string().mid(start, run.length);
        start += run.length;
        const QTextCharFormat format = charFormatForAttributes(run.attributes);
        QTextBlockFormat block;
        if (const auto paragraph = optionalValue<Platform::ParagraphStyle>(
                run.attributes.value(kParagraphStyleAttribute)))
            block.setAlignment(qtAlignmentOf(quint64(paragraph->alignment)));
        const QStringList lines = piece.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(block, format);
            else if (firstBlock)
                cursor.setBlockFormat(block);
            cursor.insertText(lines[i], format);
        }
        firstBlock = false;
    }
    return document;
}

namespace {

int storedAlignment(Qt::Alignment alignment) {
    if (alignment & Qt::AlignRight)
        return Platform::ParagraphStyle::Right;
    if (alignment & Qt::AlignHCenter)
        return Platform::ParagraphStyle::Center;
    if (alignment & Qt::AlignJustify)
        return Platform::ParagraphStyle::Justified;
    return Platform::ParagraphStyle::Left;
}

QVariantMap attributesOfFragment(const QTextCharFormat& format, const QTextBlockFormat& block) {
    QVariantMap attributes = format.property(TextGraphicBase::kRunAttributesProperty).toMap();
    // The format is what the editor shows: its font and colour win over the carried ones.
    const QFont font = format.font();
    const auto carried =
        optionalValue<FontDescriptor>(attributes.value(TextGraphicBase::kFontAttribute));
    const double size =
        font.pointSizeF() > 0 ? font.pointSizeF() : (carried ? carried->pointSize() : 12.0);
    if (!carried || carried->toQFont().family() != font.family() || carried->pointSize() != size)
        attributes.insert(TextGraphicBase::kFontAttribute,
                          QVariant::fromValue(
                              FontDescriptor(carried && carried->toQFont().family() == font.family()
                                                 ? carried->name()
                                                 : font.family(),
                                             size)));
    if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        const QColor shown = format.foreground().color();
        const auto color =
            optionalValue<Color>(attributes.value(TextGraphicBase::kForegroundColorAttribute));
        if (!color || color->toQColor() != shown)
            attributes.insert(TextGraphicBase::kForegroundColorAttribute,
                              QVariant::fromValue(Color::fromQColor(shown)));
    }
    if (format.fontUnderline()) {
        if (attributes.value(TextGraphicBase::kUnderlineAttribute).toLongLong() == 0)
            attributes.insert(TextGraphicBase::kUnderlineAttribute, qint64(1));
    } else {
        attributes.remove(TextGraphicBase::kUnderlineAttribute);
    }
    if (format.fontStrikeOut()) {
        if (attributes.value(TextGraphicBase::kStrikethroughAttribute).toLongLong() == 0)
            attributes.insert(TextGraphicBase::kStrikethroughAttribute, qint64(1));
    } else {
        attributes.remove(TextGraphicBase::kStrikethroughAttribute);
    }
    Platform::ParagraphStyle paragraph =
        optionalValue<Platform::ParagraphStyle>(
            attributes.value(TextGraphicBase::kParagraphStyleAttribute))
            .value_or(Platform::ParagraphStyle());
    const int alignment = storedAlignment(block.alignment());
    // A natural alignment shows as left; it stays natural unless the paragraph was changed.
    if (!(paragraph.alignment == Platform::ParagraphStyle::Natural &&
          alignment == Platform::ParagraphStyle::Left) ||
        !attributes.contains(TextGraphicBase::kParagraphStyleAttribute)) {
        paragraph.alignment = alignment;
        attributes.insert(TextGraphicBase::kParagraphStyleAttribute,
                          QVariant::fromValue(paragraph));
    }
    return attributes;
}

} // namespace

AttributedString TextGraphicBase::attributedStringFromDocument(const QTextDocument& document) {
    AttributedString text;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QVariantMap last = attributesOfFragment(block.charFormat(), block.blockFormat());
        if (block != document.begin())
            text.append(QStringLiteral("\n"), last);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            last = attributesOfFragment(fragment.charFormat(), block.blockFormat());
            // Line and paragraph separators inside a fragment are the editor's own.
            QString piece = fragment.text();
            piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
            piece.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            text.append(piece, last);
        }
    }
    return text;
}

std::unique_ptr<QTextDocument> TextGraphicBase::textStorage() const {
    return makeDocument(currentText(), textBounds().width());
}

std::unique_ptr<QTextDocument> TextGraphicBase::safeTextStorage() const {
    if (!currentText().string().isEmpty())
        return textStorage();
    const AttributedString sample(Platform::tr(kStringTable, QStringLiteral("A")),
                                  currentTextAttributesFromGraphicProperties());
    return makeDocument(sample, textBounds().width());
}

double TextGraphicBase::heightOfText(QTextDocument& storage) {
    return storage.documentLayout()->documentSize().height();
}

std::shared_ptr<QTextDocument> TextGraphicBase::laidOutTextStorage() const {
    return LaidOutTextCache::document(layoutOwner(), kLaidOutTextSlot, currentText(),
                                      textBounds().width());
}

std::shared_ptr<QTextDocument> TextGraphicBase::laidOutSafeTextStorage() const {
    if (!currentText().string().isEmpty())
        return laidOutTextStorage();
    const AttributedString sample(Platform::tr(kStringTable, QStringLiteral("A")),
                                  currentTextAttributesFromGraphicProperties());
    return LaidOutTextCache::document(layoutOwner(), kLaidOutSampleSlot, sample,
                                      textBounds().width());
}

double TextGraphicBase::heightOfText() const {
    return heightOfText(laidOutSafeTextStorage());
}

double TextGraphicBase::heightOfText(const std::unique_ptr<QTextDocument>& storage) const {
    return heightWithOutline(*storage);
}

double TextGraphicBase::heightOfText(const std::shared_ptr<QTextDocument>& storage) const {
    return heightWithOutline(*storage);
}

double TextGraphicBase::heightWithOutline(QTextDocument& storage) const {
    double height = heightOfText(storage);
    const float outline = fontStrokeWidth();
    const int n = int(std::trunc(std::abs(outline)));
    if (outline >= 1 && n > 0)
        height += storage.defaultFont().pointSizeF() / n;
    return height;
}

QRectF TextGraphicBase::placeTextWithinRect(const QRectF& rect, double textHeight,
                                            quint64 alignment) {
    const double h = std::min(textHeight, rect.height());
    double y = rect.y() + rect.height() - h;
    if (alignment == 0)
        y = rect.y() + (rect.height() - h) / 2;
    else if (alignment == 2)
        y = rect.y();
    return QRectF(rect.x(), y, rect.width(), h);
}

// Geometry.

QRectF TextGraphicBase::bodyBox() const {
    const QList<QPointF> p = points();
    if (p.size() < 2)
        return QRectF();
    const float x1 = float(p[0].x()), y1 = float(p[0].y());
    const float x2 = float(p[1].x()), y2 = float(p[1].y());
    const double x = std::min(x1, x2), y = std::min(y1, y2);
    const double w = std::max(1.0f, std::abs(x2 - x1)), h = std::max(1.0f, std::abs(y2 - y1));
    const double left = std::floor(x), top = std::floor(y);
    return QRectF(left, top, std::ceil(x + w) - left, std::ceil(y + h) - top);
}

QPointF TextGraphicBase::centerPoint() const {
    return bodyBox().center();
}

QPointF TextGraphicBase::rotationPoint() const {
    const QRectF box = bodyBox();
    return QPointF(box.center().x(), box.center().y() + qint32(box.height() / 2 + 25));
}

QRectF TextGraphicBase::getTextBoundsFromSubGraphicRect(const QRectF& rect, bool flipHorizontal,
                                                        bool flipVertical) const {
    const QList<QPointF> p = points();
    QRectF result = rect;
    if (p.size() < 2)
        return result;
    const QPointF c = centerPoint();
    if (flipHorizontal && p[0].x() < p[1].x())
        result.moveLeft(2 * c.x() - rect.right());
    if (flipVertical && p[0].y() > p[1].y())
        result.moveTop(2 * c.y() - rect.bottom());
    return result;
}

// Sizing.

void TextGraphicBase::resizeForLargerText(double maxWidth) {
    if (points().size() < 2)
        return;
    const QRectF t = textBounds();
    const QSizeF s = TextSizeAdditions::calculateTextSizeWithPreservingAspectRatio(
        m_currentText, t.size(), maxWidth);
    growHorizontallyByXDelta(std::ceil(s.width() - t.width()));
    growVerticallyByYDelta(std::ceil(s.height() - t.height()), false);
}

void TextGraphicBase::resizeForTextOnOneLine(double maxWidth) {
    if (points().size() < 2)
        return;
    const QRectF t = textBounds();
    // Without a canvas, wide enough for any line (and within what text layout measures).
    const QSizeF s = TextSizeAdditions::calculateTextSizeWithAvailableWidth(
        m_currentText, maxWidth > 0 ? maxWidth : 100000.0);
    growHorizontallyByXDelta(std::ceil(s.width() - t.width()));
    growVerticallyByYDelta(std::ceil(s.height() - t.height()), false);
}

void TextGraphicBase::resizeForHeight(double height, double screenHeight) {
    double d = std::ceil(height - textBounds().height());
    while (d > 0) {
        if (bodyBox().height() >= screenHeight)
            return;
        resizeForNewTextWithYDelta(d);
        resizeForNewTextWithXDelta(d);
        d = std::ceil(heightOfText() - textBounds().height());
    }
}

void TextGraphicBase::growHorizontallyByXDelta(double dx) {
    QList<QPointF> p = points();
    if (dx <= 0 || p.size() < 2)
        return;
    const int left = p[1].x() < p[0].x() ? 1 : 0;
    const int right = 1 - left;
    switch (m_horizontalTextAlignment) {
    case 1:
        p[left].rx() -= dx;
        break;
    case 2:
        p[right].rx() += dx / 2;
        p[left].rx() -= dx / 2;
        break;
    default:
        p[right].rx() += dx;
    }
    setPoints(p);
}

void TextGraphicBase::resizeForNewTextWithYDelta(double dy) {
    if (dy > 0)
        growVerticallyByYDelta(dy, false);
}

void TextGraphicBase::scaleByXbyY(float x, float y) {
    ShapeGraphic::scaleByXbyY(x, y);
    float s = SinglePrecision::toFloat((double(x) + double(y)) / 2.0);
    if (s < 1)
        s = SinglePrecision::toFloat(double(s) * 0.94);
    else if (s > 1)
        s = SinglePrecision::toFloat(double(s) / 0.94);
    AttributedString result;
    qsizetype start = 0;
    bool stopped = false;
    for (const AttributedString::Run& run : m_currentText.runs()) {
        QVariantMap attributes = run.attributes;
        const auto font = optionalValue<FontDescriptor>(attributes.value(kFontAttribute));
        if (!font)
            stopped = true;
        if (!stopped)
            attributes.insert(kFontAttribute, QVariant::fromValue(fontOrSystemFont(
                                                  font->name(), font->pointSize() * double(s))));
        result.append(m_currentText.string().mid(start, run.length), attributes);
        start += run.length;
    }
    m_currentText = result;
}

QSet<QString> TextGraphicBase::setOfToolModifyableKeys() const {
    QSet<QString> keys = ShapeGraphic::setOfToolModifyableKeys();
    keys.unite({QStringLiteral("fontColor"), QStringLiteral("fontShadow"),
                QStringLiteral("fontStrokeWidth"), QStringLiteral("fontStrokeColor"),
                QStringLiteral("fontName"), QStringLiteral("fontSize"),
                QStringLiteral("verticalAlignment"), QStringLiteral("horizontalTextAlignment"),
                QStringLiteral("fontUnderline"), QStringLiteral("fontStrikethrough")});
    return keys;
}

QSet<QString> TextGraphicBase::setOfFloatyPropertyKeys() const {
    Platform::log(QStringLiteral("These should be set in the subclasses"));
    return {};
}

// Archive.

void TextGraphicBase::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeObject(QVariant::fromValue(m_currentText), kTextStringKey);
    coder.encodeObject(m_fontName, kFontNameKey);
    coder.encodeFloat(float(m_fontSize), kFontSizeKey);
    coder.encodeObject(m_fontColor ? QVariant::fromValue(*m_fontColor) : QVariant(), kFontColorKey);
    coder.encodeObject(m_fontShadow ? QVariant::fromValue(*m_fontShadow) : QVariant(),
                       kFontShadowKey);
    coder.encodeObject(m_fontStrokeColor ? QVariant::fromValue(*m_fontStrokeColor) : QVariant(),
                       kFontStrokeColorKey);
    coder.encodeObject(QVariant(double(m_fontStrokeWidth)), kFontStrokeWidthKey);
    coder.encodeInt(m_fontUnderline, kFontUnderlineKey);
    coder.encodeInt(m_fontStrikethrough, kFontStrikethroughKey);
    coder.encodeInt(qint32(m_verticalAlignment), kVerticalAlignmentKey);
    coder.encodeInt(qint64(m_horizontalTextAlignment), kHorizontalAlignmentKey);
}

bool TextGraphicBase::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    const float version = coder.decodeFloat(kVersionKey);
    if (version >= 1.5f) {
        m_fontSize = coder.decodeFloat(kFontSizeKey);
        m_fontName = coder.decodeObject(kFontNameKey).toString();
        m_fontColor = optionalValue<Color>(coder.decodeObject(kFontColorKey));
        m_fontShadow = optionalValue<Shadow>(coder.decodeObject(kFontShadowKey));
        m_fontStrokeColor = optionalValue<Color>(coder.decodeObject(kFontStrokeColorKey));
        m_fontStrokeWidth =
            SinglePrecision::toFloat(coder.decodeObject(kFontStrokeWidthKey).toDouble());
        m_fontUnderline = coder.decodeInt64(kFontUnderlineKey);
        m_fontStrikethrough = coder.decodeInt64(kFontStrikethroughKey);
    } else {
        const auto gallery = optionalValue<AttributedString>(coder.decodeObject(kGalleryTextKey));
        if (gallery && !gallery->string().isEmpty()) {
            const QVariantMap first = gallery->attributesAt(0);
            if (const auto font = optionalValue<FontDescriptor>(first.value(kFontAttribute))) {
                m_fontSize = font->pointSize();
                m_fontName = font->name();
            }
            if (const auto color = optionalValue<Color>(first.value(kForegroundColorAttribute)))
                m_fontColor = color;
            if (const auto shadow = optionalValue<Shadow>(first.value(kShadowAttribute)))
                m_fontShadow = shadow;
            if (first.contains(kStrokeWidthAttribute))
                m_fontStrokeWidth =
                    SinglePrecision::toFloat(first.value(kStrokeWidthAttribute).toDouble());
            if (const auto color = optionalValue<Color>(first.value(kStrokeColorAttribute)))
                m_fontStrokeColor = color;
        }
        m_fontUnderline = 0;
        m_fontStrikethrough = 0;
    }
    if (double(version) > 1.2) {
        m_verticalAlignment = quint64(qint64(qint32(coder.decodeInt(kVerticalAlignmentKey))));
        m_horizontalTextAlignment = quint64(coder.decodeInt64(kHorizontalAlignmentKey));
    } else {
        m_verticalAlignment = 1;
        m_horizontalTextAlignment = 0;
    }
    m_currentText = optionalValue<AttributedString>(coder.decodeObject(kTextStringKey))
                        .value_or(AttributedString());
    removeShadowPropertyIfNull(m_currentText);
    return !coder.hasFailed();
}

QVariantMap TextGraphicBase::getChangesOnlyDictionary(const QVariantMap& master,
                                                      const QVariantMap& changes) {
    QVariantMap result = master;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        if (master.contains(it.key()) && master.value(it.key()) == it.value())
            result.remove(it.key());
        else
            result.insert(it.key(), it.value());
    }
    return result;
}

bool TextGraphicBase::compareOldFontAttributes(const std::optional<QVariantMap>& oldAttributes,
                                               const std::optional<QVariantMap>& newAttributes) {
    if (!oldAttributes || !newAttributes)
        return true;
    QVariantMap a = *oldAttributes, b = *newAttributes;
    for (QVariantMap* m : {&a, &b}) {
        m->remove(kParagraphStyleAttribute);
        m->remove(QStringLiteral("NSUnderlineColor"));
    }
    return a == b;
}

void TextGraphicBase::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<TextGraphicBase>(
        QStringLiteral("TextGraphicBase"),
        {QStringLiteral("TextGraphicBase"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> TextGraphicBase::makeInstance() const {
    return std::make_shared<TextGraphicBase>();
}

void TextGraphicBase::removeTextAttributes(const QStringList& names) const {
    bool present = false;
    for (const AttributedString::Run& run : m_currentText.runs())
        for (const QString& name : names)
            present = present || run.attributes.contains(name);
    if (!present)
        return;
    editRuns(m_currentText, [&](QVariantMap& attributes) {
        for (const QString& name : names)
            attributes.remove(name);
    });
}

void TextGraphicBase::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    // Fields are taken over as they are, never through the sizing setters: a copy keeps the
    // source's geometry, and its text (with its own attributes) is copied last anyway.
    auto& c = static_cast<TextGraphicBase&>(copy);
    c.m_fontName = m_fontName;
    c.m_fontSize = m_fontSize;
    c.m_fontColor = m_fontColor;
    c.m_fontShadow = m_fontShadow;
    c.m_fontStrokeColor = m_fontStrokeColor;
    c.m_fontStrokeWidth = m_fontStrokeWidth;
    c.m_verticalAlignment = m_verticalAlignment;
    c.m_horizontalTextAlignment = m_horizontalTextAlignment;
    c.m_fontUnderline = m_fontUnderline;
    c.m_fontStrikethrough = m_fontStrikethrough;
    c.m_currentText = m_currentText;
}

// Tool tips.

QString TextGraphicBase::displayNameForFont(const FontDescriptor& font) {
    QString name = font.name();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash > 0)
        name[dash] = QLatin1Char(' ');
    return name;
}

QString TextGraphicBase::fontLineForAttributes(const QVariantMap& attributes) {
    const QVariant value = attributes.value(kFontAttribute);
    if (value.metaType() != QMetaType::fromType<FontDescriptor>())
        return {};
    const auto font = value.value<FontDescriptor>();
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Font: %@ %1.0fpt")),
        displayNameForFont(font), font.pointSize());
}

QString TextGraphicBase::textColorLineForAttributes(const QVariantMap& attributes) {
    const QVariant value = attributes.value(kForegroundColorAttribute);
    if (value.metaType() != QMetaType::fromType<Platform::Color>())
        return {};
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Text Color: %@")),
        ToolTipHelper::rgbStringForColor(value.value<Platform::Color>()));
}

QString TextGraphicBase::tooltipForObject() const {
    const QVariantMap attributes = currentTextAttributesFromGraphicProperties();
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@")),
        fontLineForAttributes(attributes), textColorLineForAttributes(attributes),
        ShapeGraphic::tooltipForObject());
}
