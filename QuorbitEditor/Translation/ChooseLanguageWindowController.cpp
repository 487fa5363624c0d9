/*
 * Runs a dialog that asks for one language and ends with a code of its own for OK or Cancel. Each
 * pick in the embedded chooser comes back through languageChanged, which turns it into an empty or
 * not-empty state, and a change of that state switches the OK button. The chosen code is read from
 * the chooser only when OK is clicked, so selectedLanguage() has its answer once exec() has
 * returned. All ways of closing meet in cancelClicked.
 */
#include "QuorbitEditor/Translation/ChooseLanguageWindowController.h"

#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/Translation/LanguageChooserViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ChooseLanguageWindowController::ChooseLanguageWindowController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChooseLanguageWindowController"));
    setWindowTitle(tr("Choose a Language"));
    setModal(true);
    resize(360, 440);
    auto* layout = new QVBoxLayout(this);
    m_message = new QLabel(tr("The translation file does not say which language it holds. Choose "
                              "the language of its translations."),
                           this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_chooser = new LanguageChooserViewController(this);
    m_chooser->setLanguageDelegate(this);
    m_cancel = new KRKButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_ok = new KRKButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("okButton"));
    for (KRKButton* button : {m_cancel, m_ok}) {
        button->setCornerRadius(3.0);
        button->setMargin(8);
        button->setMinimumWidth(80);
    }
    m_ok->setTextColor(Qt::white);
    // m_isCodeEmpty starts out true and isCodeEmptyChanged fires only on a change, so the first
    // disabled state has to be set by hand.
    m_ok->setEnabled(false);
    // Return takes the language typed into the search and then OK; never Cancel.
    m_cancel->setAutoDefault(false);
    // Push buttons in a dialog are auto-default, so a focused one would take over Return; with
    // this off for both, OK stays the default.
    m_ok->setAutoDefault(false);
    m_ok->setDefault(true);
    connect(this, &ChooseLanguageWindowController::isCodeEmptyChanged, m_ok,
            [this](bool empty) { m_ok->setEnabled(!empty); });
    connect(m_ok, &QPushButton::clicked, this, &ChooseLanguageWindowController::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &ChooseLanguageWindowController::cancelClicked);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_ok);
    layout->addWidget(m_message);
    layout->addWidget(m_chooser, 1);
    layout->addLayout(buttons);
    m_chooser->setFocus();
    applyTheme();
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            &ChooseLanguageWindowController::applyTheme);
}

void ChooseLanguageWindowController::applyTheme() {
    const auto& theme = KRKThemeManager::sharedInstance();
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    setPalette(palette);
    setAutoFillBackground(true);
    QPalette message = m_message->palette();
    message.setColor(QPalette::WindowText, theme.textColor());
    m_message->setPalette(message);
    m_cancel->setBackgroundColor(theme.controlColor());
    m_ok->setBackgroundColor(theme.vistrelBlueColor());
}

// Emits only when emptiness flips: "" to "de" emits false, "de" to "fr" emits nothing, and going
// back to "" emits true.
void ChooseLanguageWindowController::languageChanged(const QString& code) {
    const bool empty = code.isEmpty();
    if (empty == m_isCodeEmpty)
        return;
    m_isCodeEmpty = empty;
    emit isCodeEmptyChanged(empty);
}

void ChooseLanguageWindowController::okClicked() {
    m_selectedLanguage = m_chooser->currentLanguage();
    // Neither end code equals QDialog::Accepted (1) or Rejected (0), and both are non-zero, so
    // callers must compare the result of exec() with the two constants.
    done(kStopCode);
}

void ChooseLanguageWindowController::cancelClicked() {
    // Drops a code left by an earlier run that ended with OK.
    m_selectedLanguage.clear();
    done(kAbortCode);
}

// QDialog's own reject() would end with 0 instead of kAbortCode and leave m_selectedLanguage as it
// was.
void ChooseLanguageWindowController::reject() {
    cancelClicked();
}
