/*
 * Keeps two pop-ups in step with one font name and translates between that name and a family plus
 * typeface. updateFontMenu() carries the source's name into the pop-ups, while familyChosen() and
 * typefaceChosen() carry a user's choice back through setFontName(). Both directions rely on the
 * same static helpers, so a change to how names are composed must be matched where they are taken
 * apart. m_updating makes the choice handlers ignore anything that happens while the pop-ups are
 * being refilled.
 */
#include "Libraries/KorvaneKit/KRKFontMenuController.h"

#include "Libraries/KorvaneKit/KRKFontPropertiesDelegate.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QSignalBlocker>

namespace {

// Compares the whole style name without regard to case, so "regular" matches but "Book Italic"
// does not. An empty style counts as regular too.
bool isRegularStyle(const QString& style) {
    static const QStringList regular = {QStringLiteral("Regular"), QStringLiteral("Normal"),
                                        QStringLiteral("Book"), QStringLiteral("Roman"),
                                        QStringLiteral("Medium")};
    return style.isEmpty() || regular.contains(style, Qt::CaseInsensitive);
}

QString compact(QString style) {
    return style.remove(QLatin1Char(' '));
}

} // namespace

KRKFontMenuController::KRKFontMenuController(QComboBox* fontPopUp, QComboBox* familyMemberPopup,
                                             KRKFontPropertiesDelegate* toolProperties,
                                             QObject* parent)
    : QObject(parent), m_fontPopUp(fontPopUp), m_memberPopUp(familyMemberPopup),
      m_properties(toolProperties) {
    if (m_fontPopUp) {
        const QSignalBlocker block(m_fontPopUp);
        m_fontPopUp->clear();
        m_fontPopUp->addItems(availableFamilies());
        connect(m_fontPopUp, qOverload<int>(&QComboBox::activated), this,
                &KRKFontMenuController::familyChosen);
    }
    if (m_memberPopUp)
        connect(m_memberPopUp, qOverload<int>(&QComboBox::activated), this,
                &KRKFontMenuController::typefaceChosen);
    updateFontMenu();
}

QStringList KRKFontMenuController::availableFamilies() {
    QStringList families;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family))
            families.append(family);
    return families;
}

QStringList KRKFontMenuController::typefacesOfFamily(const QString& family) {
    QStringList styles = QFontDatabase::styles(family);
    // Brings the first regular style to the front and leaves the others in order: Bold, Italic,
    // Regular, Light becomes Regular, Bold, Italic, Light. Callers take the first entry as the
    // default face.
    const auto regular = std::find_if(styles.begin(), styles.end(), isRegularStyle);
    if (regular != styles.end() && regular != styles.begin())
        std::rotate(styles.begin(), regular, regular + 1);
    return styles;
}

QString KRKFontMenuController::fontNameFor(const QString& family, const QString& typeface) {
    return isRegularStyle(typeface) ? family : family + QLatin1Char('-') + compact(typeface);
}

QString KRKFontMenuController::familyOfFontName(const QString& name) {
    // A family that itself holds a dash ("Noto Sans-Mono" is not one) is found whole first.
    if (QFontDatabase::families().contains(name))
        return name;
    // "Noto Sans-Bold" gives "Noto Sans". A dash in first place would leave an empty family, so
    // such a name is kept whole.
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    return dash > 0 ? name.left(dash) : name;
}

QString KRKFontMenuController::typefaceOfFontName(const QString& name) {
    const QString family = familyOfFontName(name);
    // Skips the family and the dash: for "Noto Sans-SemiBold" the style starts at 9 + 1 and is
    // matched against "Semi Bold" with its space removed. For a bare family name mid() starts past
    // the end and yields an empty string, which selects the family's first face below.
    const QString style = name.mid(family.size() + 1);
    for (const QString& typeface : QFontDatabase::styles(family))
        if (!style.isEmpty() && compact(typeface).compare(style, Qt::CaseInsensitive) == 0)
            return typeface;
    const QStringList faces = typefacesOfFamily(family);
    return style.isEmpty() && !faces.isEmpty() ? faces.first() : QString();
}

void KRKFontMenuController::setToolProperties(KRKFontPropertiesDelegate* toolProperties) {
    m_properties = toolProperties;
    updateFontMenu();
}

void KRKFontMenuController::updateFontMenu() {
    if (!m_properties)
        return;
    m_updating = true;
    const QString name = m_properties->getFontName();
    const QString family = familyOfFontName(name);
    if (m_fontPopUp) {
        const QSignalBlocker block(m_fontPopUp);
        // MatchFixedString ignores case here, so a name that differs from the installed family
        // only in case still finds its entry.
        int index = m_fontPopUp->findText(family, Qt::MatchFixedString);
        if (index < 0 && !family.isEmpty()) {
            // A font that is not installed still shows under its own name.
            m_fontPopUp->insertItem(0, family);
            index = 0;
        }
        m_fontPopUp->setCurrentIndex(index);
    }
    fillTypefaces(family, typefaceOfFontName(name));
    m_updating = false;
}

void KRKFontMenuController::fillTypefaces(const QString& family, const QString& typeface) {
    if (!m_memberPopUp)
        return;
    const QSignalBlocker block(m_memberPopUp);
    m_memberPopUp->clear();
    m_memberPopUp->addItems(typefacesOfFamily(family));
    const int index = m_memberPopUp->findText(typeface, Qt::MatchFixedString);
    // An unknown typeface falls back to the first entry, and a family without styles leaves
    // nothing selected. Only the display changes; the source keeps its name.
    m_memberPopUp->setCurrentIndex(index >= 0 ? index : (m_memberPopUp->count() ? 0 : -1));
}

void KRKFontMenuController::familyChosen(int index) {
    if (m_updating || !m_properties || !m_fontPopUp || index < 0)
        return;
    const QString family = m_fontPopUp->itemText(index);
    // The face chosen so far is kept when the new family has it.
    const QString previous = m_memberPopUp ? m_memberPopUp->currentText() : QString();
    const QStringList faces = typefacesOfFamily(family);
    // The previous face was read before fillTypefaces() clears the pop-up. With no faces at all,
    // value(0) is an empty string and fontNameFor() then returns the bare family.
    const QString typeface = faces.contains(previous) ? previous : faces.value(0);
    fillTypefaces(family, typeface);
    m_properties->setFontName(fontNameFor(family, typeface));
}

void KRKFontMenuController::typefaceChosen(int index) {
    if (m_updating || !m_properties || !m_memberPopUp || !m_fontPopUp || index < 0)
        return;
    m_properties->setFontName(
        fontNameFor(m_fontPopUp->currentText(), m_memberPopUp->itemText(index)));
}
