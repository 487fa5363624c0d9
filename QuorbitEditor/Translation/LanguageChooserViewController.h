#pragma once

#include "Libraries/KorvaneKit/KRKLanguageViewController.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

// The language picker with a label naming the chosen language in the user's own language
// (or a placeholder when it has no name). Each pick goes on to the language delegate.
class LanguageChooserViewController : public QWidget, public KRKLanguageDelegate {
    Q_OBJECT
public:
    explicit LanguageChooserViewController(QWidget* parent = nullptr);

    KRKLanguageViewController* languagePicker() const { return m_picker; }
    QLabel* languageLabel() const { return m_languageLabel; }
    QString currentLanguage() const { return m_currentLanguage; }
    // True once the person picked a language here (presetting one is no pick).
    bool userPickedLanguage() const { return m_picked; }
    void setLanguageDelegate(KRKLanguageDelegate* delegate) { m_delegate = delegate; }

    void languageChanged(const QString& code) override;

protected:
    // Whether the labels follow the theme; a host that colours them itself turns it off first.
    void setSupportTheme(bool support);
    void setCurrentLanguage(const QString& code, const QString& placeholder);
    void applyTheme();

private:
    KRKLanguageViewController* m_picker = nullptr;
    QLabel* m_languageLabel = nullptr;
    QLabel* m_languageCodeLabel = nullptr;
    QString m_currentLanguage;
    bool m_supportTheme = true;
    bool m_picked = false;
    KRKLanguageDelegate* m_delegate = nullptr;
    QMetaObject::Connection m_theme;
};
