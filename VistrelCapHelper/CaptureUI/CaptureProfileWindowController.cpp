#include "VistrelCapHelper/CaptureUI/CaptureProfileWindowController.h"

#include "Platform/Core/Log.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

CaptureProfileWindowController::CaptureProfileWindowController(
    CaptureProfilesPanelServices services)
    : QWidget(nullptr, Qt::Window), m_services(std::move(services)) {
    setObjectName(QStringLiteral("CaptureProfileWindowController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

CaptureProfileWindowController::~CaptureProfileWindowController() = default;

void CaptureProfileWindowController::showWithProfile(const CaptureProfileRef& profile) {
    if (!profile)
        return;
    m_profile = profile;
    delete m_panel;
    // The panel edits a copy: the saved preset changes only when Save puts the copy in its place.
    m_panel = new CaptureProfilesViewController(profile->copy(), m_services, true, this);
    m_panel->setEditedSavedProfile(profile.get());
    m_panel->setDelegate(this);
    layout()->addWidget(m_panel);
    m_editingProfileIsNew = false;
    m_editing = true;
    setWindowTitle(tr("New Preset"));
    // Kept above the other windows as a modal panel is, without blocking the tray's panel.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Opened from the panel the pointer is on: in the middle of that screen, not wherever
    // the window manager finds room.
    adjustSize();
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    Platform::log(QStringLiteral("The preset editor is open"));
}

void CaptureProfileWindowController::captureProfileViewControllerSaveButtonPressed(
    CaptureProfilesViewController*) {
    finish(true);
}

void CaptureProfileWindowController::captureProfileViewControllerCancelButtonPressed(
    CaptureProfilesViewController*) {
    finish(false);
}

void CaptureProfileWindowController::finish(bool saved) {
    if (!m_editing)
        return;
    m_editing = false;
    Platform::log(QStringLiteral("The preset editor ends with %@"),
                  saved ? QStringLiteral("Save") : QStringLiteral("Cancel"));
    if (m_completion)
        m_completion(m_profile, saved);
    hide();
}

void CaptureProfileWindowController::closeEvent(QCloseEvent* event) {
    // Closed by its close button or the window manager: that is a Cancel, so a new preset
    // stored when the window opened does not stay behind without a name.
    finish(false);
    event->accept();
}
