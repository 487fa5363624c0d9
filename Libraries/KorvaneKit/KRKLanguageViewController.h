#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;

// Told of every language the person picks.
class KRKLanguageDelegate {
public:
    virtual ~KRKLanguageDelegate() = default;
    virtual void languageChanged(const QString& code) = 0;
};

// The language picker: a search field over the languages ICU knows (its available locales,
// codes written with dashes), each named in the user's own language. A pick (click, or Return
// in the search field for the first name starting with its text)
// goes to the delegate.
class KRKLanguageViewController : public QWidget {
    Q_OBJECT
public:
    explicit KRKLanguageViewController(QWidget* parent = nullptr);

    void setDelegate(KRKLanguageDelegate* delegate) { m_delegate = delegate; }
    // Shows `code` as chosen without telling the delegate; an unknown code selects nothing.
    void setCurrentLanguageCode(const QString& code);
    QString currentLanguageCode() const;

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    // Picks `code` as the person would.
    bool pickLanguageCode(const QString& code);

    // The name of `code` in the user's language (ICU); empty when ICU has none for it.
    static QString displayNameForCode(const QString& code);
    // (code, name) of every language, sorted by name; made once per process and locale.
    static const QList<QPair<QString, QString>>& availableLanguages();

private:
    void filter(const QString& text);

    KRKLanguageDelegate* m_delegate = nullptr;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
};
