#pragma once

#include "Libraries/KorvaneKit/KRKLanguageViewController.h"

#include <QDialog>
#include <QString>

class KRKButton;
class LanguageChooserViewController;
class QLabel;

// The modal question for the language of a translation file that names none: the chooser,
// a message, Cancel and OK (enabled once a language is chosen). Run it with exec(); it ends
// with kStopCode for OK and kAbortCode for Cancel or closing.
class ChooseLanguageWindowController : public QDialog, public KRKLanguageDelegate {
    Q_OBJECT
    Q_PROPERTY(bool isCodeEmpty READ isCodeEmpty NOTIFY isCodeEmptyChanged)
public:
    static constexpr int kStopCode = -1000;
    static constexpr int kAbortCode = -1001;

    explicit ChooseLanguageWindowController(QWidget* parent = nullptr);

    LanguageChooserViewController* chooserViewController() const { return m_chooser; }
    KRKButton* okButton() const { return m_ok; }
    KRKButton* cancelButton() const { return m_cancel; }
    // The chosen code after OK; empty after Cancel.
    QString selectedLanguage() const { return m_selectedLanguage; }
    bool isCodeEmpty() const { return m_isCodeEmpty; }

    void languageChanged(const QString& code) override;
    void okClicked();
    void cancelClicked();
    // Closing the window (Escape, the title bar) is Cancel.
    void reject() override;

signals:
    void isCodeEmptyChanged(bool empty);

private:
    void applyTheme();

    LanguageChooserViewController* m_chooser = nullptr;
    QLabel* m_message = nullptr;
    KRKButton* m_ok = nullptr;
    KRKButton* m_cancel = nullptr;
    QString m_selectedLanguage;
    bool m_isCodeEmpty = true;
};
