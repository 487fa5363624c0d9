#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Preferences/PreferencePane.h"

#include <QPixmap>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

class HoverMatrix;
class QButtonGroup;
class UpdateClient;

namespace Platform {
class UserDefaults;
}

// The General pane: how captures are started, the editor's theme, in-app messages, the
// warnings to show again, updates and whether the capture helper keeps running.
class GeneralPrefController : public PreferencePane {
public:
    static constexpr const char* kIdentifier = "prefPaneGeneral";
    static constexpr const char* kThemeKey = "editorThemeMode402";
    static constexpr const char* kKeepHelperRunningKey = "keepHelperAlwaysRunning";
    static constexpr const char* kKeepHelperRunningChangedKey = "keepHelperRunningChanged";

    struct Services {
        Platform::UserDefaults* shared = nullptr; // the store both programs share
        Platform::UserDefaults* own = nullptr;    // the editor's own preferences
        // Applies a theme number (0 light, 1 dark).
        std::function<void(qint64)> setTheme;
        // Starts the capture helper at login or stops doing so; false when it could not.
        std::function<bool(bool enabled)> setHelperLoginItem;
        UpdateClient* updater = nullptr;
    };

    // The warnings the reset button brings back, in the editor's own preferences.
    static const QStringList& suppressionKeys();
    // The preview of a capture-start choice; null for an index other than 0, 1 and 2.
    static QPixmap captureUIPreferenceImageForIndex(int index);

    explicit GeneralPrefController(Services services);
    ~GeneralPrefController() override;

    QWidget* paneView() override;
    QString paneIdentifier() const override { return QString::fromLatin1(kIdentifier); }
    QIcon paneIcon() const override;
    QString humanReadablePaneName() const override;
    void paneWillShow() override;

    // 0 menu only, 1 capture window only, 2 both; both off is repaired to both on.
    quint32 captureUIDisplayMode() const;
    // Any other value changes nothing.
    void setCaptureUIDisplayMode(quint32 mode);
    void themeChanged(int index);
    void messageOptionChanged(int tag);
    void resetDialogWarnings();
    void updateLaunchAtLoginSetting();

    // The controls, for tests and pictures.
    QRadioButton* captureModeButton(int row) const { return m_modeButtons.at(row); }
    QCheckBox* keepRunningCheckBox() const { return m_keepRunning; }
    QComboBox* themePopup() const { return m_themePopup; }
    QLabel* previewImageView() const { return m_preview; }
    int previewIndex() const { return m_previewIndex; }
    // What the mouse entering a row of the matrix does.
    void mouseEnteredRow(int row);

private:
    void buildView();
    void showPreview(int index);
    void loadMessageSetting();
    void captureModeChanged();

    Services m_services;
    QPointer<QWidget> m_view;
    QPointer<HoverMatrix> m_hoverMatrix;
    std::array<QRadioButton*, 3> m_modeButtons{};
    std::array<QRadioButton*, 3> m_messageButtons{};
    QButtonGroup* m_messageGroup = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QPointer<QLabel> m_preview;
    QPointer<QComboBox> m_themePopup;
    QPointer<QCheckBox> m_keepRunning;
    QPointer<QCheckBox> m_automaticUpdates;
    int m_previewIndex = -1;
    bool m_writingMode = false;
    Platform::ObserverToken m_windowKeyToken;
    Platform::ObserverToken m_menuKeyToken;
    Platform::ObserverToken m_keepRunningToken;
    Platform::ObserverToken m_themeToken;
};
