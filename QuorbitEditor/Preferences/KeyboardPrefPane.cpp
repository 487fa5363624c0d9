#include "QuorbitEditor/Preferences/KeyboardPrefPane.h"

#include "Common/VistrelHotkeys/ShortcutRecorder.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Preferences/PreferenceImages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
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

QWidget* KeyboardPrefPane::paneView() {
    if (!m_view) {
        auto* view = new QWidget;
        view->setObjectName(QStringLiteral("KeyboardPrefs"));
        m_view = view;
        auto* grid = new QGridLayout(view);
        grid->setContentsMargins(24, 20, 24, 16);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(10);
        auto* intro = new QLabel(text("Global shortcuts start a capture from any program."), view);
        grid->addWidget(intro, 0, 0, 1, 2);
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
            m_fields.at(i) = field;
            fields.append(field);
            grid->addWidget(label, i + 1, 0);
            grid->addWidget(field, i + 1, 1);
        }
        m_controller.setFields(fields);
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
        grid->addLayout(bottom, 9, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        view->setFixedSize(QSize(600, view->sizeHint().height()));
    }
    m_controller.paneDidShow();
    return m_view;
}
