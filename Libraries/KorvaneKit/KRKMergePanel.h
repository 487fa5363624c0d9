#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QComboBox;
class QFileDialog;
class QWidget;

// The sheet that asks for a translated file to import: the toolkit's own open dialog with an
// accessory row (the language pop-up, "As in the file" first and then every language, and a
// help button). It deletes itself once it has answered.
class KRKMergePanel : public QObject {
    Q_OBJECT
public:
    // The chosen file (empty: cancelled) and the chosen language (empty: as in the file).
    using Completion = std::function<void(const QString& file, const QString& languageCode)>;

    static KRKMergePanel* krkMergePanel(QWidget* parent);

    void setHelpButtonPressedBlock(std::function<void()> block) { m_help = std::move(block); }
    // Window-modal over `window`; `completion` runs once, on the main thread.
    void beginSheetModalForWindow(QWidget* window, Completion completion);

    QFileDialog* dialog() const { return m_dialog; }
    QComboBox* languagePopUp() const { return m_language; }

private:
    explicit KRKMergePanel(QWidget* parent);

    QPointer<QFileDialog> m_dialog;
    QComboBox* m_language = nullptr;
    std::function<void()> m_help;
};
