/*
 * Builds a preference pane once and keeps it in step with two settings stores: the application's
 * own, for the autosave folder and paste type, and the shared one, for sharing, port and name.
 * User edits are written to a store, and observers registered in paneView carry store changes back
 * to the controls. A new autosave folder goes from a warning sheet through a short timer to the
 * chooser, and the answer is checked before moveAutosavedDocsTo gets it. When the sharing setting
 * changes, m_tollmereBusy locks the port and name fields until updateTollmereControls runs. The
 * controls are QPointers, so the refresh methods can run with no view built.
 */
#include "QuorbitEditor/Preferences/AdvancedPrefController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Preferences/PreferenceImages.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The lookup key is the English wording itself, so rewording a string at a call also changes which
// table entry is looked up.
QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

// All four live in the shared store. kConnectKey is read as the on/off switch, while kStateKey is
// just observed, the state itself being read through vistrelConnectState().
const QString kConnectKey = QString::fromLatin1(keySharedPref_krvConnect);
const QString kStateKey = QString::fromLatin1(keySharedValue_VistrelConnectState);
const QString kPortKey = QString::fromLatin1(keySharedPref_krvConnectPort);
const QString kNameKey = QString::fromLatin1(keySharedPref_krvConnectFriendlyName);

// Gives two spellings of one folder the same string, so that paths can be compared.
// canonicalFilePath() follows links but returns an empty string for a path that does not exist;
// then the path is just tidied as text, so a missing "/a/b/../c" becomes "/a/c".
QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// The folder chooser: a folder the pane refuses keeps the dialog open with the reason.
class AutosaveFolderDialog : public QFileDialog {
public:
    explicit AutosaveFolderDialog(QWidget* parent) : QFileDialog(parent) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        // accept() below refuses a folder by returning early, which needs Qt's own dialog to still
        // be open at that point.
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
    }

    // Closes the dialog through the base call at the end, so each early return leaves it open for
    // another choice. The current autosave folder is turned down first; a name clash shows its
    // message before returning.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.isEmpty())
            return;
        Platform::Error error;
        if (!AdvancedPrefController::panelShouldEnableURL(chosen.first()))
            return;
        if (!AdvancedPrefController::panelValidateURL(chosen.first(), &error)) {
            Platform::Alert alert;
            alert.messageText = error.message;
            alert.runModal();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

// Fills in the standard stores and the system clock where the caller left null, so the other
// methods use these three pointers without testing them. The two std::function members may stay
// empty and are tested at each use.
AdvancedPrefController::AdvancedPrefController(Services services)
    : m_services(std::move(services)) {
    if (!m_services.shared)
        m_services.shared = &VistrelSharedUserDefaults::standardUserDefaults();
    if (!m_services.own)
        m_services.own = &Platform::UserDefaults::standardUserDefaults();
    if (!m_services.clock)
        m_services.clock = &Platform::Clock::system();
}

// The tokens are released while the controls their callbacks touch still exist. The view is
// deleted here in the body, before the members are destroyed, because the port field holds a raw
// pointer to m_formatterHandler. If a parent widget has already destroyed the view, the QPointer
// is null and the delete does nothing.
AdvancedPrefController::~AdvancedPrefController() {
    m_tokens.clear();
    delete m_view;
}

QIcon AdvancedPrefController::paneIcon() const {
    return PreferenceImages::icon(QStringLiteral("AdvancedPreferences"));
}

QString AdvancedPrefController::humanReadablePaneName() const {
    return text("Advanced");
}

// Both sides are resolved first, so a link that leads to the current autosave folder is refused
// like the folder itself.
bool AdvancedPrefController::panelShouldEnableURL(const QString& folder) {
    return resolved(folder) != resolved(AutoSaveDirectoryHelper::autoSaveDirectory());
}

// Looks for an entry called like the autosave folder inside the chosen one: for "/data" and a
// folder name "Saves" it tests "/data/Saves". Nothing there, or a directory, passes; a plain file
// fails and fills the error with a message naming it.
bool AdvancedPrefController::panelValidateURL(const QString& folder, Platform::Error* error) {
    const QString name = AutoSaveDirectoryHelper::autoSaveDirectoryFolderName();
    const QFileInfo inside(QDir(folder).filePath(name));
    // A folder there is merged by the move; a file there would be lost.
    if (inside.exists() && !inside.isDir())
        return Platform::fail(
            error, QStringLiteral("NSOSStatusErrorDomain"), -48,
            Platform::format(text("A file named %@ already exists in this location."), name));
    return true;
}

// Asks for confirmation and then hands over to showChooseDirectorySheet. "Change Path" has to stay
// first in the button list, since the callback tests for the first button and treats every other
// response as a cancel.
void AdvancedPrefController::chooseAutosaveLocation() {
    Platform::Alert alert;
    alert.messageText = text("Are you sure you want to change this path?");
    alert.informativeText =
        text("We recommend selecting a local drive. You may experience an issue if you "
             "select a network drive or temporary disk.");
    alert.buttons = {text("Change Path"), text("Cancel")};
    alert.beginSheet(m_view ? m_view->window() : nullptr, [this](int response, bool) {
        if (response != Platform::Alert::kFirstButtonReturn)
            return;
        // Opening the chooser from a timer lets the sheet's callback return first, rather than
        // running a second modal dialog inside it.
        m_chooserTimer = m_services.clock->schedule(std::chrono::milliseconds(100),
                                                    [this] { showChooseDirectorySheet(); });
    });
}

void AdvancedPrefController::showChooseDirectorySheet() {
    // The autosave folder is moved as a whole into the chosen one, so browsing starts in its
    // parent: for "/home/u/Saves" that is "/home/u".
    const QString start =
        QFileInfo(resolved(AutoSaveDirectoryHelper::autoSaveDirectory())).absolutePath();
    QString chosen;
    if (m_services.chooseFolder) {
        chosen = m_services.chooseFolder(start);
    } else {
        AutosaveFolderDialog dialog(m_view ? m_view->window() : nullptr);
        dialog.setDirectory(start);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    // An injected chooser does not pass through AutosaveFolderDialog::accept, so both checks are
    // made here for either source. An empty string means the choice was cancelled. No message is
    // shown at this point, hence the null error.
    if (chosen.isEmpty() || !panelShouldEnableURL(chosen) || !panelValidateURL(chosen, nullptr))
        return;
    if (m_services.moveAutosavedDocsTo)
        m_services.moveAutosavedDocsTo(chosen);
}

// An unset or empty preference reads as PNG without being written back, so the store keeps no
// value until the user picks one.
QString AdvancedPrefController::pasteType() const {
    const QString stored = m_services.own->stringForKey(QStringLiteral("pasteDragFileType"));
    return stored.isEmpty() ? QStringLiteral("public.png") : stored;
}

void AdvancedPrefController::setPasteType(const QString& type) {
    m_services.own->setObject(type, QStringLiteral("pasteDragFileType"));
}

// Rebuilds the list and the popup from the types the pasteboard can write, with the type
// identifier as item data next to the readable title. The popup must already exist. Filling it
// stores nothing, because paneView saves on activated, which Qt emits for a user's choice and not
// for setCurrentIndex.
void AdvancedPrefController::setupPasteDragFileTypePopup() {
    m_pasteTypes.clear();
    for (const QString& uti : PasteboardManager::writableUTIs())
        m_pasteTypes.append(QVariantMap{
            {QStringLiteral("title"), DocumentFileTypes::humanReadableStringForUTIType(uti)},
            {QStringLiteral("uti"), uti}});
    m_pastePopup->clear();
    for (const QVariant& entry : m_pasteTypes) {
        const QVariantMap map = entry.toMap();
        m_pastePopup->addItem(map.value(QStringLiteral("title")).toString(),
                              map.value(QStringLiteral("uti")));
    }
    // findData gives -1 when the stored type is not among the writable ones, and the popup then
    // shows no selection instead of a wrong one.
    m_pastePopup->setCurrentIndex(m_pastePopup->findData(pasteType()));
}

// Governs the name field as well as the port: both can be edited while sharing is off and no
// switch is in progress.
bool AdvancedPrefController::canEditTollmerePort() const {
    return !m_tollmereBusy && !m_services.shared->boolForKey(kConnectKey);
}

// Touches the fields just when the flag really changes, so a caller that has altered the sharing
// setting alone must enable them itself, as updateTollmereControls does.
void AdvancedPrefController::setTollmereBusy(bool busy) {
    if (busy == m_tollmereBusy)
        return;
    m_tollmereBusy = busy;
    if (m_portField)
        m_portField->setEnabled(canEditTollmerePort());
    if (m_nameField)
        m_nameField->setEnabled(canEditTollmerePort());
}

// Changes the store and no control; the button text, light and fields follow through the observers
// set up in paneView.
void AdvancedPrefController::toggleTollmereState() {
    m_services.shared->setVistrelConnectEnabled(!m_services.shared->vistrelConnectEnabled());
}

// A name needs at least one character other than a space before the sharing button can be pressed:
// "   " disables it, "My Mac" enables it. The text is not saved here; that waits for
// editingFinished.
void AdvancedPrefController::tollmereFriendlyTextChanged() {
    if (!m_nameField || !m_onOffButton)
        return;
    QString name = m_nameField->text();
    name.remove(QLatin1Char(' '));
    m_onOffButton->setEnabled(!name.isEmpty());
}

// Any state other than 0, 1 or 2 falls to yellow. The name is kept even when there is no label, so
// statusImageName() answers either way.
void AdvancedPrefController::refreshVistrelConnectState() {
    switch (m_services.shared->vistrelConnectState()) {
    case 0:
        m_statusImageName = QStringLiteral("orbGray");
        break;
    case 1:
        m_statusImageName = QStringLiteral("orbGreen");
        break;
    case 2:
        m_statusImageName = QStringLiteral("orbRed");
        break;
    default:
        m_statusImageName = QStringLiteral("orbYellow");
        break;
    }
    if (m_statusImage)
        m_statusImage->setPixmap(PreferenceImages::orb(m_statusImageName));
}

void AdvancedPrefController::refreshToolTips() {
    if (!m_portField || !m_nameField)
        return;
    if (m_services.shared->boolForKey(kConnectKey)) {
        m_portField->setToolTip(text("Turn Off Sharing to change this option."));
        m_nameField->setToolTip(text("Turn Off Sharing to change this option."));
    } else {
        m_portField->setToolTip(text("Enter port number for connecting Vistrel to Korvane Tavix."));
        m_nameField->setToolTip(text("Enter name for Vistrel to appear in Korvane Tavix."));
    }
}

// Brings light, tool tips, texts and locks in line with the shared store in one pass, replacing
// "Busy..." with the real status. The state and status labels are used under the test for the
// button because paneView creates all three in the same view.
void AdvancedPrefController::updateTollmereControls() {
    refreshVistrelConnectState();
    refreshToolTips();
    if (m_onOffButton) {
        const bool on = m_services.shared->boolForKey(kConnectKey);
        m_onOffButton->setText(on ? text("Turn Off Sharing") : text("Turn On Sharing"));
        m_stateText->setText(on ? text("Mobile Sharing: On") : text("Mobile Sharing: Off"));
        m_statusText->setText(
            on ? text("Mobile devices can send files to Vistrel via your network connection.")
               : text("Mobile devices cannot send files to Vistrel."));
    }
    // When the pane is first built the flag is already false and this call returns at once, so the
    // fields are set again below from the current sharing setting.
    setTollmereBusy(false);
    if (m_portField)
        m_portField->setEnabled(canEditTollmerePort());
    if (m_nameField)
        m_nameField->setEnabled(canEditTollmerePort());
}

void AdvancedPrefController::refreshAutosavePath() {
    if (!m_pathControl)
        return;
    // The whole path in the tool tip; the field shows its ends.
    const QString path = resolved(AutoSaveDirectoryHelper::autoSaveDirectory());
    m_pathControl->setToolTip(path);
    // The label is fixed at 360 pixels wide, so the text is shortened in the middle to fit 340,
    // leaving room for the frame.
    m_pathControl->setText(m_pathControl->fontMetrics().elidedText(path, Qt::ElideMiddle,
                                                                   m_pathControl->width() - 20));
}

// Builds the pane on the first call and returns the same widget afterwards. Controls come first,
// then the observers, then the refresh calls that fill in whatever was left blank. Each connection
// uses the view as its context, so Qt drops it when the view goes.
QWidget* AdvancedPrefController::paneView() {
    if (m_view)
        return m_view;
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("AdvancedPrefs"));
    m_view = view;
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(24, 20, 24, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    int row = 0;
    // Reads row by reference and leaves it alone; the control added after the label advances it
    // with row++. A label therefore has to come before its control. The status text has no label
    // and takes a row of its own.
    const auto label = [&](const char* title) {
        auto* l = new QLabel(text(title), view);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, 0);
    };

    label("Autosave folder:");
    auto* pathRow = new QHBoxLayout;
    auto* path = new QLabel(view);
    path->setObjectName(QStringLiteral("pathControl"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setFrameShape(QFrame::StyledPanel);
    path->setFixedWidth(360);
    m_pathControl = path;
    pathRow->addWidget(path, 1);
    auto* changeButton = new QPushButton(text("Change..."), view);
    QObject::connect(changeButton, &QPushButton::clicked, view,
                     [this] { chooseAutosaveLocation(); });
    pathRow->addWidget(changeButton);
    grid->addLayout(pathRow, row++, 1);

    label("Paste and drag images as:");
    auto* paste = new QComboBox(view);
    m_pastePopup = paste;
    grid->addWidget(paste, row++, 1, Qt::AlignLeft);

    label("Mobile sharing:");
    auto* stateRow = new QHBoxLayout;
    auto* orb = new QLabel(view);
    orb->setFixedSize(14, 14);
    m_statusImage = orb;
    stateRow->addWidget(orb);
    auto* state = new QLabel(view);
    QFont bold = state->font();
    bold.setBold(true);
    state->setFont(bold);
    m_stateText = state;
    stateRow->addWidget(state);
    stateRow->addStretch();
    auto* onOff = new QPushButton(view);
    onOff->setObjectName(QStringLiteral("tollmereOnOffButton"));
    m_onOffButton = onOff;
    QObject::connect(onOff, &QPushButton::clicked, view, [this] { toggleTollmereState(); });
    stateRow->addWidget(onOff);
    grid->addLayout(stateRow, row++, 1);
    auto* status = new QLabel(view);
    status->setWordWrap(true);
    m_statusText = status;
    grid->addWidget(status, row++, 1);

    label("Port:");
    auto* port = new NumberField(view);
    port->setObjectName(QStringLiteral("tollmerePortEditField"));
    // Accepts whole numbers from 1024 to 65535. Grouping is off so that a port reads 50000 and not
    // 50,000.
    auto formatter = std::make_shared<NumberFormatter>();
    formatter->minimum = kMinimumPort;
    formatter->maximum = kMaximumPort;
    formatter->allowsFloats = false;
    formatter->usesGroupingSeparator = false;
    port->setFormatter(formatter);
    m_formatterHandler = std::make_unique<ControlFormatterErrorHandler>();
    // The field gets a plain pointer; the controller owns the handler and keeps it for longer than
    // the view.
    port->setDelegate(m_formatterHandler.get());
    port->setDoubleValue(double(m_services.shared->integerForKey(kPortKey)));
    port->setFixedWidth(90);
    m_portField = port;
    QObject::connect(port, &NumberField::valueEdited, view, [this](double value) {
        // Comparing first avoids writing an unchanged port, which would needlessly involve the
        // store's observers.
        if (m_services.shared->integerForKey(kPortKey) != qint64(value))
            m_services.shared->setInteger(qint64(value), kPortKey);
    });
    grid->addWidget(port, row++, 1, Qt::AlignLeft);

    label("Name shown on phones:");
    auto* name = new QLineEdit(view);
    name->setObjectName(QStringLiteral("tollmereFriendlyNameField"));
    name->setText(m_services.shared->stringForKey(kNameKey));
    m_nameField = name;
    QObject::connect(name, &QLineEdit::textChanged, view,
                     [this] { tollmereFriendlyTextChanged(); });
    // Qt emits editingFinished on Return and also on loss of focus, so the comparison keeps an
    // unchanged name from being stored again.
    QObject::connect(name, &QLineEdit::editingFinished, view, [this] {
        if (m_nameField && m_services.shared->stringForKey(kNameKey) != m_nameField->text())
            m_services.shared->setObject(m_nameField->text(), kNameKey);
    });
    grid->addWidget(name, row++, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    HelpButton* help = HelpButton::fromLayout(view);
    help->setRedirectTarget(QStringLiteral("Advanced_Preferences"));
    bottom->addWidget(help);
    grid->addLayout(bottom, row++, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    setupPasteDragFileTypePopup();
    QObject::connect(paste, &QComboBox::activated, view, [this](int index) {
        if (m_pastePopup)
            setPasteType(m_pastePopup->itemData(index).toString());
    });
    m_tokens.push_back(
        m_services.own->addObserver(AutoSaveDirectoryHelper::keyForAutoSaveDirectoryPref(),
                                    [this](const auto&) { refreshAutosavePath(); }));
    m_tokens.push_back(m_services.shared->addObserver(
        kStateKey, [this](const auto&) { updateTollmereControls(); }));
    // Locks the fields at once, then lets updateTollmereControls read the settled state a second
    // later. Another change replaces m_refreshTimer with a new one.
    m_tokens.push_back(m_services.shared->addObserver(kConnectKey, [this](const auto&) {
        // The port stays locked until the helper has had a second to switch.
        setTollmereBusy(true);
        if (m_statusText)
            m_statusText->setText(text("Busy..."));
        m_refreshTimer = m_services.clock->schedule(std::chrono::seconds(1),
                                                    [this] { updateTollmereControls(); });
    }));
    m_tokens.push_back(m_services.shared->addObserver(kPortKey, [this](const auto& change) {
        // While the user is typing in the field, a change from the store must not overwrite the
        // half-entered number.
        if (m_portField && !m_portField->hasFocus())
            m_portField->setDoubleValue(change.newValue.toDouble());
    }));
    refreshAutosavePath();
    updateTollmereControls();
    // The name was set before textChanged was connected, so the button's first enabled state has
    // to be worked out by hand.
    tollmereFriendlyTextChanged();
    // Comes last because the height is taken from the size hint, which depends on the texts filled
    // in above.
    view->setFixedSize(QSize(640, view->sizeHint().height()));
    return m_view;
}
