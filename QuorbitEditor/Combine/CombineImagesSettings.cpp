/*
 * Keeps the combine choices in user defaults and turns them into the fonts, colours and measured
 * text the layout asks for. The constructor registers starting values, the plain getters return
 * what is stored or none, and the resolved getters add a fixed fallback. Title and captions are
 * not written to the defaults here; they are only wrapped with the current font. Colours are
 * stored as archived bytes and the font as a bare name.
 */
#include "QuorbitEditor/Combine/CombineImagesSettings.h"

#include "Common/VistrelCommon/Text/TextSizeAdditions.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QFontDatabase>

namespace {

QString keyOf(const char* key) {
    return QString::fromLatin1(key);
}

QVariantMap fontAttributes(const Platform::FontDescriptor& font) {
    return {{QStringLiteral("NSFont"), QVariant::fromValue(font)}};
}

} // namespace

// A null argument selects the standard defaults. If a font colour can already be found, the
// constructor registers nothing.
CombineImagesSettings::CombineImagesSettings(Platform::UserDefaults* defaults)
    : m_defaults(defaults ? *defaults : Platform::UserDefaults::standardUserDefaults()) {
    if (m_defaults.objectForKey(keyOf(kFontColorKey)).isValid())
        return;
    // Starts from what is registered already, so values registered elsewhere stay in the map that
    // is handed back.
    QVariantMap registration = m_defaults.registeredDefaults();
    if (ToolThemeManager* themes = ToolThemeManager::current(); themes && themes->currentTheme()) {
        const QList<Platform::Color>& colors = themes->currentTheme()->colors();
        // Both theme colours are needed, the first for text and the second for step numbers. With
        // fewer than two neither is registered here.
        if (colors.size() >= 2) {
            registration.insert(keyOf(kFontColorKey), Platform::KeyedArchiver::archivedData(
                                                          QVariant::fromValue(colors[0])));
            registration.insert(keyOf(kNumberImagesColorKey), Platform::KeyedArchiver::archivedData(
                                                                  QVariant::fromValue(colors[1])));
        }
    }
    registration.insert(keyOf(kNumberImagesKey), true);
    m_defaults.registerDefaults(registration);
}

CombineOrientation CombineImagesSettings::orientation() const {
    // Only a stored 1 means landscape; any other number reads as portrait. setOrientation stores
    // the enumerator's own value, so changing those values would change the meaning of stored
    // choices.
    return m_defaults.integerForKey(keyOf(kOrientationKey)) == 1 ? CombineOrientation::landscape
                                                                 : CombineOrientation::portrait;
}

void CombineImagesSettings::setOrientation(CombineOrientation orientation) {
    m_defaults.setInteger(qint64(orientation), keyOf(kOrientationKey));
}

// Tries the stored name, then the default name, then the system's general font if the chosen one
// is not installed. The replacement is not written back, so the stored name takes effect again
// once its font is installed.
Platform::FontDescriptor CombineImagesSettings::font() const {
    QString name = m_defaults.stringForKey(keyOf(kFontKey));
    if (name.isEmpty())
        name = QString::fromLatin1(kDefaultFontName);
    if (!Platform::FontDescriptor::isInstalled(name))
        name = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return Platform::FontDescriptor(name, titleFontSize);
}

// Only the name is kept and the size is dropped. None or an empty name removes the entry, which
// sends font() back to the default name.
void CombineImagesSettings::setFont(const std::optional<Platform::FontDescriptor>& font) {
    if (font && !font->name().isEmpty())
        m_defaults.setObject(font->name(), keyOf(kFontKey));
    else
        m_defaults.removeObjectForKey(keyOf(kFontKey));
}

// Checks the type twice, once for the stored bytes and once for the unarchived value, and limits
// unarchiving to the platform's value classes. Anything that does not end up as a colour counts as
// none, so the resolved getters can fall back.
std::optional<Platform::Color> CombineImagesSettings::colorForKey(const char* key) const {
    const QVariant stored = m_defaults.objectForKey(keyOf(key));
    if (stored.metaType() != QMetaType::fromType<QByteArray>())
        return std::nullopt;
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    const auto color = Platform::KeyedUnarchiver::unarchivedObject(stored.toByteArray(), options);
    if (!color || color->metaType() != QMetaType::fromType<Platform::Color>())
        return std::nullopt;
    return color->value<Platform::Color>();
}

void CombineImagesSettings::setColorForKey(const std::optional<Platform::Color>& color,
                                           const char* key) {
    if (!color) {
        m_defaults.removeObjectForKey(keyOf(key));
        return;
    }
    // The same archived form as the constructor registers, so colorForKey reads chosen and
    // registered colours alike.
    m_defaults.setObject(Platform::KeyedArchiver::archivedData(QVariant::fromValue(*color)),
                         keyOf(key));
}

std::optional<Platform::Color> CombineImagesSettings::fontColor() const {
    return colorForKey(kFontColorKey);
}
void CombineImagesSettings::setFontColor(const std::optional<Platform::Color>& color) {
    setColorForKey(color, kFontColorKey);
}
std::optional<Platform::Color> CombineImagesSettings::canvasColor() const {
    return colorForKey(kCanvasColorKey);
}
void CombineImagesSettings::setCanvasColor(const std::optional<Platform::Color>& color) {
    setColorForKey(color, kCanvasColorKey);
}
std::optional<Platform::Color> CombineImagesSettings::numberImagesColor() const {
    return colorForKey(kNumberImagesColorKey);
}
void CombineImagesSettings::setNumberImagesColor(const std::optional<Platform::Color>& color) {
    setColorForKey(color, kNumberImagesColorKey);
}

bool CombineImagesSettings::shouldNumberImages() const {
    return m_defaults.boolForKey(keyOf(kNumberImagesKey));
}
void CombineImagesSettings::setShouldNumberImages(bool number) {
    m_defaults.setBool(number, keyOf(kNumberImagesKey));
}

// Fallbacks for the layout, which needs a definite colour: black text here, a transparent canvas
// and red step numbers below.
Platform::Color CombineImagesSettings::resolvedFontColor() const {
    return fontColor().value_or(Platform::Color::rgb(0, 0, 0));
}
Platform::Color CombineImagesSettings::resolvedCanvasColor() const {
    return canvasColor().value_or(Platform::Color::clear());
}
Platform::Color CombineImagesSettings::resolvedNumberImagesColor() const {
    return numberImagesColor().value_or(Platform::Color::rgb(1, 0, 0));
}

std::optional<Platform::AttributedString> CombineImagesSettings::attributedTitle() const {
    // Only an unset title gives none; an empty one that is set still gives an attributed string.
    if (!title)
        return std::nullopt;
    return Platform::AttributedString(*title, fontAttributes(font()));
}

std::optional<Platform::AttributedString>
CombineImagesSettings::attributedCaption(qsizetype imageNumber) const {
    // Image numbers start at 1 while the list starts at 0: with two captions, number 2 takes the
    // entry at index 1, and 0 or 3 gives none.
    if (imageNumber < 1 || captions.size() < imageNumber)
        return std::nullopt;
    const Platform::FontDescriptor captionFont(font().name(), captionFontSize);
    return Platform::AttributedString(captions.at(imageNumber - 1), fontAttributes(captionFont));
}

// Returns the room the title takes including its gap, so a measured height of 48 gives 68. A
// height of zero adds no gap, matching how generateCombinedImage derives its title strip.
double CombineImagesSettings::calculateTitleSize(double canvasWidth) const {
    const auto text = attributedTitle();
    if (!text)
        return 0;
    const double height =
        TextSizeAdditions::calculateTextSizeWithAvailableWidth(*text, canvasWidth - 20).height();
    return height != 0 ? height + 20 : 0;
}

QString CombineImagesSettings::getFontName() const {
    return font().name();
}

// An empty name is ignored here, whereas setFont with an empty name clears the stored choice.
void CombineImagesSettings::setFontName(const QString& name) {
    if (name.isEmpty())
        return;
    setFont(Platform::FontDescriptor(name, getFontSize()));
}

// Does not depend on anything stored, since font() builds its descriptor with titleFontSize each
// time.
double CombineImagesSettings::getFontSize() const {
    return font().pointSize();
}
