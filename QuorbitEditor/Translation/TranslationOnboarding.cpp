/*
 * Builds the translation help: a list of topics and, laid over it, a page with the steps of the
 * chosen topic. Selecting a row runs showContent, which creates the page as a child, gives it the
 * topic and resizes the list widget to fit it. The page then moves between topics by itself
 * through showCurrentTopic, and its dismiss hands control back to dismissViewController, which
 * shrinks the widget and frees the rows. m_transitioning stays true for as long as a page covers
 * the list, so a second page cannot open meanwhile. Video calls go through functions looked up by
 * name in a plug-in, and the help works without them.
 */
#include "QuorbitEditor/Translation/TranslationOnboarding.h"

#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKDotControl.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/PlugIns.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The videos play through Qt Multimedia in a plug-in (HelpVideoPlugIn.cpp), loaded at the first
// page with a video; without it the player area stays empty (the loader logs why).
constexpr const char* kVideoPlugInFileName = "QuorbitHelpVideo.so";

// Function appears only in the return type, so callers must name it. Nothing checks it against the
// plug-in: the pointer type written at each call has to match the exported function exactly.
template <typename Function> Function videoCall(const char* symbol) {
    return Platform::PlugIns::resolveAs<Function>(QLatin1String(kVideoPlugInFileName), symbol);
}

QMediaPlayer* makeVideoPlayer(QWidget* area, QObject* owner) {
    using Make = QMediaPlayer* (*)(QWidget*, QObject*);
    // The lookup runs once, on the first call, and its result is kept even when it is null. A
    // plug-in that could not be loaded then is not tried again by this function.
    static const auto make = videoCall<Make>("quorbitMakeHelpVideoPlayer");
    return make ? make(area, owner) : nullptr;
}

void playVideo(QMediaPlayer* player, const QString& path) {
    using Play = void (*)(QMediaPlayer*, const QString*);
    static const auto play = videoCall<Play>("quorbitPlayHelpVideo");
    // The path crosses as a pointer to the caller's string, which is only sure to be valid during
    // the call.
    if (play)
        play(player, &path);
}

void pauseVideo(QMediaPlayer* player) {
    using Pause = void (*)(QMediaPlayer*);
    // Tested before the lookup, so pausing without a player never loads the plug-in. That lets
    // callers pause freely, as hideEvent and showCurrentTopic do.
    if (!player)
        return;
    static const auto pause = videoCall<Pause>("quorbitPauseHelpVideo");
    if (pause)
        pause(player);
}

// Shared by all steps pages and empty until setVideoFolder is called. An empty folder means that
// no video is looked for.
QString videoFolder;

// The look common to the topics and the steps: one column stretched to the full width, without
// headers, grid or frame. Selection is left to the caller, since topics can be chosen and steps
// cannot.
QTableWidget* makeTable(QWidget* parent, const QString& name) {
    auto* table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setColumnCount(1);
    table->horizontalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setFrameShape(QFrame::NoFrame);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

// A numbered row: the number (in a brand-coloured circle for the topics) beside the text.
QWidget* numberedCell(const QString& number, const QString& text, bool circle) {
    // Made without a parent; the table takes ownership when the cell is passed to setCellWidget.
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 2, 8, 2);
    auto* numberLabel = new QLabel(number);
    numberLabel->setObjectName(QStringLiteral("numberLabel"));
    numberLabel->setAlignment(Qt::AlignCenter);
    if (circle) {
        // The 12px radius in the style sheet is half of this 24 pixel side, which is what makes
        // the square a circle. Change the two together.
        numberLabel->setFixedSize(24, 24);
        const QColor bright = KRKThemeManager::sharedInstance().vistrelBrightColor();
        numberLabel->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 12px;")
                .arg(bright.name()));
    } else {
        // The fixed width lines up the step texts whatever the width of their numbers, and top
        // alignment keeps the number beside the first line of a wrapped step.
        numberLabel->setFixedWidth(22);
        numberLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    row->addWidget(numberLabel);
    row->addWidget(label, 1);
    return cell;
}

} // namespace

TranslationOnboardingViewController::TranslationOnboardingViewController(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TranslationOnboardingViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new ColoredBackgroundView(this);
    m_header->setObjectName(QStringLiteral("headerView"));
    m_header->setFixedHeight(36);
    auto* title = new QLabel(tr("Translation"), m_header);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->addWidget(title);
    m_table = makeTable(this, QStringLiteral("TranslationOnboardingTopics"));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    const QStringList labels = cellLabels();
    m_table->setRowCount(int(labels.size()));
    // Row numbers are the topic numbers: row 0 shows "1" and opens topic 0. The order of
    // cellLabels must therefore match the order of the titles, steps and videos of the steps page.
    for (int row = 0; row < labels.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem);
        m_table->setCellWidget(row, 0, numberedCell(QString::number(row + 1), labels[row], true));
        m_table->setRowHeight(row, 64);
    }
    layout->addWidget(m_header);
    layout->addWidget(m_table, 1);
    // Clearing the selection in dismissViewController also lands here, with no rows, and must not
    // open a page. While a page is up, m_transitioning blocks further selections.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = m_table->selectionModel()->selectedRows();
        if (!rows.isEmpty() && !m_transitioning)
            showContent(rows.first().row());
    });
    resize(360, kListHeight);
    applyTheme();
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            &TranslationOnboardingViewController::applyTheme);
}

QStringList TranslationOnboardingViewController::cellLabels() {
    return {tr("Extract callouts or text annotations for translation"),
            tr("Import translations and generate localized images")};
}

void TranslationOnboardingViewController::applyTheme() {
    const auto& theme = KRKThemeManager::sharedInstance();
    m_header->setBackgroundColor(theme.vistrelBrightColor());
    // The topics sit on the theme's panel; only the steps page keeps its white ground.
    QPalette palette = m_table->palette();
    palette.setColor(QPalette::Base, theme.mainPanelColor());
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    palette.setColor(QPalette::Text, theme.textColor());
    palette.setColor(QPalette::WindowText, theme.textColor());
    m_table->setPalette(palette);
}

void TranslationOnboardingViewController::showContent(int topic) {
    if (m_transitioning)
        return;
    m_transitioning = true;
    // The constructor already shows topic 0, and the next call switches to the requested one
    // before the page is measured.
    m_content = new TranslationOnboardingContentController(this);
    m_content->setCurrentOnboardingContent(topic);
    // The page takes its own preferred size but is never narrower than the list. With a hint of
    // 300 x 420 over a list 360 wide, the result is 360 x 420.
    const QSize page = m_content->sizeHint().expandedTo(QSize(width(), 0));
    m_content->setGeometry(QRect(QPoint(0, 0), page));
    m_content->show();
    m_content->raise();
    // Comes after m_content is set, because resizeToSize also stretches the page over the new
    // area.
    resizeToSize(page);
}

void TranslationOnboardingViewController::dismissViewController(
    TranslationOnboardingContentController* page) {
    // The width of the page is kept, so going back changes only the height: 360 x 420 becomes 360
    // x 200. Without a page the current width serves.
    const int pageWidth = page ? page->width() : width();
    if (page) {
        page->hide();
        // The call usually arrives from the click of a button inside this page, so deleting the
        // page at once would destroy the sender while its signal is still running.
        page->deleteLater();
    }
    resizeToSize(QSize(pageWidth, kListHeight));
    m_transitioning = false;
    // Without this the row just left would stay selected, and choosing it again would cause no
    // selection change and open nothing.
    m_table->clearSelection();
}

void TranslationOnboardingViewController::resizeToSize(const QSize& size) {
    // A fixed size rather than a plain resize, so that the pop-over has to follow it when it
    // adjusts. This also replaces the limits set for the previous page.
    setFixedSize(size);
    if (m_content)
        m_content->setGeometry(rect());
    if (m_popover)
        m_popover->adjustSize();
}

// The list widget is the parent, so the page lies inside it and dies with it. The theme and the
// first topic are applied last because both reach into the header, table, buttons and dots built
// before.
TranslationOnboardingContentController::TranslationOnboardingContentController(
    TranslationOnboardingViewController* presenting)
    : QWidget(presenting), m_presenting(presenting) {
    setObjectName(QStringLiteral("TranslationOnboardingContentController"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new ColoredBackgroundView(this);
    m_header->setObjectName(QStringLiteral("headerView"));
    auto* headerRow = new QHBoxLayout(m_header);
    m_headerText = new QLabel(m_header);
    m_headerText->setObjectName(QStringLiteral("headerText"));
    m_headerText->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    auto* close = new KRKButton(QStringLiteral("×"), m_header);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(tr("Back to the topics"));
    close->setBackgroundColor(Qt::transparent);
    close->setTextColor(Qt::white);
    connect(close, &QPushButton::clicked, this, &TranslationOnboardingContentController::dismiss);
    headerRow->addWidget(m_headerText, 1);
    headerRow->addWidget(close, 0, Qt::AlignTop);

    m_videoArea = new QWidget(this);
    m_videoArea->setObjectName(QStringLiteral("videoPlayer"));
    m_videoArea->setFixedHeight(160);
    auto* videoLayout = new QVBoxLayout(m_videoArea);
    videoLayout->setContentsMargins(0, 0, 0, 0);

    m_steps = new ColoredBackgroundView(this);
    m_steps->setObjectName(QStringLiteral("stepsBackgroundView"));
    auto* stepsLayout = new QVBoxLayout(m_steps);
    m_table = makeTable(m_steps, QStringLiteral("TranslationOnboardingSteps"));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // Text is black in every theme because applyTheme keeps the ground of the steps white.
    m_table->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    stepsLayout->addWidget(m_table);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(8, 6, 8, 8);
    m_previous = new KRKButton(tr("Previous"), this);
    m_previous->setObjectName(QStringLiteral("previousButton"));
    m_next = new KRKButton(tr("Next"), this);
    m_next->setObjectName(QStringLiteral("nextButton"));
    for (KRKButton* button : {m_previous, m_next}) {
        button->setBackgroundColor(Qt::transparent);
        button->setMinimumWidth(70);
    }
    m_dots = new KRKDotControl(this);
    // One dot per title, so the dots follow when a topic is added.
    m_dots->setNumberOfDots(int(onboardingTitles().size()));
    m_dots->setDisabledDotColor(QColor::fromRgbF(193.0 / 255.0, 193.0 / 255.0, 193.0 / 255.0, 1.0));
    connect(m_previous, &QPushButton::clicked, this,
            &TranslationOnboardingContentController::previous);
    connect(m_next, &QPushButton::clicked, this, &TranslationOnboardingContentController::next);
    footer->addWidget(m_previous);
    footer->addStretch(1);
    footer->addWidget(m_dots);
    footer->addStretch(1);
    footer->addWidget(m_next);

    layout->addWidget(m_header);
    layout->addWidget(m_videoArea);
    layout->addWidget(m_steps, 1);
    layout->addLayout(footer);
    applyTheme();
    connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, this,
            &TranslationOnboardingContentController::applyTheme);
    showCurrentTopic();
}

// Titles, steps and video names are parallel lists indexed by topic. The number of titles sets the
// range, and a shorter list elsewhere yields an empty entry through value() instead of failing.
QStringList TranslationOnboardingContentController::onboardingTitles() {
    return {tr("Extract callout or text\nannotations"),
            tr("Import translations\nto generate localized images")};
}

QList<QStringList> TranslationOnboardingContentController::onboardingContent() {
    return {
        {tr("From the library, select one or more VIST files with callouts or text annotations."),
         tr("Click the Translate button."),
         tr("Name your project and choose a save location. Then, click Extract."),
         tr("Send the file to a language service provider for translation or add the translations "
            "yourself.")},
        {tr("Go to File > Import/Export > Import Translation..."),
         tr("Select the translated .xliff file from your computer."),
         tr("Click Import. Your captures have been tagged with your project name and sorted by "
            "language.")}};
}

QStringList TranslationOnboardingContentController::onboardingVideos() {
    return {QStringLiteral("ExtractMAC"), QStringLiteral("ImportMAC")};
}

void TranslationOnboardingContentController::setVideoFolder(const QString& folder) {
    // Read each time a topic is shown, so a page already open notices a new folder at its next
    // change of topic.
    videoFolder = folder;
}

int TranslationOnboardingContentController::heightOfRow(const QString& step) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(13);
    const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, step);
    // The area of the single-line text divided by 300 estimates its height once wrapped to about
    // 300 pixels, and 25 is added as padding. A step of 620 x 16 gives 9920 / 300 = 33.07, plus
    // 25, cut to 58. One of 200 x 16 gives 10.67, is raised to 20 and ends at 45.
    return int(std::max(double(size.width()) * size.height() / 300.0, 20.0)) + 25;
}

void TranslationOnboardingContentController::applyTheme() {
    const auto& theme = KRKThemeManager::sharedInstance();
    m_header->setBackgroundColor(theme.vistrelBrightColor());
    m_steps->setBackgroundColor(Qt::white);
    m_previous->setTextColor(theme.vistrelBrightColor());
    m_next->setTextColor(theme.vistrelBlueColor());
    m_dots->setEnabledDotColor(theme.vistrelBrightColor());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    setPalette(palette);
}

void TranslationOnboardingContentController::setCurrentOnboardingContent(int topic) {
    // Out-of-range topics are pulled to the nearest end: with two topics, -1 becomes 0 and 5
    // becomes 1.
    m_current = std::clamp(topic, 0, int(onboardingTitles().size()) - 1);
    showCurrentTopic();
}

void TranslationOnboardingContentController::showCurrentTopic() {
    const int last = int(onboardingTitles().size()) - 1;
    m_dots->setSelectedDot(m_current);
    // The first topic has nothing before it, so the button is hidden there; the last one turns
    // Next into Done, which next() treats as leaving.
    m_previous->setVisible(m_current > 0);
    m_next->setText(m_current == last ? tr("Done") : tr("Next"));
    m_headerText->setText(onboardingTitles().value(m_current));
    const QStringList steps = onboardingContent().value(m_current);
    // The topics differ in their number of steps, four and three, so the rows are rebuilt from
    // scratch on each change.
    m_table->clearContents();
    m_table->setRowCount(int(steps.size()));
    for (int row = 0; row < steps.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem);
        m_table->setCellWidget(
            row, 0, numberedCell(QString::number(row + 1) + QLatin1Char('.'), steps[row], false));
        m_table->setRowHeight(row, heightOfRow(steps[row]));
    }
    // Pausing comes before the early return below; otherwise the previous topic's video would go
    // on playing under a topic that has none.
    pauseVideo(m_player);
    const QString video =
        QDir(videoFolder).filePath(onboardingVideos().value(m_current) + QStringLiteral(".mp4"));
    // The folder is tested by itself because QDir takes an empty path as the working directory,
    // where a file of the same name could be picked up. For topic 1 the file sought is
    // "ImportMAC.mp4" in the folder.
    if (videoFolder.isEmpty() || !QFileInfo(video).isFile())
        return; // no video shipped: the player area stays empty
    // Created at the first topic whose file exists and then reused. It stays null when the plug-in
    // is not available, and the next topic with a video tries again.
    if (!m_player)
        m_player = makeVideoPlayer(m_videoArea, this);
    if (m_player)
        playVideo(m_player, video);
}

void TranslationOnboardingContentController::previous() {
    if (m_current > 0)
        setCurrentOnboardingContent(m_current - 1);
}

void TranslationOnboardingContentController::next() {
    const int last = int(onboardingTitles().size()) - 1;
    // With two topics, Next on topic 0 moves to topic 1, and on topic 1 it ends the help: the
    // whole pop-over closes if there is one, otherwise the page gives way to the list.
    if (m_current < last) {
        setCurrentOnboardingContent(m_current + 1);
        return;
    }
    if (m_presenting && m_presenting->popover()) {
        m_presenting->popover()->close();
        return;
    }
    dismiss();
}

void TranslationOnboardingContentController::dismiss() {
    pauseVideo(m_player);
    if (m_presenting)
        m_presenting->dismissViewController(this);
}

void TranslationOnboardingContentController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Covers the ways of leaving that do not pass through dismiss, such as the pop-over closing
    // around the page, so that no video plays on unseen.
    pauseVideo(m_player);
}
