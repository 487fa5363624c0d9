/*
 * Builds the Keyboard pane: a shortcut recorder for each of eight capture modes and, on Wayland,
 * each mode's command line with a button that adds them to the desktop's settings. Finished
 * recordings and the restore button go to m_controller, which gets the fields in the order of its
 * modes. The Wayland parts are there from the start while a portal is asked whether it offers
 * global shortcuts; if it does, hideCommands() turns the pane into the plain one. Labels, modes
 * and fields share one index, so their orders must agree.
 */
#include "QuorbitEditor/Preferences/KeyboardPrefPane.h"

#include "Common/VistrelHotkeys/CaptureCommands.h"
#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/DesktopShortcutSettings.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalGlobalShortcuts.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Preferences/PreferenceImages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

// The fields' labels, in the order of the modes.
const char* const kLabels[] = {
    "Capture with current preset:",  "All-in-One:",          "Image:", "Window:", "Menu:", "Video:",
    "Start/Pause/Resume recording:", "Repeat last capture:",
};

} // namespace

KeyboardPrefPane::KeyboardPrefPane(HotkeyManager& manager, Platform::UserDefaults* store)
    : m_controller(manager, store) {}

KeyboardPrefPane::~KeyboardPrefPane() {
    delete m_view;
}

QIcon KeyboardPrefPane::paneIcon() const {
    return PreferenceImages::icon(QStringLiteral("KeyboardPreferences"));
}

QString KeyboardPrefPane::humanReadablePaneName() const {
    return text("Keyboard");
}

void KeyboardPrefPane::hideCommands() {
    // Does nothing before the view is built, on a pane that never had the commands, or on a second
    // call.
    if (!m_view || !m_showsCommands)
        return;
    m_showsCommands = false;
    for (const QPointer<QWidget>& widget : std::as_const(m_commandWidgets))
        if (widget)
            widget->hide();
    if (m_intro)
        m_intro->setText(text("Global shortcuts start a capture from any program."));
    if (auto* grid = qobject_cast<QGridLayout*>(m_view->layout())) {
        // Hands the spare width from the command column to the recorder column, as in a pane built
        // without commands.
        grid->setColumnStretch(2, 0);
        grid->setColumnStretch(1, 1);
    }
    // The size is fixed, so it does not follow the hidden rows by itself: the width goes from 900
    // to 600 and the height is measured again.
    m_view->setFixedSize(QSize(600, m_view->sizeHint().height()));
}

QString KeyboardPrefPane::commandForMode(quint32 mode) {
    const std::optional<CaptureCommands::Kind> kind = CaptureCommands::kindForMode(mode);
    // A mode with no capture command gives an empty string, which leaves its field in the pane
    // blank.
    if (!kind)
        return {};
    return CaptureCommands::commandLine(
        VistrelProcesses::executable(VistrelProcesses::kCaptureHelper), kind->name);
}

void KeyboardPrefPane::addDesktopShortcuts() {
    QList<Platform::DesktopShortcutSettings::Shortcut> shortcuts;
    for (int i = 0; i < 8; ++i) {
        const quint32 mode = KeyboardPrefController::kModes[i];
        const std::optional<CaptureCommands::Kind> kind = CaptureCommands::kindForMode(mode);
        // Such a mode is left out, so the list may hold fewer than eight entries.
        if (!kind)
            continue;
        QString label = text(kLabels[i]);
        // The colon belongs to the form, not to the name: "Window:" becomes "Vistrel: Window" in
        // the desktop's list.
        if (label.endsWith(QLatin1Char(':')))
            label.chop(1);
        // The stored combination is used. When it is not a valid hot key the entry is still added,
        // with its command and an empty binding.
        const KeyCombo combo = m_controller.manager().storedKeyComboForCaptureMode(mode);
        shortcuts << Platform::DesktopShortcutSettings::Shortcut{
            kind->name, QStringLiteral("Vistrel: ") + label, commandForMode(mode),
            combo.isValidHotKey()
                ? Platform::DesktopShortcutSettings::bindingForCombo(combo.flags, combo.keyCode)
                : QString()};
    }
    Platform::Error error;
    const bool added = Platform::DesktopShortcutSettings::addShortcuts(shortcuts, &error);
    // The outcome, or the error's own text, appears beside the button; this label exists just when
    // the pane was built with commands.
    if (m_desktopStatus)
        m_desktopStatus->setText(
            added ? text("The shortcuts are in the desktop\u2019s keyboard settings, each running "
                         "its command.")
                  : error.message);
}

QWidget* KeyboardPrefPane::paneView() {
    if (!m_view) {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("KeyboardPrefs"));
        m_view = view;
        auto* grid = new QGridLayout(view);
        grid->setContentsMargins(24, 20, 24, 16);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        // Shown until the portal answers that it binds the keys; the question is not waited on.
        m_showsCommands = Platform::Display::DisplayServer::detect() ==
                          Platform::Display::DisplayServer::Kind::Wayland;
        // A copy for the layout below, which needs one answer throughout; the member may turn
        // false later.
        const bool commands = m_showsCommands;
        auto* intro = new QLabel(
            commands ? text("This desktop lets no program have global shortcuts. Give each capture "
                            "a shortcut in the desktop\u2019s keyboard settings that runs its "
                            "command.")
                     : text("Global shortcuts start a capture from any program."),
            view);
        intro->setWordWrap(true);
        m_intro = intro;
        grid->addWidget(intro, 0, 0, 1, commands ? 3 : 2);
        QList<ShortcutRecorderField*> fields;
        for (int i = 0; i < 8; ++i) {
            auto* label = new QLabel(text(kLabels[i]), view);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            auto* field = new ShortcutRecorder(view);
            field->setObjectName(
                QStringLiteral("hotkeyMode%1").arg(KeyboardPrefController::kModes[i]));
            field->recordingEnded = [this](ShortcutRecorder* recorder) {
                m_controller.recordingEnded(recorder);
            };
            // Every combination may be recorded; the manager decides whether it is stored.
            field->canRecord = [](qint64, quint32) { return true; };
            // The same index i ties this field to its label and its mode, and the list handed to
            // the controller keeps that order.
            m_fields.at(i) = field;
            fields.append(field);
            grid->addWidget(label, i + 1, 0);
            grid->addWidget(field, i + 1, 1);
            if (commands) {
                // Selectable, to copy into the desktop's settings by hand.
                auto* command =
                    new QLineEdit(commandForMode(KeyboardPrefController::kModes[i]), view);
                command->setReadOnly(true);
                command->setObjectName(
                    QStringLiteral("captureCommand%1").arg(KeyboardPrefController::kModes[i]));
                grid->addWidget(command, i + 1, 2);
                m_commandWidgets << command;
            }
        }
        m_controller.setFields(fields);
        // The introduction takes row 0 and the fields rows 1 to 8. With commands, the desktop
        // button takes row 9 and the bottom row moves to 10.
        int row = 9;
        if (commands) {
            auto* desktop = new QHBoxLayout;
            auto* add = new QPushButton(text("Add to Desktop Shortcuts"), view);
            add->setObjectName(QStringLiteral("addDesktopShortcuts"));
            QObject::connect(add, &QPushButton::clicked, view, [this] { addDesktopShortcuts(); });
            desktop->addWidget(add);
            m_commandWidgets << add;
            auto* status = new QLabel(view);
            status->setObjectName(QStringLiteral("desktopShortcutsStatus"));
            status->setWordWrap(true);
            m_desktopStatus = status;
            m_commandWidgets << status;
            desktop->addWidget(status, 1);
            grid->addLayout(desktop, row++, 0, 1, 3);
        }
        auto* bottom = new QHBoxLayout;
        auto* restore = new QPushButton(text("Restore Defaults"), view);
        restore->setObjectName(QStringLiteral("restoreShortcuts"));
        QObject::connect(restore, &QPushButton::clicked, view,
                         [this] { m_controller.restoreShortcuts(); });
        bottom->addWidget(restore);
        bottom->addStretch();
        HelpButton* help = HelpButton::fromLayout(view);
        help->setRedirectTarget(QStringLiteral("Capturing_Keyboard_Shortcuts"));
        bottom->addWidget(help);
        grid->addLayout(bottom, row, 0, 1, commands ? 3 : 2);
        grid->setColumnStretch(commands ? 2 : 1, 1);
        view->setFixedSize(QSize(commands ? 900 : 600, view->sizeHint().height()));
        if (commands) {
            // Made just to ask, hence the empty activation callback. It is held in a member
            // because the answer may come after this method has returned.
            m_portal = std::make_unique<Platform::Display::PortalGlobalShortcuts>(
                Platform::Display::PortalGlobalShortcuts::Activation{});
            // Asked last, when every widget that hideCommands() touches is in place, so even an
            // immediate answer finds a complete pane.
            m_portal->askOffered([this](bool offered) {
                if (offered)
                    hideCommands();
            });
        }
    }
    // Runs on every call, not just the one that builds the view, and after setFields() has given
    // the controller its fields.
    m_controller.paneDidShow();
    return m_view;
}
