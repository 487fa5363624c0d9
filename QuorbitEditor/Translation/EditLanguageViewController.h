#pragma once

#include "QuorbitEditor/Translation/LanguageChooserViewController.h"

#include <QStringList>

// The language chooser bound to library files: it shows the language the project files
// share and, when it goes away, writes the language the person picked to those of them
// whose language differs. Files other than projects are not edited.
class EditLanguageViewController : public LanguageChooserViewController {
    Q_OBJECT
public:
    explicit EditLanguageViewController(const QStringList& fileURLs, QWidget* parent = nullptr);
    ~EditLanguageViewController() override;

    const QStringList& currentFileURLs() const { return m_files; }
    // The code every file carries; empty when one has none or two differ.
    static QString commonLanguageCode(const QStringList& files);
    // Writes the picked code (nothing when none was picked). Called when the view goes
    // away; the files written are returned.
    QStringList writeLanguage();

signals:
    // The files whose language was just written.
    void languageWritten(const QStringList& files);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QStringList m_files;
    QString m_writtenCode;
};
