/*
 * Reports whether the editor runs and starts it with a request or a file. The running state is
 * read from one peer watch, whose change signal is passed on as this object's own, so no copy is
 * kept here. The launching functions are static and never consult that watch.
 */
#include "VistrelCapHelper/WorkspaceMonitor.h"

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Workspace.h"

// The watch is a child of this object, which deletes it.
WorkspaceMonitor::WorkspaceMonitor(QObject* parent)
    : QObject(parent),
      m_editor(new PeerWatch(QString::fromLatin1(VistrelProcesses::kEditor.identifier), this)) {
    connect(m_editor, &PeerWatch::runningChanged, this, &WorkspaceMonitor::vistrelRunningChanged);
}

WorkspaceMonitor::~WorkspaceMonitor() = default;

bool WorkspaceMonitor::isVistrelRunning() const {
    return m_editor->isRunning();
}

QString WorkspaceMonitor::urlForMyVistrel() {
    return VistrelProcesses::executable(VistrelProcesses::kEditor);
}

QString WorkspaceMonitor::launchArgument(const QString& argument, const QString& value,
                                         const QString& additionalInfo) {
    // All three values go into one arg() call, so a "%1" inside a value is not replaced again.
    // Without a third value, "-launchWindow" and "Editor" give "-launchWindow Editor (null)"; an
    // empty but non-null one leaves only a trailing space.
    return QStringLiteral("%1 %2 %3")
        .arg(argument, value, additionalInfo.isNull() ? QStringLiteral("(null)") : additionalInfo);
}

bool WorkspaceMonitor::launchVistrelWithArgument(const QString& argument, const QString& value,
                                                 const QString& additionalInfo,
                                                 Platform::Error* error) {
    const QString joined = launchArgument(argument, value, additionalInfo);
    // The list holds one element, so spaces inside the joined text do not split it into several
    // arguments.
    return Platform::Workspace::shared().launch(urlForMyVistrel(), {joined}, error).has_value();
}

bool WorkspaceMonitor::openFileWithVistrel(const QString& path, Platform::Error* error) {
    return Platform::Workspace::shared().launch(urlForMyVistrel(), {path}, error).has_value();
}

bool WorkspaceMonitor::launchVistrelAndShowEditor() {
    return launchVistrelWithArgument(QStringLiteral("-launchWindow"), QStringLiteral("Editor"));
}

bool WorkspaceMonitor::launchVistrelAndShowCapturePreferences() {
    return launchVistrelWithArgument(QStringLiteral("-launchWindow"),
                                     QStringLiteral("CapturePreferences"));
}

bool WorkspaceMonitor::launchVistrelAndShowSharingPreferences(const QString& profile) {
    // A null profile is sent as "(null)".
    return launchVistrelWithArgument(QStringLiteral("-launchWindow"),
                                     QStringLiteral("SharingPreferences"), profile);
}

bool WorkspaceMonitor::launchVistrelAndCheckForUpdates() {
    return launchVistrelWithArgument(QStringLiteral("-launchWindow"),
                                     QStringLiteral("CheckForUpdates"));
}
