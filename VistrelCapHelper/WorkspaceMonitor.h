#pragma once

#include "Platform/Core/Error.h"

#include <QObject>
#include <QString>

#include <optional>

class PeerWatch;

// The capture helper's view of the desktop: whether the editor runs (from a watch of its bus
// name, cheap enough for every event), where the editor is, and starting it with a
// `-launchWindow` request.
class WorkspaceMonitor : public QObject {
    Q_OBJECT
public:
    explicit WorkspaceMonitor(QObject* parent = nullptr);
    ~WorkspaceMonitor() override;

    bool isVistrelRunning() const;
    // The editor's executable in this bundle.
    static QString urlForMyVistrel();

    // The request travels as one argument, the three values joined by single spaces; an
    // absent third value is written "(null)", which is what the editor expects.
    static QString launchArgument(const QString& argument, const QString& value,
                                  const QString& additionalInfo = QString());
    // Starts the editor with that argument; a running editor gets it from the new start,
    // which hands it over and ends.
    static bool launchVistrelWithArgument(const QString& argument, const QString& value,
                                          const QString& additionalInfo = QString(),
                                          Platform::Error* error = nullptr);
    // Starts the editor with a file to open; a running editor gets it from the new start.
    static bool openFileWithVistrel(const QString& path, Platform::Error* error = nullptr);
    static bool launchVistrelAndShowEditor();
    static bool launchVistrelAndShowCapturePreferences();
    static bool launchVistrelAndShowSharingPreferences(const QString& profile);
    static bool launchVistrelAndCheckForUpdates();

Q_SIGNALS:
    // The editor started or ended.
    void vistrelRunningChanged(bool running);

private:
    PeerWatch* m_editor = nullptr;
};
