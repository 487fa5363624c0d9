/*
 * Builds and runs one checklist page. The constructor lays out the banner, a scrolling column of
 * rows and the footer, then hands each row its record through reloadData. Whether a task is done
 * is not kept in the page: a row asks the current services as it paints and passes the answer to
 * its button, which picks bezel and picture from it. A click on a row is counted and goes to the
 * tutorial viewer or the redirect opener. The refresh notice brings control back to reloadData,
 * whose updates make the rows paint again.
 */
#include "QuorbitEditor/Onboarding/OnboardingSubViewController.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Onboarding/OnboardingArtwork.h"
#include "QuorbitEditor/Onboarding/TutorialViewerController.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kBannerHeight = 150;
constexpr int kFooterHeight = 52;
// Onboarding::fittedPageHeight adds kPageChromeHeight to the rows' height, so the banner and
// footer, 150 + 52 = 202, have to match it; a change to one side alone stops the build here.
static_assert(kBannerHeight + kFooterHeight == Onboarding::kPageChromeHeight);
} // namespace

OnboardingButtonCell::OnboardingButtonCell(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(false);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// OnboardingCellView::paintEvent calls this whenever it draws a row with a key, so an unchanged
// state has to return without update(), or painting would keep asking for more painting.
void OnboardingButtonCell::setWatched(bool watched) {
    if (m_watched == watched)
        return;
    m_watched = watched;
    update();
}

// The done state wins over hovering: a ticked row keeps the same bezel under the pointer.
QColor OnboardingButtonCell::bezelColor() const {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    if (m_watched)
        return theme.popupBorderColor();
    return m_hovering ? theme.mainPanelColor() : theme.controlColor();
}

QString OnboardingButtonCell::imageName() const {
    const bool pressed = isDown();
    if (m_watched)
        return pressed ? QStringLiteral("editor-toolbarOnboardingCheckBoxPressed")
                       : QStringLiteral("editor-toolbarOnboardingCheckBox");
    return pressed ? QStringLiteral("editor-toolbarOnboardingCheckboxUncheckedPressed")
                   : QStringLiteral("editor-toolbarOnboardingCheckboxUnchecked");
}

void OnboardingButtonCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), bezelColor());
    const QImage image = OnboardingArtwork::imageNamed(imageName(), devicePixelRatioF());
    // In points, not pixels: at ratio 2 the 44 pixel picture counts as 22 wide, so its left edge
    // falls at width - 36 and 14 points stay free on the right.
    const QSizeF size = image.deviceIndependentSize();
    painter.drawImage(QPointF(width() - size.width() - 14, (height() - size.height()) / 2), image);
    if (hasFocus()) {
        painter.setPen(QPen(KRKThemeManager::sharedInstance().vistrelBlueColor(), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
}

void OnboardingButtonCell::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void OnboardingButtonCell::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

OnboardingTextField::OnboardingTextField(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(true);
}

void OnboardingTextField::paintEvent(QPaintEvent* event) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, KRKThemeManager::sharedInstance().textColor());
    setPalette(colours);
    QLabel::paintEvent(event);
}

OnboardingCellView::OnboardingCellView(QWidget* parent) : QWidget(parent) {
    setFixedHeight(Onboarding::kRowHeight);
    m_button = new OnboardingButtonCell(this);
    m_titleLabel = new OnboardingTextField(this);
    auto* layout = new QHBoxLayout(this);
    // The bottom margin leaves one point uncovered by the button, where the background shows as a
    // line between rows.
    layout->setContentsMargins(0, 0, 0, 1);
    layout->addWidget(m_button);
    // The title lies over the button, leaving the check box on the right clear.
    auto* overlay = new QHBoxLayout(m_button);
    // The check box begins 36 points from the right edge, 22 plus its margin of 14, so 48 leaves a
    // gap of 12 beside it.
    overlay->setContentsMargins(14, 0, 48, 0);
    // Adding the label to this layout makes it a child of the button, although it was created on
    // the row.
    overlay->addWidget(m_titleLabel);
    connect(m_button, &QAbstractButton::clicked, this, [this] { onboardingItemClicked(); });
}

void OnboardingCellView::setTask(const OnboardingTask& task) {
    // Keeps a missing entry apart from an empty one: onboardingItemClicked ignores a record that
    // lacks an entry, but takes an empty tutorial name as a request for the redirect.
    const auto entry = [&task](const char* key) -> std::optional<QString> {
        const auto found = task.constFind(QString::fromLatin1(key));
        return found == task.cend() ? std::nullopt : std::optional<QString>(*found);
    };
    title = entry(titleString);
    tutorialName = entry(tutorialNameString);
    learnMoreRedirect = entry(learnMoreRedirectString);
    pref = entry(prefString);
    m_button->setAccessibleName(title.value_or(QString()));
    update();
}

void OnboardingCellView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (title)
        m_titleLabel->setText(*title);
    if (pref)
        m_button->setWatched(Onboarding::isTaskComplete(OnboardingServices::current(), *pref));
}

void OnboardingCellView::onboardingItemClicked() {
    // All four entries have to be present, even if empty; otherwise the click is neither counted
    // nor acted on.
    if (!title || !tutorialName || !learnMoreRedirect || !pref)
        return;
    const OnboardingServices& services = OnboardingServices::current();
    if (services.collector)
        services.collector->incrementKey(QString::fromLatin1(Onboarding::kTutorialClicked),
                                         QString::fromLatin1(Onboarding::kUsageCategory));
    if (tutorialName->isEmpty()) {
        if (services.openRedirect)
            services.openRedirect(*learnMoreRedirect);
        return;
    }
    TutorialViewerController& viewer = TutorialViewerController::sharedTutorialController();
    // The viewer gets the store choice for the key from the same rule that isTaskComplete reads
    // by, so that the mark and the tick can meet in one store.
    viewer.loadHTMLTutorial(*tutorialName, *learnMoreRedirect, *pref,
                            Onboarding::prefInSharedDefaults(*pref));
    viewer.window()->setWindowTitle(*title);
}

OnboardingSubViewController::OnboardingSubViewController(const OnboardingList& list,
                                                         QWidget* parent)
    : QWidget(parent), m_items(list.tasks), m_showMoreTarget(list.showMoreTag) {
    setObjectName(QString::fromLatin1(onboardingSubViewControllerNibNameString));
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("OnboardingSubviewBackgroundView"));
    banner->setFixedHeight(kBannerHeight);
    banner->setAutoFillBackground(true);
    // The page's palettes take their theme colours once, at construction, while the rows' buttons
    // and titles ask the theme whenever they paint.
    QPalette bannerColours = banner->palette();
    bannerColours.setColor(QPalette::Window, theme.vistrelBrightColor());
    banner->setPalette(bannerColours);
    auto* bannerLayout = new QVBoxLayout(banner);
    bannerLayout->setContentsMargins(0, 0, 0, 8);
    auto* image = new QLabel(banner);
    image->setObjectName(QStringLiteral("onboardingImageView"));
    image->setAlignment(Qt::AlignCenter);
    image->setPixmap(QPixmap::fromImage(
        OnboardingArtwork::imageNamed(list.bannerImageName, devicePixelRatioF())));
    auto* text = new QLabel(banner);
    text->setObjectName(QStringLiteral("onboardingTextView"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setContentsMargins(16, 0, 16, 0);
    // A null text comes with a list that was not filled in, as listForIndex returns for an unknown
    // index.
    if (!list.bannerText.isNull())
        text->setText(list.bannerText);
    QPalette textColours = text->palette();
    textColours.setColor(QPalette::WindowText, Qt::white);
    text->setPalette(textColours);
    bannerLayout->addWidget(image);
    bannerLayout->addWidget(text, 1);
    layout->addWidget(banner);

    auto* table = new QScrollArea(this);
    table->setObjectName(QStringLiteral("tableView"));
    table->setFrameShape(QFrame::NoFrame);
    table->setWidgetResizable(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(table);
    rows->setAutoFillBackground(true);
    QPalette tableColours = rows->palette();
    tableColours.setColor(QPalette::Window, theme.darkPanelColor());
    rows->setPalette(tableColours);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Cells are made here, one per record and in the same order; reloadData relies on that and
    // pairs them by index.
    for (int row = 0; row < m_items.size(); ++row) {
        auto* cell = new OnboardingCellView(rows);
        cell->setObjectName(QString::fromLatin1(mainCellString));
        m_rows->addWidget(cell);
        m_cells.append(cell);
    }
    // Takes up the spare height below the last row, so that a short list stays at the top.
    m_rows->addStretch(1);
    table->setWidget(rows);
    layout->addWidget(table, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("footerView"));
    footer->setFixedHeight(kFooterHeight);
    footer->setAutoFillBackground(true);
    QPalette footerColours = footer->palette();
    footerColours.setColor(QPalette::Window, theme.mainPanelColor());
    footer->setPalette(footerColours);
    auto* footerLayout = new QHBoxLayout(footer);
    m_showMore = new QPushButton(QCoreApplication::translate("Onboarding", "Show More"), footer);
    m_showMore->setObjectName(QStringLiteral("showMore"));
    m_showMore->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 2px;"
                       " padding: 6px 18px; }")
            .arg(theme.inputPrimaryColor().name(), theme.textColor().name()));
    footerLayout->addStretch(1);
    footerLayout->addWidget(m_showMore);
    footerLayout->addStretch(1);
    layout->addWidget(footer);
    connect(m_showMore, &QPushButton::clicked, this, [this] { showMorePressed(); });

    reloadData();
    // The first fill does not count as a reload, so its increment is taken back and reloadCount
    // starts at 0.
    --m_reloads;
    // Registered last, when the cells exist for reloadData to fill. The callback uses this page,
    // so the token is a member and goes with it.
    if (Platform::NotificationCenter* center = OnboardingServices::current().center)
        m_refreshObserver =
            center->addObserver(QString::fromLatin1(Onboarding::kRefreshOnboardingList), nullptr,
                                [this](const Platform::Notification&) { reloadData(); });
}

OnboardingSubViewController::~OnboardingSubViewController() = default;

void OnboardingSubViewController::showMorePressed() {
    if (m_showMoreTarget.isEmpty())
        return;
    if (const auto& open = OnboardingServices::current().openRedirect)
        open(m_showMoreTarget);
}

// Reuses the cells made by the constructor and gives them the same records again. What matters on
// a refresh is the update, which makes each row read its completion key anew when it next paints.
void OnboardingSubViewController::reloadData() {
    ++m_reloads;
    for (int row = 0; row < m_cells.size(); ++row) {
        m_cells[row]->setTask(m_items[row]);
        m_cells[row]->update();
    }
}
