#pragma once

#include <QPointer>
#include <QWidget>

class KRKButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The small window that tells the person what the uploader's set-up is doing. One at a time:
// closing it drops it, and the next request builds a new one. Main thread only.
class UploaderStatusWindow : public QWidget {
    Q_OBJECT
public:
    enum ViewState : quint32 { Configuring = 0, Configured = 1, Error = 2, Update = 3 };

    static UploaderStatusWindow* sharedStatusWindow();
    // The shown window, none when it is closed.
    static UploaderStatusWindow* existingStatusWindow();

    void setViewState(quint32 state);
    quint32 currentState() const { return m_currentState; }
    void showWindow();
    void closeWindow();

    QLabel* iconView() const { return m_iconView; }
    QLabel* headerLabel() const { return m_headerLabel; }
    QLabel* subtextLabel() const { return m_subtextLabel; }
    QProgressBar* spinner() const { return m_spinner; }
    KRKButton* closeButton() const { return m_closeButton; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit UploaderStatusWindow(QWidget* over);
    void configureView();

    QLabel* m_iconView = nullptr;
    QLabel* m_headerLabel = nullptr;
    QLabel* m_subtextLabel = nullptr;
    QProgressBar* m_spinner = nullptr;
    KRKButton* m_closeButton = nullptr;
    QVBoxLayout* m_constraints = nullptr;
    quint32 m_currentState = Configuring;
    int m_closeGeneration = 0;
};
