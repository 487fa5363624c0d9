#pragma once

#include "QuorbitEditor/EditorCanvas/ResizeDialogController.h"
#include "QuorbitEditor/Video/GIFExportProperties.h"

#include "Platform/Media/Composition.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class GIFExporter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class SavePanel;
class VideoDocument;

// The custom GIF settings: the size (pixels or percent, with the aspect lock) of the resize
// view, the frame rate (30…1), looping (for ever or a count), dithering and the dynamic colour
// map, read from and written to the stored VideoDialog… choices through GIFExportOptions.
class GIFExportOptionsController : public AspectResizeViewController {
public:
    explicit GIFExportOptionsController(const QSizeF& initialSize = {}, QWidget* parent = nullptr);

    // The button an invalid size disables (Create while custom is chosen, or the sheet's Apply);
    // none for the presets.
    void setApplyButton(QPushButton* button);
    float gifFrameRate() const { return m_options.gifFrameRate; }
    int loopCount() const;
    void setLoopCount(int count);
    bool enableLooping() const { return m_options.enableLooping; }
    QComboBox* frameRatePopup() const { return m_frameRates; }
    QCheckBox* loopingBox() const { return m_looping; }
    QRadioButton* loopInfiniteRadioButton() const { return m_forever; }
    QRadioButton* loopCountRadioButton() const { return m_counted; }
    QLineEdit* loopField() const { return m_loopField; }

    void frameRateChanged();
    void updateButtonStates();
    // Every custom setting, in the stored order.
    void applyPropertiesToDefaults();
    void updateUserDefaultsWithAspectSettings();
    // Writes the unit and the lock, then ends its own sheet if it has one.
    void closeSheet();
    // On its own in a window-modal sheet (Apply/Cancel) over the button's window.
    void showFromButton(QWidget* button);

private:
    void syncOptions();
    GIFExportOptions m_options;
    QComboBox* m_frameRates = nullptr;
    QCheckBox* m_dithering = nullptr;
    QCheckBox* m_looping = nullptr;
    QCheckBox* m_dynamicColours = nullptr;
    QRadioButton* m_forever = nullptr;
    QRadioButton* m_counted = nullptr;
    QLineEdit* m_loopField = nullptr;
    QPointer<QDialog> m_windowSheet;
};

// The custom settings on their own: the options with Apply and Cancel.
class GIFExportOptionsSheet : public QWidget {
public:
    explicit GIFExportOptionsSheet(GIFExportOptionsController& options, QWidget* parent = nullptr);
    QPushButton* applyButton() const { return m_apply; }
    void applyPressed();
    void cancelPressed();

private:
    GIFExportOptionsController& m_options;
    QPushButton* m_apply = nullptr;
};

// The GIF export view: the optimisation pop-up (screen video, high motion, custom), the fade
// box, the information line of a preset, the custom settings' box, Create, Cancel and Help.
class GIFExportController : public QWidget {
public:
    // For a video of `size` pixels; the custom settings embedded unless `embedOptions` is off.
    explicit GIFExportController(const QSizeF& size, bool embedOptions = true,
                                 QWidget* parent = nullptr);

    unsigned optimizationType() const { return m_settings.optimizationType(); }
    void setOptimizationType(unsigned type);
    // The settings for the export; writes the type and the fade choice. None for a type
    // outside 0–2.
    std::optional<GIFExportProperties> gifExportProperties();
    void setCustomGIFExportProperties(const GIFExportProperties& properties) {
        m_settings.setCustomGIFExportProperties(properties);
    }
    void adjustViewForCurrentOptimizationType();

    // In a window-modal sheet: Create (1) or Cancel (0), then `ended` with the code.
    void setExportSheet(QDialog* sheet) { m_exportSheet = sheet; }
    void finishPressed();
    void cancelPressed();
    void helpPressed();

    QComboBox* optimizationPopUp() const { return m_optimization; }
    QCheckBox* fadeToBlackCheckbox() const { return m_fade; }
    QLabel* infoLabel() const { return m_info; }
    QPushButton* createButton() const { return m_create; }
    QWidget* exportOptionsView() const { return m_optionsBox; }
    GIFExportOptionsController* exportOptionsController() const { return m_exportOptions; }

protected:
    // The accessory of the save panel has no buttons of its own.
    void hideSheetButtons();
    QVBoxLayout* mainLayout() const { return m_layout; }

private:
    QVBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_sheetButtons;
    GIFExportSettings m_settings;
    QComboBox* m_optimization = nullptr;
    QCheckBox* m_fade = nullptr;
    QLabel* m_info = nullptr;
    QWidget* m_optionsBox = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
    GIFExportOptionsController* m_exportOptions = nullptr;
    QPointer<QDialog> m_exportSheet;
};

namespace GIFExportPanel {
// The interactive export: the settings sheet over `window` for the movie's size; Create
// exports the movie into the autosave folder under the document's name (numbered), as Save As.
void exportGIFUsingPanelWithMovie(const std::shared_ptr<GIFExporter>& exporter,
                                  const std::shared_ptr<const Platform::Media::Composition>& movie,
                                  const QString& fileURL, QWidget* window);
// The sheet's window title.
inline constexpr const char* kSheetTitle = "Create GIF";
} // namespace GIFExportPanel

// The accessory of a video or GIF document's Save As panel: the format (MPEG-4 or GIF; GIF only
// for a GIF document), and for GIF the export settings, the custom ones in a sheet of their
// own. The choice follows the panel's extension; nothing of the format is stored.
class VideoSaveDialog : public GIFExportController {
public:
    VideoSaveDialog(SavePanel& panel, const VideoDocument& document);
    QComboBox* formatPopUp() const { return m_format; }
    QPushButton* customOptionsButton() const { return m_customOptions; }
    bool isGIF() const;
    void formatChanged();

private:
    void updateCustomButton();
    SavePanel& m_panel;
    QComboBox* m_format = nullptr;
    QPushButton* m_customOptions = nullptr;
    std::unique_ptr<GIFExportOptionsController> m_options;
};
