#pragma once

#include "Platform/Core/Clock.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QPointer>
#include <QVariantList>

#include <functional>
#include <memory>

#include "Common/VistrelCommon/Controls/NumberField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class ControlFormatterErrorHandler;

namespace Platform {
class UserDefaults;
}
class VistrelSharedUserDefaults;

// The Advanced pane: the autosave folder, the image type of pastes and drags, and mobile
// sharing (the capture helper's local-network server for phones).
class AdvancedPrefController : public PreferencePane {
public:
    static constexpr const char* kIdentifier = "prefPaneAdvanced";
    static constexpr int kMinimumPort = 1024;
    static constexpr int kMaximumPort = 65535;

    struct Services {
        VistrelSharedUserDefaults* shared = nullptr;
        Platform::UserDefaults* own = nullptr;
        Platform::Clock* clock = nullptr;
        // Moves the autosave folder's contents into a folder of the same name in `folder`.
        std::function<void(const QString& folder)> moveAutosavedDocsTo;
        // Chooses a folder starting in `start`, with the pane's checks; empty when cancelled.
        // None: the folder dialog.
        std::function<QString(const QString& start)> chooseFolder;
    };

    explicit AdvancedPrefController(Services services);
    ~AdvancedPrefController() override;

    QWidget* paneView() override;
    QString paneIdentifier() const override { return QString::fromLatin1(kIdentifier); }
    QIcon paneIcon() const override;
    QString humanReadablePaneName() const override;

    // The folder chooser's checks. The current autosave folder cannot be chosen; a folder
    // holding a file named like the autosave folder is refused with an error.
    static bool panelShouldEnableURL(const QString& folder);
    static bool panelValidateURL(const QString& folder, Platform::Error* error);

    void chooseAutosaveLocation();
    void showChooseDirectorySheet();
    QString pasteType() const;
    void setPasteType(const QString& type);
    QVariantList pasteTypes() const { return m_pasteTypes; }
    void toggleTollmereState();
    void tollmereFriendlyTextChanged();
    bool canEditTollmerePort() const;
    bool tollmereBusy() const { return m_tollmereBusy; }
    void updateTollmereControls();

    // The controls, for tests and pictures.
    QLabel* pathControl() const { return m_pathControl; }
    QComboBox* pasteDragFileTypePopup() const { return m_pastePopup; }
    QPushButton* tollmereOnOffButton() const { return m_onOffButton; }
    NumberField* tollmerePortEditField() const { return m_portField; }
    QLineEdit* tollmereFriendlyNameField() const { return m_nameField; }
    QLabel* tollmereStateText() const { return m_stateText; }
    QLabel* tollmereStatusText() const { return m_statusText; }
    // The image name of the status light.
    QString statusImageName() const { return m_statusImageName; }

private:
    void setTollmereBusy(bool busy);
    void refreshAutosavePath();
    void refreshVistrelConnectState();
    void refreshToolTips();
    void setupPasteDragFileTypePopup();

    Services m_services;
    QPointer<QWidget> m_view;
    QPointer<QLabel> m_pathControl;
    QPointer<QComboBox> m_pastePopup;
    QPointer<QLabel> m_statusImage;
    QPointer<QLabel> m_stateText;
    QPointer<QLabel> m_statusText;
    QPointer<QPushButton> m_onOffButton;
    QPointer<NumberField> m_portField;
    QPointer<QLineEdit> m_nameField;
    std::unique_ptr<ControlFormatterErrorHandler> m_formatterHandler;
    QVariantList m_pasteTypes;
    QString m_statusImageName;
    bool m_tollmereBusy = false;
    Platform::Timer m_refreshTimer;
    Platform::Timer m_chooserTimer;
    std::vector<Platform::ObserverToken> m_tokens;
};
