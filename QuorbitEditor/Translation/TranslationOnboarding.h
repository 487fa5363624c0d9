#pragma once

#include "Libraries/KorvaneKit/KRKPopover.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class ColoredBackgroundView;
class KRKButton;
class KRKDotControl;

class QLabel;
class QMediaPlayer;
class QTableWidget;

class TranslationOnboardingContentController;

// The translation help in a pop-over. Its first page lists the two topics; choosing one lays
// the steps page of that topic over it (numbered steps, a looping video when the build ships
// one, page dots, Previous and Next / Done). The pop-over follows the page's size.
class TranslationOnboardingViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListHeight = 200;

    explicit TranslationOnboardingViewController(QWidget* parent = nullptr);

    void setPopover(KRKPopover* popover) { m_popover = popover; }
    KRKPopover* popover() const { return m_popover; }
    QTableWidget* tableView() const { return m_table; }
    TranslationOnboardingContentController* contentController() const { return m_content; }
    bool transitioningViews() const { return m_transitioning; }
    static QStringList cellLabels();

    // The steps page of `topic` over the list, as choosing its row does.
    void showContent(int topic);
    // Back to the list: the page goes, the pop-over returns to the list's size, the row is
    // free to be chosen again.
    void dismissViewController(TranslationOnboardingContentController* page);
    void resizeToSize(const QSize& size);

private:
    void applyTheme();

    ColoredBackgroundView* m_header = nullptr;
    QTableWidget* m_table = nullptr;
    QPointer<KRKPopover> m_popover;
    QPointer<TranslationOnboardingContentController> m_content;
    bool m_transitioning = false;
};

class TranslationOnboardingContentController : public QWidget {
    Q_OBJECT
public:
    explicit TranslationOnboardingContentController(
        TranslationOnboardingViewController* presenting);

    static QStringList onboardingTitles();
    static QList<QStringList> onboardingContent();
    static QStringList onboardingVideos();
    // max(w x h / 300, 20) + 25 for the step drawn on one line in the 13-point system font.
    static int heightOfRow(const QString& step);
    // Where the help videos are looked for ("<name>.mp4"); the build ships none.
    static void setVideoFolder(const QString& folder);

    int currentOnboardingContent() const { return m_current; }
    void setCurrentOnboardingContent(int topic);
    QTableWidget* tableView() const { return m_table; }
    QLabel* headerText() const { return m_headerText; }
    KRKButton* previousButton() const { return m_previous; }
    KRKButton* nextButton() const { return m_next; }
    KRKDotControl* dotControl() const { return m_dots; }
    QWidget* videoPlayer() const { return m_videoArea; }
    QMediaPlayer* player() const { return m_player; }

    void previous();
    void next();
    void dismiss();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void showCurrentTopic();
    void applyTheme();

    QPointer<TranslationOnboardingViewController> m_presenting;
    ColoredBackgroundView* m_header = nullptr;
    QLabel* m_headerText = nullptr;
    ColoredBackgroundView* m_steps = nullptr;
    QTableWidget* m_table = nullptr;
    KRKButton* m_previous = nullptr;
    KRKButton* m_next = nullptr;
    KRKDotControl* m_dots = nullptr;
    QWidget* m_videoArea = nullptr;
    QMediaPlayer* m_player = nullptr;
    int m_current = 0;
};
