/*
 * Shows the name of the current language above a picker and passes picks on. The picker reports to
 * languageChanged, which records the pick, updates the label and then calls the outer delegate.
 * Subclasses preset a language through setCurrentLanguage, which does neither the recording nor
 * the call.
 */
#include "QuorbitEditor/Translation/LanguageChooserViewController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QLabel>
#include <QVBoxLayout>

LanguageChooserViewController::LanguageChooserViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LanguageChooserViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_languageCodeLabel = new QLabel(tr("Language:"), this);
    m_languageCodeLabel->setObjectName(QStringLiteral("languageCodeLabel"));
    m_languageLabel = new QLabel(this);
    m_languageLabel->setObjectName(QStringLiteral("languageLabel"));
    QFont bold = m_languageLabel->font();
    bold.setBold(true);
    m_languageLabel->setFont(bold);
    m_picker = new KRKLanguageViewController(this);
    m_picker->setDelegate(this);
    // Lets a host call setFocus() on this view and have the keyboard land in the picker.
    setFocusProxy(m_picker);
    layout->addWidget(m_languageCodeLabel);
    layout->addWidget(m_languageLabel);
    layout->addWidget(m_picker, 1);
    setCurrentLanguage(QString(), tr("Choose a Language"));
    setSupportTheme(true);
}

void LanguageChooserViewController::setSupportTheme(bool support) {
    m_supportTheme = support;
    // Dropping the old connection first keeps it to one however often support is switched on.
    // Switching it off leaves the labels in the colours they have.
    disconnect(m_theme);
    if (!support)
        return;
    applyTheme();
    m_theme = connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
                      &LanguageChooserViewController::applyTheme);
}

void LanguageChooserViewController::applyTheme() {
    const QColor text = KRKThemeManager::sharedInstance().textColor();
    for (QLabel* label : {m_languageLabel, m_languageCodeLabel}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, text);
        label->setPalette(palette);
    }
}

// The code is stored even when it has no display name; only the label falls back to the
// placeholder.
void LanguageChooserViewController::setCurrentLanguage(const QString& code,
                                                       const QString& placeholder) {
    m_currentLanguage = code;
    const QString name = KRKLanguageViewController::displayNameForCode(code);
    m_languageLabel->setText(name.isEmpty() ? placeholder : name);
}

void LanguageChooserViewController::languageChanged(const QString& code) {
    // Flag and code are set before the delegate is called, so a delegate that asks
    // currentLanguage() gets the new code.
    m_picked = true;
    setCurrentLanguage(code, tr("Unknown Language"));
    if (m_delegate)
        m_delegate->languageChanged(code);
}
