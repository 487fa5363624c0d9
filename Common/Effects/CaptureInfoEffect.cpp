/*
 * Adds a band of text about the capture (program, version, date, system and a custom text) to one
 * edge of the canvas and works out where each text goes. Settings that change the text's size go
 * through setRefitting, which drops the cached layout and lets refit resize an applied band.
 * Applying records the height and width it added, and removal subtracts those records rather than
 * measuring again. The drawing side reads texts, font and band height from one cached Layout,
 * which is measured anew when its recorded inputs no longer match. Previews use small fixed
 * metrics instead of the real ones.
 */
#include "Common/Effects/CaptureInfoEffect.h"

#include "Common/VistrelCommon/Text/FontAdditions.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Graphics/BezierPath.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QRegularExpression>
#include <QTextLayout>

#include <cmath>
#include <mutex>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("CaptureInfoEffect", text);
}

// The property table, effectModifiableKeys and the change notifications share these constants, so
// a key is spelled the same in all three.
const QString kAppName = QStringLiteral("shouldShowAppName");
const QString kAppVersion = QStringLiteral("shouldShowAppVersion");
const QString kDate = QStringLiteral("shouldShowDateAndTime");
const QString kOS = QStringLiteral("shouldShowOSInfo");
const QString kShowCustom = QStringLiteral("shouldShowCustomText");
const QString kCustomText = QStringLiteral("customText");
const QString kColor = QStringLiteral("effectColor");
const QString kFont = QStringLiteral("effectFont");
const QString kFontColor = QStringLiteral("effectFontColor");
const QString kFontSize = QStringLiteral("effectFontSize");

// Font sizes beyond this would lay out bands no canvas could hold.
constexpr float kMaxFontSize = 1000;

bool acceptableFontSize(double size) {
    // Takes a double so that a scaled size can be checked before it is narrowed to float. NaN,
    // zero and negative sizes fail here too.
    return std::isfinite(size) && size > 0 && size <= kMaxFontSize;
}

QString substituteFamily(const QString& name);

// The metric-compatible family installed in place of a family the system lacks.
QString installedFamily(const QString& name) {
    // Asking the font database is slow, and the band is laid out at every repaint.
    static QHash<QString, QString> known;
    static std::mutex lock;
    {
        // The lock covers the lookup and the insertion but not the slow font query between them.
        // Two threads may both resolve a new name; they then store the same answer.
        const std::lock_guard guard(lock);
        if (const auto found = known.constFind(name); found != known.constEnd())
            return *found;
    }
    const QString family = QFontDatabase::hasFamily(name) ? name : substituteFamily(name);
    const std::lock_guard guard(lock);
    known.insert(name, family);
    return family;
}

QString substituteFamily(const QString& name) {
    static const QHash<QString, QString> substitutes = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
    };
    // A family without a substitute comes back under its own name, so the caller has something to
    // cache for it as well.
    return substitutes.value(name, name);
}

// Sizes are in canvas points, one pixel each on a picture at scale 1: fonts are sized so (Qt's
// point sizes are taken at 96 dots per inch), and measured as drawn on a picture.
QFont fontOfSize(const QString& family, double size) {
    // The family is resolved once (the font database is slow to ask), then sized.
    static QHash<QString, QFont> resolved;
    static std::mutex lock;
    QFont font;
    {
        // Held while the font is created too, so each family is resolved a single time. The font
        // is copied out, and the sizing below leaves the cached one alone.
        const std::lock_guard guard(lock);
        const auto found = resolved.constFind(family);
        if (found == resolved.constEnd())
            font = *resolved.insert(family, FontAdditions::fontWithName(family, 0));
        else
            font = *found;
    }
    // A size of 16 becomes 12 points, which at 96 dots per inch is 16 pixels.
    font.setPointSizeF(size * 72.0 / 96.0);
    return font;
}

const QPaintDevice* pictureDevice() {
    // A one-pixel image stands in for the picture, so text is measured at an image's resolution
    // and not at that of a screen.
    static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    return &device;
}

QFontMetricsF metricsOf(const QFont& font) {
    return QFontMetricsF(font, pictureDevice());
}

// Laid out at `width` with word wrap: the widest line and the lines' height with 5 % to spare.
QSizeF wrappedSize(const QString& text, const QFont& font, double width) {
    if (text.isEmpty())
        return QSizeF(0, 0);
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(pictureDevice()));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0, widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line has to be given its width before its height and natural width mean anything. The
        // floor of 1 covers a target so narrow that its padding leaves nothing.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    // Three lines of 20 give a height of 63.
    return QSizeF(widest, height * 1.05);
}

} // namespace

const Platform::PropertyTable& CaptureInfoEffect::propertyTable() const {
    // Built once on top of the base keys. The keys are marked as notifying themselves because the
    // setters use changeValueForKey.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(BaseEffect::propertyTable())
            .add(kAppName, &CaptureInfoEffect::shouldShowAppName,
                 &CaptureInfoEffect::setShouldShowAppName)
            .add(kAppVersion, &CaptureInfoEffect::shouldShowAppVersion,
                 &CaptureInfoEffect::setShouldShowAppVersion)
            .add(kDate, &CaptureInfoEffect::shouldShowDateAndTime,
                 &CaptureInfoEffect::setShouldShowDateAndTime)
            .add(kOS, &CaptureInfoEffect::shouldShowOSInfo, &CaptureInfoEffect::setShouldShowOSInfo)
            .add(kShowCustom, &CaptureInfoEffect::shouldShowCustomText,
                 &CaptureInfoEffect::setShouldShowCustomText)
            .add(kCustomText, &CaptureInfoEffect::customText, &CaptureInfoEffect::setCustomText)
            .add(kColor, &CaptureInfoEffect::effectColor, &CaptureInfoEffect::setEffectColor)
            .add(kFont, &CaptureInfoEffect::effectFont, &CaptureInfoEffect::setEffectFont)
            .add(kFontColor, &CaptureInfoEffect::effectFontColor,
                 &CaptureInfoEffect::setEffectFontColor)
            .add(kFontSize, &CaptureInfoEffect::effectFontSize,
                 &CaptureInfoEffect::setEffectFontSize)
            .setNotifiesItself(kAppName)
            .setNotifiesItself(kAppVersion)
            .setNotifiesItself(kDate)
            .setNotifiesItself(kOS)
            .setNotifiesItself(kShowCustom)
            .setNotifiesItself(kCustomText)
            .setNotifiesItself(kColor)
            .setNotifiesItself(kFont)
            .setNotifiesItself(kFontColor)
            .setNotifiesItself(kFontSize);
    return table;
}

QStringList CaptureInfoEffect::effectModifiableKeys() const {
    return {kAppName,    kAppVersion, kDate, kOS,        kShowCustom,
            kCustomText, kColor,      kFont, kFontColor, kFontSize};
}

bool CaptureInfoEffect::hasEqualSettings(const BaseEffect& other) const {
    // The getters of effectModifiableKeys, in its order.
    const auto& that = static_cast<const CaptureInfoEffect&>(other);
    // A setting added to effectModifiableKeys must be compared here too, or two effects that
    // differ in it would count as equal.
    return shouldShowAppName() == that.shouldShowAppName() &&
           shouldShowAppVersion() == that.shouldShowAppVersion() &&
           shouldShowDateAndTime() == that.shouldShowDateAndTime() &&
           shouldShowOSInfo() == that.shouldShowOSInfo() &&
           shouldShowCustomText() == that.shouldShowCustomText() &&
           customText() == that.customText() && effectColor() == that.effectColor() &&
           effectFont() == that.effectFont() && effectFontColor() == that.effectFontColor() &&
           effectFontSize() == that.effectFontSize();
}

QString CaptureInfoEffect::humanReadableName() const {
    return tr("Capture Info");
}

QString CaptureInfoEffect::descriptionTooltip() const {
    return tr("Add information about your capture.");
}

QString CaptureInfoEffect::actionableTooltip() const {
    return tr("Click to add or remove capture information.");
}

// Settings.

template <typename T>
void CaptureInfoEffect::setRefitting(const QString& key, T& field, const T& value) {
    // An unchanged value sends no notification and leaves the cached layout in place.
    if (field == value)
        return;
    // The layout is dropped inside the change, so an observer told when the change ends measures
    // with the new value. The drop is required: layoutFits does not compare the switches, the
    // custom text or the font.
    changeValueForKey(key, [&] {
        field = value;
        dropLayout();
    });
    // Comes after the field is written, because refit measures the band from the current settings.
    refit();
}

void CaptureInfoEffect::setShouldShowAppName(bool on) {
    setRefitting(kAppName, m_showAppName, on);
}
void CaptureInfoEffect::setShouldShowAppVersion(bool on) {
    setRefitting(kAppVersion, m_showAppVersion, on);
}
void CaptureInfoEffect::setShouldShowDateAndTime(bool on) {
    setRefitting(kDate, m_showDate, on);
}
void CaptureInfoEffect::setShouldShowOSInfo(bool on) {
    setRefitting(kOS, m_showOS, on);
}
void CaptureInfoEffect::setShouldShowCustomText(bool on) {
    setRefitting(kShowCustom, m_showCustom, on);
}
void CaptureInfoEffect::setCustomText(const QString& text) {
    setRefitting(kCustomText, m_customText, text);
}
void CaptureInfoEffect::setEffectFont(const QString& name) {
    setRefitting(kFont, m_font, name);
}

void CaptureInfoEffect::setEffectFontSize(float size) {
    // A size out of range is ignored and the old one stays.
    if (acceptableFontSize(size))
        setRefitting(kFontSize, m_fontSize, size);
}

void CaptureInfoEffect::setEffectColor(const Platform::Color& color) {
    // Colours do not affect any measurement, so neither the layout nor the canvas has to follow.
    if (color != m_color)
        changeValueForKey(kColor, [&] { m_color = color; });
}

void CaptureInfoEffect::setEffectFontColor(const Platform::Color& color) {
    if (color != m_fontColor)
        changeValueForKey(kFontColor, [&] { m_fontColor = color; });
}

void CaptureInfoEffect::setIsReal(bool real) {
    m_isReal = real;
    // The real and preview metrics differ in font size, padding and row height, so nothing
    // measured for one serves the other.
    dropLayout();
}

void CaptureInfoEffect::setCaptureMetadata(const std::shared_ptr<CaptureMetadata>& metadata) {
    // The texts change with the metadata, but refit is not called: a band already applied keeps
    // its height.
    m_metadata = metadata;
    dropLayout();
}

// Layout.

QFont CaptureInfoEffect::resolvedFont(bool forDrawing) const {
    // A preview uses size 3 whatever the setting. The resize scale enters for drawing; measuring
    // leaves it out because captureInfoHeight multiplies the finished height by it.
    double size = m_isReal ? m_fontSize : 3.0;
    if (forDrawing)
        size *= m_resizeScale;
    // Catches a product out of range as well: size 600 at scale 2 would be 1200, so 14 is used.
    if (!acceptableFontSize(size))
        size = 14;
    return fontOfSize(installedFamily(m_font), size);
}

double CaptureInfoEffect::minimumCaptureWidth() const {
    // The narrowest canvas the band is laid out for; applyEffectToTarget widens a narrower one to
    // it.
    return m_isReal ? 600.0 * m_resizeScale : 120.0;
}

double CaptureInfoEffect::textPadding() const {
    return m_isReal ? m_textPadding : 2.0;
}

int CaptureInfoEffect::numberOfEnabledItems() const {
    // Counts the labels that share the columns. The custom text is left out because it takes a row
    // of its own, and the version counts when it has something to show.
    return int(m_showAppName) + int(showsVersionLabel()) + int(m_showDate) + int(m_showOS);
}

bool CaptureInfoEffect::isStringTooWide(const std::optional<QString>& text) const {
    if (!text)
        return false;
    // Half of the usable width is what one column may take. With a 600 wide target and a padding
    // of 10, 560 is usable and a text wider than 280 is too wide.
    const double usable = std::max(targetRect().width(), minimumCaptureWidth()) - 4 * m_textPadding;
    return metricsOf(resolvedFont(false)).horizontalAdvance(*text) > 0.5 * usable;
}

bool CaptureInfoEffect::needsSingleColumnLayout() const {
    // Previews keep two columns however long their texts are.
    if (!m_isReal)
        return false;
    // One label that is too wide moves all of them into a single column. The system is tested by
    // its raw value, so a missing one does not count, while the application's fallback name is
    // measured like a real name.
    return (m_showAppName && isStringTooWide(appNameString())) ||
           (showsVersionLabel() && isStringTooWide(fullVersionString())) ||
           (m_showDate && isStringTooWide(captureDateString())) ||
           (m_showOS &&
            isStringTooWide(m_metadata ? m_metadata->operatingSystemVersion() : std::nullopt));
}

double CaptureInfoEffect::lineHeight() const {
    // Uses the configured size without the preview size or the resize scale; captureInfoHeight
    // accounts for both. The 10 added below is the space between rows.
    const QFont font =
        fontOfSize(installedFamily(m_font), acceptableFontSize(m_fontSize) ? m_fontSize : 14);
    return metricsOf(font).height() + 10;
}

QSizeF CaptureInfoEffect::sizeOfCustomText(const QString& text) const {
    // Wraps at the same usable width that isStringTooWide halves for its columns.
    const double usable = std::max(targetRect().width(), minimumCaptureWidth()) - 4 * m_textPadding;
    const QSizeF size = wrappedSize(text, resolvedFont(false), usable);
    // The extra 20 is added even for an empty text, so a custom text that is switched on but blank
    // still takes up height.
    return QSizeF(size.width(), size.height() + 20);
}

double CaptureInfoEffect::captureInfoHeight() const {
    const int n = numberOfEnabledItems();
    // Two labels share a row, rounded up: three labels need two rows, or three in a single column.
    int rows = needsSingleColumnLayout() ? n : (n + 1) / 2;
    double h = lineHeight() * rows;
    if (m_showCustom) {
        h += sizeOfCustomText(m_customText).height();
        ++rows;
    }
    // A preview ignores the measured height and takes 6 per row. Three labels in two columns plus
    // the custom text make three rows, so 18.
    return m_isReal ? h * m_resizeScale : 6.0 * rows;
}

double CaptureInfoEffect::measuredBandHeight() const {
    // An applied band keeps the height the canvas was given. Otherwise the measured height is
    // rounded up to whole points, with a little slack so that 48.0000001 stays 48 while 48.2
    // becomes 49.
    return m_appliedHeight > 0 ? m_appliedHeight : std::ceil(captureInfoHeight() - 1e-6);
}

double CaptureInfoEffect::bandHeight() const {
    // Measuring goes through the cached layout here. Code that builds the layout must call
    // measuredBandHeight instead, or it would end up back in this method.
    return m_appliedHeight > 0 ? m_appliedHeight : layout()->bandHeight;
}

QString CaptureInfoEffect::appNameString() const {
    if (m_metadata) {
        // For a capture of a web page the address takes the place of the program's name, which
        // fullVersionString then puts in front of the version.
        if (const auto web = m_metadata->webURL())
            return *web;
        if (const auto app = m_metadata->appName())
            return *app;
    }
    return tr("Unknown Application");
}

namespace {
// A text the capture filled in: an empty one is what a window without a version gives.
std::optional<QString> readText(const std::optional<QString>& text) {
    // Turns an empty text into a missing one, so callers have one case to test.
    return text && !text->isEmpty() ? text : std::nullopt;
}
} // namespace

// Programs here carry no version to read, so a version that was not read is left out rather
// than named unknown on every capture: the label keeps what is known, or goes.
QString CaptureInfoEffect::fullVersionString() const {
    // Version 2.1 with build 345 gives "2.1 (345)", and the build alone gives "(345)". With
    // neither, the text stays empty unless the web page case below adds the program's name.
    const auto version = readText(m_metadata ? m_metadata->appVersion() : std::nullopt);
    const auto build = readText(m_metadata ? m_metadata->appBuildNumber() : std::nullopt);
    QString v = version ? *version : QString();
    if (build)
        v = version ? tr("%1 (%2)").arg(v, *build) : tr("(%1)").arg(*build);
    // The first label shows the web address in this case, so the program's name moves here, alone
    // if neither version nor build is known.
    if (m_metadata && m_metadata->webURL() && m_metadata->appName())
        v = v.isEmpty() && !version ? *m_metadata->appName()
                                    : tr("%1 %2").arg(*m_metadata->appName(), v);
    return v;
}

bool CaptureInfoEffect::showsVersionLabel() const {
    if (!m_showAppVersion)
        return false;
    // A preview shows every row it is set to show.
    if (!m_isReal)
        return true;
    const auto version = readText(m_metadata ? m_metadata->appVersion() : std::nullopt);
    const auto build = readText(m_metadata ? m_metadata->appBuildNumber() : std::nullopt);
    // Has to match the cases in which fullVersionString returns some text. If the two drift apart,
    // the band reserves a place for an empty label or leaves out a known version.
    return version || build || (m_metadata && m_metadata->webURL() && m_metadata->appName());
}

QString CaptureInfoEffect::captureDateString() const {
    const auto date = m_metadata ? m_metadata->captureDate() : std::nullopt;
    // A date that is present but invalid is treated like a missing one.
    if (!date || !date->isValid())
        return tr("Unknown Date/Time");
    // The long date and the time with seconds, without the time zone.
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::LongFormat);
    // Compiled once: the band is laid out at every repaint.
    static const QRegularExpression zone(QStringLiteral("\\s*t+\\s*"));
    // Removes the zone specifier with the spaces around it, so "HH:mm:ss t" becomes "HH:mm:ss".
    time.remove(zone);
    return locale.toString(date->date(), QLocale::LongFormat) + QLatin1Char(' ') +
           locale.toString(date->time(), time.trimmed());
}

QString CaptureInfoEffect::operatingSystemString() const {
    if (const auto os = m_metadata ? m_metadata->operatingSystemVersion() : std::nullopt)
        return *os;
    return tr("Unknown Operating System");
}

QRectF CaptureInfoEffect::bandRect() const {
    const QRectF t = targetRect();
    // The band covers the full width at the low-y edge of the target rectangle, which takes in the
    // band once the effect is applied.
    return QRectF(t.x(), t.y(), t.width(), bandHeight());
}

QFontMetricsF CaptureInfoEffect::metrics(const QFont& font) {
    return metricsOf(font);
}

QPaintDevice* CaptureInfoEffect::measuringDevice() {
    // QTextLayout wants a non-const device, hence the cast. The image behind it is shared and
    // const, so it must be used for measuring and not painted on.
    return const_cast<QPaintDevice*>(pictureDevice());
}

QList<CaptureInfoEffect::Text> CaptureInfoEffect::measuredTexts(double h, const QFont& font) const {
    const QRectF t = targetRect();
    const double padding = textPadding();
    const bool single = needsSingleColumnLayout();
    const QFontMetricsF metrics = metricsOf(font);
    // The width an elided label may fill. At 600 wide with a padding of 10 that is 580 in a single
    // column and 260 in one of two.
    const double available = single ? t.width() - 2 * padding : t.width() * 0.5 - 4 * padding;
    // Turns a position, counted from 1, into a point. In two columns odd positions go left and
    // even ones right, so 1 and 2 share row 1 and 3 starts row 2. Rows run from the band's high-y
    // end towards its origin: with a height of 60, padding 10 and text height 20, row 1 lies 30
    // above the target's y and row 2 at 0.
    const auto place = [&](int p, double textHeight) {
        const bool right = !single && p % 2 == 0;
        const double x =
            right ? std::floor(t.x() + t.width() * 0.5) + 2 * padding : t.x() + 2 * padding;
        const int k = single ? p : (p + 1) / 2;
        return QPointF(x, t.y() + h - k * (padding + textHeight));
    };
    QList<Text> texts;
    int location = 1;
    // The order here is the order of positions. The name and version may be cut with an ellipsis;
    // the date and system are kept whole at their natural width.
    const struct {
        bool on;
        QString text;
        Text::Fit fit;
    } labels[] = {
        {m_showAppName, appNameString(), Text::Fit::Elide},
        {showsVersionLabel(), fullVersionString(), Text::Fit::Elide},
        {m_showDate, captureDateString(), Text::Fit::Whole},
        {m_showOS, operatingSystemString(), Text::Fit::Whole},
    };
    for (const auto& label : labels) {
        if (!label.on)
            continue;
        const double textHeight = metrics.height();
        const QPointF at = place(location, textHeight);
        const double width =
            label.fit == Text::Fit::Elide ? available : metrics.horizontalAdvance(label.text);
        const QString shown = label.fit == Text::Fit::Elide
                                  ? metrics.elidedText(label.text, Qt::ElideRight, width)
                                  : label.text;
        // Keeps the full text next to the shown one, so an elided label has not lost its content.
        texts.append({label.text, QRectF(at, QSizeF(std::max(0.0, width), textHeight)), location,
                      label.fit, shown});
        // Moves on for shown labels only, so a label that is switched off leaves no gap.
        ++location;
    }
    // The custom text has to start a row in the left column. After one label the next position is
    // 2, on the right, so it skips to 3; after two labels it is 3 already.
    if (!single && location % 2 == 0)
        ++location;
    if (m_showCustom) {
        const double textHeight = metrics.height();
        const QPointF at = place(location, textHeight);
        const QSizeF size = sizeOfCustomText(m_customText);
        // The first line stays where a label would be, and the rest extends towards lower y. A
        // size 83 high with a text height of 20 starts 63 below the label's y.
        texts.append(
            {m_customText,
             QRectF(at.x(), at.y() - (size.height() - textHeight), size.width(), size.height()),
             location, Text::Fit::Wrap, m_customText});
    }
    return texts;
}

QList<CaptureInfoEffect::Text> CaptureInfoEffect::layoutTexts() const {
    return layout()->texts;
}

QFont CaptureInfoEffect::layoutFont() const {
    return layout()->font;
}

CaptureInfoEffect::Layout CaptureInfoEffect::measuredLayout() const {
    Layout l;
    // Records the inputs that layoutFits compares later. An input added to the measuring must be
    // recorded and compared as well, or dropped by its setter.
    l.target = targetRect();
    l.appliedHeight = m_appliedHeight;
    l.real = m_isReal;
    l.resizeScale = m_resizeScale;
    l.textPadding = m_textPadding;
    l.metadata = m_metadata;
    // The values are copied besides the pointer, because metadata changed in place would still
    // have the same pointer.
    if (m_metadata) {
        l.appName = m_metadata->appName();
        l.appVersion = m_metadata->appVersion();
        l.appBuildNumber = m_metadata->appBuildNumber();
        l.webURL = m_metadata->webURL();
        l.operatingSystem = m_metadata->operatingSystemVersion();
        l.captureDate = m_metadata->captureDate();
    }
    // The height comes first, since the position of every text is counted back from it.
    l.bandHeight = measuredBandHeight();
    l.font = resolvedFont(true);
    l.texts = measuredTexts(l.bandHeight, l.font);
    return l;
}

bool CaptureInfoEffect::layoutFits(const Layout& l) const {
    // The switches, the custom text, the font and its size are not compared, so whoever changes
    // them must call dropLayout. The locale matters because the date is written in it.
    if (l.target != targetRect() || l.appliedHeight != m_appliedHeight || l.real != m_isReal ||
        l.resizeScale != m_resizeScale || l.textPadding != m_textPadding ||
        l.metadata != m_metadata || l.locale != QLocale())
        return false;
    if (!m_metadata)
        return true;
    return l.appName == m_metadata->appName() && l.appVersion == m_metadata->appVersion() &&
           l.appBuildNumber == m_metadata->appBuildNumber() && l.webURL == m_metadata->webURL() &&
           l.operatingSystem == m_metadata->operatingSystemVersion() &&
           l.captureDate == m_metadata->captureDate();
}

std::shared_ptr<const CaptureInfoEffect::Layout> CaptureInfoEffect::layout() const {
    {
        // Released before measuring, which is slow. Two threads may then both measure, and the
        // later one's result stays in the cache.
        const std::lock_guard guard(m_layoutCache.lock);
        if (m_layoutCache.layout && layoutFits(*m_layoutCache.layout))
            return m_layoutCache.layout;
    }
    auto measured = std::make_shared<const Layout>(measuredLayout());
    const std::lock_guard guard(m_layoutCache.lock);
    m_layoutCache.layout = measured;
    // The layout is shared and const, so a caller can go on using it after another thread has
    // dropped or replaced it in the cache.
    return measured;
}

void CaptureInfoEffect::dropLayout() const {
    // Only empties the cache; the next call to layout measures again.
    const std::lock_guard guard(m_layoutCache.lock);
    m_layoutCache.layout.reset();
}

// Canvas.

void CaptureInfoEffect::bindTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    // Without a target, or with one that has no file, the present metadata stays as it is.
    if (target) {
        const QString file = target->fileURL();
        if (!file.isEmpty()) {
            const auto read = CaptureMetadata::fromFile(file);
            // A file without any attribute yet (a new capture before its first write) keeps
            // the metadata the capture handed over.
            const bool any = read && (read->appName() || read->appVersion() || read->webURL() ||
                                      read->captureDate() || read->operatingSystemVersion() ||
                                      read->appBuildNumber());
            // Replacing the metadata needs no dropLayout, because layoutFits compares the pointer
            // and the values.
            if (any || !m_metadata)
                m_metadata = read;
        }
    }
    setTarget(target);
}

void CaptureInfoEffect::applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    bindTarget(target);
    if (!target)
        return;
    // Must be known before the width and height below are measured, since previews and real
    // captures use different metrics.
    m_isReal = target->isReal();
    target->addEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
    withoutUndo(target, [&] {
        const QRectF c = target->currentTargetRect();
        // Widens a canvas that is too narrow for the band. At scale 1, one 500 wide becomes 600
        // and the delta is 100; a wider canvas has a delta of 0.
        const double width = std::max(c.width(), std::ceil(minimumCaptureWidth() - 1e-6));
        m_widthDelta = width - c.width();
        // Whole points, so that the canvas takes exactly what is taken off again.
        m_appliedHeight = std::ceil(captureInfoHeight() - 1e-6);
        // An odd delta cannot be split evenly: of 101, 50 goes to the low-x side and 51 to the
        // other. unApplyEffectToTarget must round the same way.
        const double left = std::floor(m_widthDelta / 2);
        const QRectF grown(c.x() - left, c.y() - m_appliedHeight, width,
                           c.height() + m_appliedHeight);
        const QRectF t = targetRect();
        // The target rectangle grows with the canvas, so that it includes the band that bandRect
        // takes from its low-y edge.
        BaseEffect::setTargetRect(QRectF(t.x() + grown.x(), t.y() - m_appliedHeight,
                                         t.width() + m_widthDelta, t.height() + m_appliedHeight));
        target->adjustCanvasRect(grown);
    });
}

void CaptureInfoEffect::unApplyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) {
    if (!target)
        return;
    withoutUndo(target, [&] {
        // Works from the recorded height and delta. Measuring again could give another height, for
        // instance after the metadata changed, and cut into the picture or leave a strip behind.
        const QRectF c = target->currentTargetRect();
        const double left = std::floor(m_widthDelta / 2);
        const QRectF shrunk(c.x() + left, c.y() + m_appliedHeight, c.width() - m_widthDelta,
                            c.height() - m_appliedHeight);
        const QRectF t = targetRect();
        BaseEffect::setTargetRect(QRectF(t.x() + left, t.y() + m_appliedHeight,
                                         t.width() - m_widthDelta, t.height() - m_appliedHeight));
        target->adjustCanvasRect(shrunk);
        // Zero marks the effect as not applied: heights are measured again and refit does nothing.
        // It is cleared last because the rectangles above still need it.
        m_appliedHeight = 0;
    });
    target->removeEffect(std::static_pointer_cast<Platform::Object>(shared_from_this()));
}

void CaptureInfoEffect::refit() {
    const auto owner = target();
    // The target alone does not tell whether the band is on the canvas, as taking the effect off
    // does not clear it; the applied height does.
    if (!owner || m_appliedHeight <= 0)
        return;
    const double wanted = std::ceil(captureInfoHeight() - 1e-6);
    // Negative when the band gets smaller. Going from 60 to 90 moves the canvas's y down by 30 and
    // adds 30 to its height, so the picture itself stays in place.
    const double d = wanted - m_appliedHeight;
    if (d == 0)
        return;
    withoutUndo(owner, [&] {
        const QRectF c = owner->currentTargetRect();
        owner->adjustCanvasRect(QRectF(c.x(), c.y() - d, c.width(), c.height() + d));
    });
    const QRectF t = targetRect();
    BaseEffect::setTargetRect(QRectF(t.x(), t.y() - d, t.width(), t.height() + d));
    // Recorded so that taking the effect off removes the new height. The width is not fitted again
    // here.
    m_appliedHeight = wanted;
}

void CaptureInfoEffect::scaleByXbyY(float x, float y) {
    BaseEffect::scaleByXbyY(x, y);
    dropLayout();
    // One factor serves both directions, as text cannot be stretched unevenly here. A factor that
    // is zero, negative or not finite leaves the band's metrics alone.
    const double f = (double(x) + double(y)) * 0.5;
    if (!std::isfinite(f) || f <= 0)
        return;
    // The band scales with the canvas: what it holds is scaled, not re-fitted.
    m_appliedHeight = std::round(m_appliedHeight * f);
    // A size that would leave the accepted range is kept, while the other metrics still scale. The
    // field is written directly because setEffectFontSize would refit the band.
    if (acceptableFontSize(m_fontSize * f))
        changeValueForKey(kFontSize, [&] { m_fontSize = float(m_fontSize * f); });
    m_textPadding *= f;
    m_widthDelta *= f;
    m_resizeScale *= f;
}

std::shared_ptr<BaseEffect> CaptureInfoEffect::copyEffect() const {
    // Every metric goes with the copy, so that taking the copy off undoes what it added.
    auto copy = std::make_shared<CaptureInfoEffect>();
    // Fields are set directly, without notifications or refitting. The target and the cached
    // layout are not copied, and both effects share the same metadata object.
    copy->setTargetRect(targetRect());
    copy->m_version = m_version;
    copy->m_isReal = m_isReal;
    copy->m_metadata = m_metadata;
    copy->m_color = m_color;
    copy->m_showAppName = m_showAppName;
    copy->m_showAppVersion = m_showAppVersion;
    copy->m_showDate = m_showDate;
    copy->m_showOS = m_showOS;
    copy->m_showCustom = m_showCustom;
    copy->m_customText = m_customText;
    copy->m_font = m_font;
    copy->m_fontColor = m_fontColor;
    copy->m_fontSize = m_fontSize;
    copy->m_textPadding = m_textPadding;
    copy->m_resizeScale = m_resizeScale;
    copy->m_widthDelta = m_widthDelta;
    copy->m_appliedHeight = m_appliedHeight;
    return copy;
}

void CaptureInfoEffect::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.classes = {QString::fromLatin1(kClassName), QStringLiteral("BaseEffect"),
                            QStringLiteral("NSObject")};
    archiveClass.make = [] { return std::make_shared<CaptureInfoEffect>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& info = static_cast<CaptureInfoEffect&>(object);
        const auto key = [](const char* name) { return QString::fromLatin1(name); };
        info.m_version = coder.decodeFloat(key("_captureInfoEffectVersion"));
        const double delta = coder.decodeFloat(key("_originalWidthDelta"));
        const float size = coder.decodeFloat(key("_primaryHeaderFontSize"));
        const double padding = coder.decodeFloat(key("_textPadding"));
        const double resize = coder.decodeFloat(key("_resizeScale"));
        const double applied = coder.decodeFloat(key("_appliedBandHeight"));
        const QRectF rect = coder.decodeRect(key("_targetRect"));
        // All numbers are checked together before they are stored, so a refused archive does not
        // leave the effect with half of its metrics.
        if (!isAcceptableRect(rect) || !isAcceptableLength(delta) || !isAcceptableLength(padding) ||
            !isAcceptableLength(applied) || !acceptableFontSize(size) || !std::isfinite(resize) ||
            resize > 1000) {
            coder.fail(
                Platform::KeyedUnarchiver::WrongKind,
                QStringLiteral("The capture information's sizes or rectangle are out of range"));
            return false;
        }
        info.setTargetRect(rect);
        info.m_widthDelta = delta;
        info.m_fontSize = size;
        info.m_textPadding = padding;
        // A scale of 0 (a missing key) would collapse the band: it counts as 1.
        info.m_resizeScale = resize > 0 ? resize : 1.0;
        // Zero here means that no band height is recorded: the height is then measured, and refit
        // leaves the canvas alone.
        info.m_appliedHeight = applied;
        info.m_isReal = coder.decodeBool(key("_isReal"));
        info.m_metadata = coder.decodeObjectAs<CaptureMetadata>(key("_captureMetadata"));
        const QVariant color = coder.decodeObject(key("_effectColor"));
        if (color.metaType() == QMetaType::fromType<Platform::Color>())
            info.m_color = color.value<Platform::Color>();
        const QVariant fontColor = coder.decodeObject(key("_effectFontColor"));
        if (fontColor.metaType() == QMetaType::fromType<Platform::Color>())
            info.m_fontColor = fontColor.value<Platform::Color>();
        // The test for the key keeps the default when the archive lacks the text, and lets an
        // empty text that was archived count as a value.
        if (coder.containsValueForKey(key("_customText")))
            info.m_customText = coder.decodeString(key("_customText"));
        if (coder.containsValueForKey(key("_effectFontName"))) {
            const QString font = coder.decodeString(key("_effectFontName"));
            // An empty family name would give nothing to look up, so the default font stays.
            if (!font.isEmpty())
                info.m_font = font;
        }
        const struct {
            const char* key;
            bool* field;
        } flags[] = {
            {"_showAppName", &info.m_showAppName},   {"_showAppVersion", &info.m_showAppVersion},
            {"_showDateAndTime", &info.m_showDate},  {"_showOSInfo", &info.m_showOS},
            {"_showCustomText", &info.m_showCustom},
        };
        // A switch missing from the archive keeps its default instead of being read as off.
        for (const auto& flag : flags)
            if (coder.containsValueForKey(key(flag.key)))
                *flag.field = coder.decodeBool(key(flag.key));
        // Also reports a failure met while reading the nested objects, such as the metadata or the
        // colours.
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& info = static_cast<const CaptureInfoEffect&>(object);
        const auto key = [](const char* name) { return QString::fromLatin1(name); };
        coder.encodeFloat(info.m_version, key("_captureInfoEffectVersion"));
        // Derived from the target rectangle and the band height; decode does not read it back.
        // With no band applied, asking for it measures the layout.
        coder.encodeObject(QVariant::fromValue(Platform::BezierPath::withRect(info.bandRect())),
                           key("_captureInfoRectPath"));
        coder.encodeRect(info.targetRect(), key("_targetRect"));
        coder.encodeFloat(float(info.m_widthDelta), key("_originalWidthDelta"));
        coder.encodeFloat(info.m_fontSize, key("_primaryHeaderFontSize"));
        coder.encodeFloat(float(info.m_textPadding), key("_textPadding"));
        coder.encodeFloat(float(info.m_resizeScale), key("_resizeScale"));
        coder.encodeBool(info.m_isReal, key("_isReal"));
        // The key is left out when there is no metadata.
        if (info.m_metadata)
            coder.encodeObject(
                Platform::toVariant(std::static_pointer_cast<Platform::Object>(info.m_metadata)),
                key("_captureMetadata"));
        coder.encodeObject(QVariant::fromValue(info.m_color), key("_effectColor"));
        coder.encodeBool(info.m_showAppName, key("_showAppName"));
        coder.encodeBool(info.m_showAppVersion, key("_showAppVersion"));
        coder.encodeBool(info.m_showDate, key("_showDateAndTime"));
        coder.encodeBool(info.m_showOS, key("_showOSInfo"));
        coder.encodeBool(info.m_showCustom, key("_showCustomText"));
        coder.encodeString(info.m_customText, key("_customText"));
        coder.encodeString(info.m_font, key("_effectFontName"));
        coder.encodeObject(QVariant::fromValue(info.m_fontColor), key("_effectFontColor"));
        // Added: the band height the canvas holds, so a re-fit after reading grows by the
        // difference only and taking the effect off removes exactly it.
        coder.encodeFloat(float(info.m_appliedHeight), key("_appliedBandHeight"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
