#pragma once

#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/AttributedString.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <optional>

// The one window Grab Text shows its text in: the text to read and edit, a switch between
// the recognised formatting and plain text (kept in "makePlainTextSetting"), Copy (rich and
// plain text on the clipboard, confirmed by a desktop notification) and Close. While a grab
// still reads, the window shows the text read so far, read-only, under a progress line with
// Stop; when the grab ends it becomes editable. Main thread only.
class OCRResultsWindow {
public:
    static constexpr const char* kMakePlainTextSettingKey = "makePlainTextSetting";

    static OCRResultsWindow& sharedWindow();
    // How a copy is confirmed; the desktop's notification server unless a test sets another.
    using Notifier = std::function<void(const QString& title, const QString& body)>;
    static void setNotifier(Notifier notifier);

    // Replaces the text and shows the window, editable.
    void showWithText(const Platform::AttributedString& text);

    // A grab that reads in pieces: the window shows with `text`, read-only, the progress line
    // and Stop (which calls `onStop`); `appendText` adds each later piece, `setProgress` moves
    // the line; `showWithText` ends it.
    void beginReading(const Platform::AttributedString& text, std::function<void()> onStop);
    void appendText(const Platform::AttributedString& text);
    void setProgress(int percentage);
    // Stop: the text shown so far stays, editable.
    void endReading();
    bool isReading() const { return m_reading; }

    // The actions (a null sender: called by the program, not by the user).
    void makePlainTextWithSender(QObject* sender);
    void copyTextWithSender(QObject* sender);
    void closeWindowWithSender(QObject* sender);

    // What the text view holds, with its fonts and colours.
    Platform::AttributedString textViewContents() const;
    const std::optional<Platform::AttributedString>& attributedText() const {
        return m_attributedText;
    }

    QWidget* window() const { return m_window; }
    QTextEdit* textView() const { return m_textView; }
    QCheckBox* plainTextButton() const { return m_plainTextButton; }
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* closeButton() const { return m_closeButton; }
    QPushButton* stopButton() const { return m_stopButton; }
    QLabel* progressLine() const { return m_progressLine; }

    // Every font at least `minimum` points, every line spacing at least 4.
    static Platform::AttributedString increaseFontSize(const Platform::AttributedString& text,
                                                       double minimum);

private:
    OCRResultsWindow();
    void displayText(const std::optional<Platform::AttributedString>& text, bool plain);
    void appendToView(const Platform::AttributedString& text);
    void textChanged();
    void themeDidChange();
    void showWindow();

    QPointer<QWidget> m_window;
    QPointer<QTextEdit> m_textView;
    QPointer<QCheckBox> m_plainTextButton;
    QPointer<QPushButton> m_copyButton;
    QPointer<QPushButton> m_closeButton;
    QPointer<QPushButton> m_stopButton;
    QPointer<QLabel> m_progressLine;
    QWidget* m_progressRow = nullptr;
    std::optional<Platform::AttributedString> m_attributedText;
    bool m_hasAddedPadding = false;
    bool m_reading = false;
    bool m_displaying = false; // changes the window makes itself are no edits
    std::function<void()> m_onStop;
    Platform::ObserverToken m_themeObservation;
};
