/*
 * Edits one stamp's search terms as chips plus a text still being typed. The constructor fills the
 * field from the stamp; keywords() later reads chips and text back as one list, and saveKeywords
 * hands that list to the gallery manager, so nothing is stored until a caller asks for it.
 */
#include "QuorbitEditor/Stamps/StampKeywordEditor.h"

#include "Libraries/KorvaneKit/AutoSizingTokenField.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// Built once on first use and shared by later calls.
const QRegularExpression& separators() {
    static const QRegularExpression pattern(QStringLiteral("[,;]"));
    return pattern;
}
} // namespace

StampKeywordEditor::StampKeywordEditor(StampGalleryItemRef item, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)) {
    setObjectName(QStringLiteral("StampKeywordEditor"));
    setWindowTitle(tr("Edit Search Terms"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* title = new QLabel(tr("Search Terms"), this);
    title->setObjectName(QStringLiteral("StampKeywordEditorTitle"));
    layout->addWidget(title);
    m_field = new AutoSizingTokenField(this);
    m_field->setMinimumWidth(240);
    layout->addWidget(m_field);
    if (m_item)
        for (const QString& term : m_item->keywords().value_or(QStringList()))
            m_field->addToken(term);
    // The stored form reads ";" as a separator too: typed, it ends a term as a comma does.
    QObject::connect(m_field, &AutoSizingTokenField::textEdited, this, [this](const QString& text) {
        if (!text.contains(QLatin1Char(';')))
            return;
        // "sea;sky;bl" adds the chips "sea" and "sky" and leaves "bl" being typed. The last part
        // holds no semicolon, so setting it cannot start another split.
        const QStringList parts = text.split(QLatin1Char(';'));
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            m_field->addToken(parts[i]);
        m_field->setEditingText(parts.last());
    });
    // The pop-over sizes to this: the field's rows as they grow.
    QObject::connect(m_field, &AutoSizingTokenField::tokensChanged, this, [this] {
        // An editor that is its own window is left alone; only an enclosing window is resized.
        if (QWidget* shown = window(); shown && shown != this)
            shown->adjustSize();
    });
    setFocusProxy(m_field->editor());
}

// With the chip "Sea" and the text "sea, Blue" the result is "Sea", "Blue": the first spelling
// wins, and blank pieces are dropped.
QStringList StampKeywordEditor::keywords() const {
    QStringList terms;
    QStringList typed = m_field->tokens();
    typed.append(m_field->editingText().split(separators()));
    for (const QString& each : typed)
        if (const QString term = each.trimmed();
            !term.isEmpty() && !terms.contains(term, Qt::CaseInsensitive))
            terms.append(term);
    return terms;
}

void StampKeywordEditor::saveKeywords(StampGalleryManager& manager) const {
    manager.saveSearchTerms(m_item, keywords());
}
