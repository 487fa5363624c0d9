#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class CombineViewController;
class ImageDocument;

// The Combine Images window: one for the application, a tool window of the editor window
// that stays above it without holding the rest of the program.
class CombineWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr int kCombineResponse = 1000;
    static constexpr int kCancelResponse = 1001;

    // None while a Combine Images window is showing, or for fewer than two or more than ten
    // documents; otherwise a window for them, not shown yet. The controller deletes itself
    // when its window closes.
    static CombineWindowController*
    createCombineWindowWithDocuments(const QList<std::shared_ptr<ImageDocument>>& documents,
                                     QWidget* parent = nullptr);
    static bool isShowing();
    // The window showing now, if any.
    static CombineWindowController* current();

    // Shows the window; `completion` runs once when it closes, however it closes.
    void showWithCompletion(std::function<void()> completion);
    std::shared_ptr<ImageDocument> combinedDocument() const;
    int response() const { return m_response; }
    QWidget* window() const { return m_window; }
    CombineViewController* contentViewController() const { return m_content; }

    ~CombineWindowController() override;

private:
    explicit CombineWindowController(QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeWithResponse(int response);
    void windowWillClose();

    QPointer<QWidget> m_window;
    CombineViewController* m_content = nullptr;
    std::function<void()> m_completion;
    int m_response = 0;
    bool m_closed = false;
};
