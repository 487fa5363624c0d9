/*
 * Builds the General pane the first time its view is asked for and ties its controls to stored
 * settings. User actions write either to the store shared with the capture helper or to the
 * editor's own store; observers on three shared keys then bring the controls in line, so a change
 * made elsewhere follows much the same path as a click. The way captures start is stored as two
 * booleans but handled here as one number from 0 to 2, which also picks the radio button, the
 * highlighted row and the preview picture. The constructor settles both store pointers first,
 * because the other methods use them without a null check.
 */
#include "QuorbitEditor/Preferences/GeneralPrefController.h"

#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Controls/HoverMatrix.h"
#include "QuorbitEditor/Controls/HyperlinkButton.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/Preferences/PreferenceImages.h"
#include "QuorbitEditor/Shell/UpdateClient.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

const QString kWindowKey = QString::fromLatin1(keySharedPref_ShowCaptureWindow);
const QString kMenuKey = QString::fromLatin1(keySharedPref_ShowCaptureMenu);
// Used both to place the radio buttons and to set the matrix's row geometry, so that buttons and
// highlight line up. Row 2 spans 52 to 78, and its button sits at 2 * 26 + 4 = 56.
constexpr int kMatrixRowHeight = 26;

// Tells its owner which row the mouse entered, for widgets that take the mouse themselves.
class EnterWatcher : public QObject {
public:
    // The watcher's parent is the widget it watches, so the two are destroyed together and the
    // callback cannot outlast the button.
    EnterWatcher(int row, std::function<void(int)> entered, QObject* parent)
        : QObject(parent), m_row(row), m_entered(std::move(entered)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Enter)
            m_entered(m_row);
        // False passes the event on, so the button still gets its own enter handling; true would
        // swallow it.
        return false;
    }

private:
    int m_row;
    std::function<void(int)> m_entered;
};

} // namespace

const QStringList& GeneralPrefController::suppressionKeys() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList keys = {
        QStringLiteral("suppressEditThemeWarning"),
        QStringLiteral("suppressFlattenWarning"),
        QStringLiteral("suppressInfoFlattenWarning"),
        QStringLiteral("suppressDeleteWarning"),
        QStringLiteral("SuppressKeepHelperRunningAlert"),
        QStringLiteral("systemColorTutorialShown"),
        QStringLiteral("SuppressMissingFilesAlertKey"),
        QStringLiteral("kDontShowStampSearchTermWarning"),
        QStringLiteral("autoSimplifyRegenerationSuppressionKey"),
        QStringLiteral("autoSimplifyRemovalSuppressionKey"),
    };
    return keys;
}

QPixmap GeneralPrefController::captureUIPreferenceImageForIndex(int index) {
    if (index < 0 || index > 2)
        return {};
    // A small desktop: the menu-bar item, the capture window's tab at the screen's edge, or both.
    QPixmap pixmap(168, 105);
    // A new pixmap has undefined content, which would otherwise show outside the rounded corners.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x55, 0x5b, 0x66));
    painter.setBrush(QColor(0x3a, 0x6e, 0xa5));
    // The half-pixel offset puts the one-pixel outline on pixel centres: the right edge falls at
    // 0.5 + 167 = 167.5, the middle of the last of 168 columns.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 167, 104), 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf2, 0xf2, 0xf2));
    // The menu bar lies just inside the outline and ends at y = 13, where the capture window's tab
    // begins.
    painter.drawRect(QRectF(1, 1, 166, 12));
    const QColor accent(0xe8, 0x5d, 0x2c);
    // The menu part, for menu only (0) and both (2): a dot in the bar with an open panel below it.
    if (index == 0 || index == 2) {
        painter.setBrush(accent);
        painter.drawEllipse(QRectF(140, 3, 8, 8));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(QRectF(106, 15, 56, 44), 3, 3);
        painter.setBrush(QColor(0xb0, 0xb6, 0xbf));
        // The lines start at y = 21, 30, 39 and 48; the last ends at 52, inside the panel, which
        // ends at 59.
        for (int line = 0; line < 4; ++line)
            painter.drawRect(QRectF(112, 21 + line * 9, 40, 4));
    }
    // The window part, for window only (1) and both (2). With both, its strip reaches x = 118 and
    // covers the left edge of the menu panel, which starts at 106, so it has to be drawn second.
    if (index == 1 || index == 2) {
        painter.setBrush(accent);
        painter.drawRoundedRect(QRectF(68, 13, 32, 9), 3, 3);
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(QRectF(50, 24, 68, 30), 4, 4);
        painter.setBrush(accent.lighter(130));
        // The circles start at x = 58, 78 and 98; the last ends at 112, within the strip.
        for (int button = 0; button < 3; ++button)
            painter.drawEllipse(QRectF(58 + button * 20, 31, 14, 14));
    }
    return pixmap;
}

GeneralPrefController::GeneralPrefController(Services services) : m_services(std::move(services)) {
    // A store left null falls back to the standard one, so both pointers may end up naming the
    // same object.
    if (!m_services.shared)
        m_services.shared = &Platform::UserDefaults::standardUserDefaults();
    if (!m_services.own)
        m_services.own = &Platform::UserDefaults::standardUserDefaults();
    // The pane may open before the queue is made; its choice still starts at the default.
    PendingInAppMessages::registerDefaults(*m_services.own);
}

GeneralPrefController::~GeneralPrefController() {
    // The pointer is guarded: if a parent has already destroyed the view it reads null here, and
    // the delete does nothing.
    delete m_view;
}

QIcon GeneralPrefController::paneIcon() const {
    return PreferenceImages::icon(QStringLiteral("GeneralPreferences"));
}

QString GeneralPrefController::humanReadablePaneName() const {
    return text("General");
}

// Window on with menu off gives 1, the reverse gives 0, and both on gives 2. Although const, this
// can write to the shared store when it finds both keys off, so a plain read may set off the key
// observers.
quint32 GeneralPrefController::captureUIDisplayMode() const {
    Platform::UserDefaults& shared = *m_services.shared;
    const bool window = shared.boolForKey(kWindowKey);
    const bool menu = shared.boolForKey(kMenuKey);
    if (window && !menu)
        return 1;
    if (!window && menu)
        return 0;
    if (!window && !menu) {
        // Never without a way to start a capture.
        shared.setBool(true, kWindowKey);
        // If an observer reads the mode straight after the first write, it finds window on and
        // menu off, gets 1 and writes nothing, so the repair does not start itself again.
        shared.setBool(true, kMenuKey);
    }
    return 2;
}

void GeneralPrefController::setCaptureUIDisplayMode(quint32 mode) {
    // The type is unsigned, so a negative id cast by the caller turns into a huge number and is
    // turned away here as well.
    if (mode > 2)
        return;
    Platform::UserDefaults& shared = *m_services.shared;
    // The window key first. Between the two writes both may read off: the matrix reads the
    // keys again only once both are written, or it would "repair" the half-made choice.
    m_writingMode = true;
    // Mode 0 stores window off and menu on, 1 stores window on and menu off, 2 stores both on.
    // Going from 1 to 0, this first write leaves both off until the next line.
    shared.setBool(mode != 0, kWindowKey);
    shared.setBool(mode != 1, kMenuKey);
    m_writingMode = false;
    // Observer calls made during the writes returned early, so the matrix is brought up to date
    // here.
    captureModeChanged();
}

void GeneralPrefController::captureModeChanged() {
    // Before the view is built the button array holds null pointers; buildView() calls this itself
    // once they are filled.
    if (!m_view || m_writingMode)
        return;
    // The result is 0, 1 or 2, so it is always a valid index into the three buttons. Checking a
    // button from code does not emit idClicked, so this does not write the setting back.
    const quint32 mode = captureUIDisplayMode();
    // Rows from the top: menu only, window only, both.
    if (QRadioButton* button = m_modeButtons.at(mode); !button->isChecked())
        button->setChecked(true);
}

void GeneralPrefController::themeChanged(int index) {
    // The row in the popup is itself the stored theme number, so the order of its items must stay
    // light, then dark.
    m_services.own->setInteger(index, QString::fromLatin1(kThemeKey));
    if (m_services.setTheme)
        m_services.setTheme(index);
}

void GeneralPrefController::messageOptionChanged(int tag) {
    PendingInAppMessages::setMessageSetting(*m_services.own, tag);
    // Posted after the setting is stored, so that a listener that reads it again finds the new
    // value.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(PendingInAppMessages::bannerNotificationsChanged));
}

void GeneralPrefController::resetDialogWarnings() {
    // A warning comes back only if its key is in this list, so a new "don't show again" key has to
    // be added there.
    for (const QString& key : suppressionKeys())
        m_services.own->setBool(false, key);
}

// Run by the observer on the shared key, not by the check box directly, so a change made outside
// this pane also reaches the login item and the box.
void GeneralPrefController::updateLaunchAtLoginSetting() {
    const bool keep = m_services.shared->boolForKey(QString::fromLatin1(kKeepHelperRunningKey));
    // The helper's next request to quit the editor comes from this switch: it is ignored once.
    m_services.own->setBool(true, QString::fromLatin1(kKeepHelperRunningChangedKey));
    if (m_services.setHelperLoginItem)
        m_services.setHelperLoginItem(keep);
    // Checking the box fires its toggled handler, which finds the store already equal and writes
    // nothing; the round ends there.
    if (m_keepRunning && m_keepRunning->isChecked() != keep)
        m_keepRunning->setChecked(keep);
}

void GeneralPrefController::loadMessageSetting() {
    const qint64 setting = PendingInAppMessages::storedMessageSetting(*m_services.own);
    // An exclusive group does not let its checked button be unchecked. With exclusivity off each
    // button can be set by itself, and a stored value outside 0 to 2 leaves none checked.
    m_messageGroup->setExclusive(false);
    for (int tag = 0; tag < 3; ++tag)
        m_messageButtons.at(tag)->setChecked(tag == setting);
    m_messageGroup->setExclusive(true);
}

void GeneralPrefController::showPreview(int index) {
    // Recorded even when there is no preview label yet, so previewIndex() gives the last row asked
    // for.
    m_previewIndex = index;
    if (m_preview)
        m_preview->setPixmap(captureUIPreferenceImageForIndex(index));
}

// The radio buttons take the mouse from the matrix below them, so their watchers report here and
// the highlight is moved by hand. The bare parts of a row go through the matrix's own handler,
// which changes just the preview.
void GeneralPrefController::mouseEnteredRow(int row) {
    if (m_hoverMatrix)
        m_hoverMatrix->setSelectedRow(row, true);
    showPreview(row);
}

void GeneralPrefController::paneWillShow() {
    // Hovering moves the preview and highlight without changing the setting, so each showing puts
    // both back on the stored choice. buildView() leaves the preview label empty, so the picture
    // appears when this runs after the view exists.
    const int selected = int(captureUIDisplayMode());
    showPreview(selected);
    if (m_hoverMatrix)
        m_hoverMatrix->setSelectedRow(selected, false);
}

QWidget* GeneralPrefController::paneView() {
    if (!m_view)
        buildView();
    return m_view;
}

void GeneralPrefController::buildView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("GeneralPrefs"));
    m_view = view;
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(24, 20, 24, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    int row = 0;
    // Reads the row at the time of the call and does not advance it; the control added afterwards
    // does, with row++. Each label must therefore come before its control.
    const auto label = [&](const char* title) {
        auto* l = new QLabel(text(title), view);
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setContentsMargins(0, 4, 0, 0);
        grid->addWidget(l, row, 0);
    };

    // Capture start: the matrix with its hover highlight, the preview beside it.
    label("Start captures from:");
    auto* matrix = new HoverMatrix(view);
    m_hoverMatrix = matrix;
    const char* modeTitles[] = {"Tray icon", "Capture window", "Both"};
    m_modeGroup = new QButtonGroup(view);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(text(modeTitles[i]), matrix);
        button->move(10, i * kMatrixRowHeight + 4);
        button->setObjectName(QStringLiteral("captureMode%1").arg(i));
        m_modeButtons.at(i) = button;
        // The group id equals the mode number, so a click can be passed straight on as the mode.
        m_modeGroup->addButton(button, i);
        button->installEventFilter(new EnterWatcher(
            i, [this](int r) { mouseEnteredRow(r); }, button));
    }
    matrix->setFixedSize(190, 3 * kMatrixRowHeight);
    matrix->configureWithMatrix(3, QSizeF(190, kMatrixRowHeight), 0);
    matrix->mouseDidEnterCellHandler = [this](int r) { showPreview(r); };
    // The view is the context object, so the connection ends when the view is destroyed.
    QObject::connect(m_modeGroup, &QButtonGroup::idClicked, view,
                     [this](int id) { setCaptureUIDisplayMode(quint32(id)); });
    auto* preview = new QLabel(view);
    preview->setObjectName(QStringLiteral("captureUIImageView"));
    preview->setFixedSize(168, 105);
    m_preview = preview;
    auto* captureRow = new QHBoxLayout;
    captureRow->addWidget(matrix, 0, Qt::AlignTop);
    captureRow->addSpacing(12);
    captureRow->addWidget(preview, 0, Qt::AlignTop);
    captureRow->addStretch();
    grid->addLayout(captureRow, row++, 1);

    label("Appearance:");
    auto* theme = new QComboBox(view);
    theme->addItems({text("Light"), text("Dark")});
    m_themePopup = theme;
    const qint64 themeIndex = m_services.own->integerForKey(QString::fromLatin1(kThemeKey));
    // Just 0 and 1 have a row. Another stored number, such as 2, shows an empty popup and stays
    // stored until the user picks a theme.
    theme->setCurrentIndex(themeIndex == 0 || themeIndex == 1 ? int(themeIndex) : -1);
    // This signal comes from a choice by the user, not from setCurrentIndex(), so showing the
    // stored theme does not apply it again.
    QObject::connect(theme, &QComboBox::activated, view,
                     [this](int index) { themeChanged(index); });
    grid->addWidget(theme, row++, 1, Qt::AlignLeft);

    label("In-app messages:");
    auto* messages = new QVBoxLayout;
    messages->setSpacing(4);
    m_messageGroup = new QButtonGroup(view);
    const char* messageTitles[] = {"None", "Tips only", "Tips and promotions"};
    for (int tag = 0; tag < 3; ++tag) {
        auto* button = new QRadioButton(text(messageTitles[tag]), view);
        m_messageButtons.at(tag) = button;
        m_messageGroup->addButton(button, tag);
        messages->addWidget(button);
    }
    QObject::connect(m_messageGroup, &QButtonGroup::idClicked, view,
                     [this](int tag) { messageOptionChanged(tag); });
    grid->addLayout(messages, row++, 1);

    label("Capture helper:");
    auto* keep = new QCheckBox(text("Keep capturing available when the editor is closed"), view);
    m_keepRunning = keep;
    // Set before the handler is connected, so loading the stored state does not count as a change.
    keep->setChecked(m_services.shared->boolForKey(QString::fromLatin1(kKeepHelperRunningKey)));
    QObject::connect(keep, &QCheckBox::toggled, view, [this](bool on) {
        if (m_services.shared->boolForKey(QString::fromLatin1(kKeepHelperRunningKey)) != on)
            m_services.shared->setBool(on, QString::fromLatin1(kKeepHelperRunningKey));
    });
    grid->addWidget(keep, row++, 1);

    label("Updates:");
    auto* updates = new QCheckBox(text("Check for updates automatically"), view);
    m_automaticUpdates = updates;
    // Without an updater the box is disabled and unchecked. The state is loaded before the
    // connection below, so it is not sent back to the updater.
    updates->setEnabled(m_services.updater != nullptr);
    updates->setChecked(m_services.updater && m_services.updater->automaticallyChecksForUpdates());
    QObject::connect(updates, &QCheckBox::toggled, view, [this](bool on) {
        if (m_services.updater)
            m_services.updater->setAutomaticallyChecksForUpdates(on);
    });
    grid->addWidget(updates, row++, 1);

    label("Warnings:");
    auto* reset = new QPushButton(text("Reset All Warnings"), view);
    reset->setObjectName(QStringLiteral("resetWarnings"));
    QObject::connect(reset, &QPushButton::clicked, view, [this] { resetDialogWarnings(); });
    grid->addWidget(reset, row++, 1, Qt::AlignLeft);

    auto* bottom = new QHBoxLayout;
    auto* link = new HyperlinkButton(view);
    link->setText(text("About sending usage data"));
    link->linkURL = VistrelKRVRedirecter::krvURLForTag(QStringLiteral("pemomoreinfo"));
    link->controlSize = HyperlinkButton::Small;
    const auto linkColour = [link] {
        link->fontColor = KRKThemeManager::sharedInstance().isDark() ? QColor(0x6c, 0xb4, 0xff)
                                                                     : QColor(Qt::blue);
        link->setupButton();
        link->update();
    };
    // Run once for the theme in force now; the observer runs it again after each change, as the
    // colour depends on isDark() at that moment.
    linkColour();
    m_themeToken = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [linkColour](const Platform::Notification&) { linkColour(); });
    bottom->addWidget(link);
    bottom->addStretch();
    HelpButton* help = HelpButton::fromLayout(view);
    help->setRedirectTarget(QStringLiteral("General_Preferences"));
    bottom->addWidget(help);
    grid->addLayout(bottom, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    // These two index the button arrays directly, so they must come after the loops that fill
    // them.
    loadMessageSetting();
    captureModeChanged();
    // Either key changing, here or in the helper, moves the matrix.
    m_windowKeyToken =
        m_services.shared->addObserver(kWindowKey, [this](const auto&) { captureModeChanged(); });
    m_menuKeyToken =
        m_services.shared->addObserver(kMenuKey, [this](const auto&) { captureModeChanged(); });
    m_keepRunningToken =
        m_services.shared->addObserver(QString::fromLatin1(kKeepHelperRunningKey),
                                       [this](const auto&) { updateLaunchAtLoginSetting(); });
    // Taken last, because the height hint has to count every row added above.
    view->setFixedSize(QSize(600, view->sizeHint().height()));
}
