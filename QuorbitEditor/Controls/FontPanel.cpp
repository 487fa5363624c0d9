/*
 * Shows a tool window for choosing a font, size, underline and strikethrough, and reports the
 * user's choices through two handlers. Values set from outside pass through setSelectedFont and
 * setSelectedAttributes, which raise m_showing so that the resulting widget signals are not
 * reported back as choices. User changes arrive by the same signals with the flag down and go on
 * to the handlers. Font names are built by fontName and taken apart by familyAndTypeface, so the
 * two must agree on the dash and the removed spaces.
 */
#include "QuorbitEditor/Controls/FontPanel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Typefaces that a font name leaves out. Case is ignored but the whole text must match, so
// "regular" is plain and "Medium Italic" is not.
bool isPlainTypeface(const QString& typeface) {
    static const QStringList plain = {QStringLiteral("Regular"), QStringLiteral("Normal"),
                                      QStringLiteral("Book"), QStringLiteral("Roman"),
                                      QStringLiteral("Medium")};
    return typeface.isEmpty() || plain.contains(typeface, Qt::CaseInsensitive);
}

} // namespace

// With create false the result is null until some call has made the panel.
FontPanel* FontPanel::sharedFontPanel(bool create) {
    static FontPanel* panel = nullptr;
    if (!panel && create)
        panel = new FontPanel();
    return panel;
}

// Only the typeface loses its spaces: "My Font" with "Bold Italic" gives "My Font-BoldItalic".
QString FontPanel::fontName(const QString& family, const QString& typeface) {
    if (isPlainTypeface(typeface))
        return family;
    QString suffix = typeface;
    suffix.remove(QLatin1Char(' '));
    return family + QLatin1Char('-') + suffix;
}

std::pair<QString, QString> FontPanel::familyAndTypeface(const QString& name) {
    // The last dash splits the name, so "A-B-Bold" gives "A-B" and "Bold". A dash at the very
    // start does not split.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    const QString family = dash > 0 ? name.left(dash) : name;
    const QString suffix = dash > 0 ? name.mid(dash + 1) : QString();
    // If the part before the dash is no installed family, the dash may belong to the family's own
    // name, so the whole name is returned as the family.
    if (suffix.isEmpty() || !QFontDatabase::hasFamily(family))
        return {name, QString()};
    for (const QString& typeface : QFontDatabase::styles(family)) {
        QString compact = typeface;
        compact.remove(QLatin1Char(' '));
        // Compared without spaces to undo fontName; the style is returned in the database's
        // spelling, "Bold Italic" for "BoldItalic", so that showTypefaces can find it in its list.
        if (compact.compare(suffix, Qt::CaseInsensitive) == 0)
            return {family, typeface};
    }
    return {family, QString()};
}

FontPanel::FontPanel() : QWidget(nullptr, Qt::Tool) {
    setObjectName(QStringLiteral("FontPanel"));
    setWindowTitle(QCoreApplication::translate("FontPanel", "Fonts"));
    m_families = new QListWidget(this);
    m_families->setObjectName(QStringLiteral("families"));
    m_families->addItems(QFontDatabase::families());
    m_typefaces = new QListWidget(this);
    m_typefaces->setObjectName(QStringLiteral("typefaces"));
    m_size = new QDoubleSpinBox(this);
    m_size->setObjectName(QStringLiteral("size"));
    m_size->setRange(1, 1000);
    m_size->setDecimals(1);
    m_size->setValue(14);
    auto* lists = new QHBoxLayout;
    lists->addWidget(m_families, 2);
    lists->addWidget(m_typefaces, 1);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QCoreApplication::translate("FontPanel", "Size:"), this));
    sizeRow->addWidget(m_size);
    sizeRow->addStretch();
    m_underline = new QCheckBox(QCoreApplication::translate("FontPanel", "Underline"), this);
    m_underline->setObjectName(QStringLiteral("underline"));
    m_strikethrough =
        new QCheckBox(QCoreApplication::translate("FontPanel", "Strikethrough"), this);
    m_strikethrough->setObjectName(QStringLiteral("strikethrough"));
    sizeRow->addWidget(m_underline);
    sizeRow->addWidget(m_strikethrough);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(sizeRow);
    // The attribute names of the stored text runs.
    const auto reportAttribute = [this](const QString& attribute, bool on) {
        if (m_showing || !m_attributesChanged)
            return;
        // The handler gets a function instead of a new value, so it can be applied to several
        // attribute maps and each keeps its other entries. It captures by value and may outlive
        // this call.
        m_attributesChanged([attribute, on](const QVariantMap& attributes) {
            QVariantMap converted = attributes;
            // Switching off stores 0 and leaves the key in place; setSelectedAttributes reads 0
            // and a missing key alike.
            converted.insert(attribute, qint64(on ? 1 : 0));
            return converted;
        });
    };
    connect(m_underline, &QCheckBox::toggled, this,
            [reportAttribute](bool on) { reportAttribute(QStringLiteral("NSUnderline"), on); });
    connect(m_strikethrough, &QCheckBox::toggled, this,
            [reportAttribute](bool on) { reportAttribute(QStringLiteral("NSStrikethrough"), on); });
    resize(420, 320);
    connect(m_families, &QListWidget::currentTextChanged, this, [this](const QString& family) {
        if (m_showing)
            return;
        // The typeface list is refilled silently first, so one report follows, with the new family
        // and its typeface together.
        showTypefaces(family, QString());
        report();
    });
    connect(m_typefaces, &QListWidget::currentTextChanged, this, [this](const QString&) {
        if (!m_showing)
            report();
    });
    connect(m_size, &QDoubleSpinBox::valueChanged, this, [this](double) {
        if (!m_showing)
            report();
    });
}

void FontPanel::showTypefaces(const QString& family, const QString& typeface) {
    // Saved and restored because the caller may already have the flag up, as setSelectedFont does;
    // clearing it here would let the caller's later changes be reported.
    const bool wasShowing = m_showing;
    m_showing = true;
    m_typefaces->clear();
    const QStringList typefaces = QFontDatabase::styles(family);
    m_typefaces->addItems(typefaces);
    // Prefers the exact typeface, then the first plain one, then row 0. For Bold, Italic, Regular
    // and an empty typeface that is row 2; a family without styles leaves -1, no selection.
    qsizetype row = typefaces.indexOf(typeface);
    if (row < 0)
        for (qsizetype i = 0; i < typefaces.size() && row < 0; ++i)
            if (isPlainTypeface(typefaces[i]))
                row = i;
    if (row < 0 && !typefaces.isEmpty())
        row = 0;
    m_typefaces->setCurrentRow(int(row));
    m_showing = wasShowing;
}

void FontPanel::setSelectedFont(const QString& name, double pointSize) {
    m_showing = true;
    if (name.isEmpty()) {
        m_families->setCurrentRow(-1);
        m_typefaces->clear();
    } else {
        const auto [family, typeface] = familyAndTypeface(name);
        const QList<QListWidgetItem*> found = m_families->findItems(family, Qt::MatchFixedString);
        // value(0) gives null when no family matches, which leaves the family list without a
        // current item.
        m_families->setCurrentItem(found.value(0));
        showTypefaces(family, typeface);
    }
    // A size of zero or less keeps the one shown. The box rounds to one decimal and limits to 1
    // through 1000, so 12.34 shows as 12.3.
    if (pointSize > 0)
        m_size->setValue(pointSize);
    m_showing = false;
}

QString FontPanel::selectedFontName() const {
    const QListWidgetItem* family = m_families->currentItem();
    if (!family)
        return {};
    const QListWidgetItem* typeface = m_typefaces->currentItem();
    return fontName(family->text(), typeface ? typeface->text() : QString());
}

double FontPanel::selectedPointSize() const {
    return m_size->value();
}

// Without a current family the name is empty and nothing is reported, even when the size changes.
void FontPanel::report() {
    const QString name = selectedFontName();
    if (!name.isEmpty() && m_changed)
        m_changed(name, selectedPointSize());
}

void FontPanel::setSelectedAttributes(const QVariantMap& attributes) {
    const bool wasShowing = m_showing;
    m_showing = true;
    // A missing attribute reads as 0, unchecked; any other number checks the box.
    m_underline->setChecked(attributes.value(QStringLiteral("NSUnderline")).toLongLong() != 0);
    m_strikethrough->setChecked(attributes.value(QStringLiteral("NSStrikethrough")).toLongLong() !=
                                0);
    m_showing = wasShowing;
}

void FontPanel::orderFront() {
    // show() alone does not bring an already visible window to the front.
    show();
    raise();
}
