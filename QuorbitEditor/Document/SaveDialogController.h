#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class ControlFormatterErrorHandler;
class ImageDocument;
class NumberField;
class QCheckBox;
class QComboBox;
class QSlider;
class QStackedWidget;
class SavePanel;

// The accessory of an image document's save panel: the format pop-up, the JPEG quality
// (a percent field and a slider), the TIFF compression and the box that saves a Retina
// capture at one pixel per point. The last choices are remembered in the editor's
// preferences ("kPreviousSaveFileType", "kPreviousSaveQuality", "kPreviousSaveCompression").
// The document keeps the controller from the panel's preparation to the next one; the view
// belongs to the panel once installed. Main thread.
class SaveDialogController {
public:
    // The options tabs.
    enum SaveTab { NoOptionsTab = 0, CompressionTab = 1, QualityTab = 2 };

    SaveDialogController(SavePanel& panel, const std::shared_ptr<ImageDocument>& document);
    ~SaveDialogController();
    SaveDialogController(const SaveDialogController&) = delete;
    SaveDialogController& operator=(const SaveDialogController&) = delete;

    QWidget* view() const { return m_view; }
    // The panel it serves; none once the panel has gone.
    SavePanel* savePanel() const { return m_panel; }
    void savePanelClosed() { m_panel = nullptr; }
    // The format titles of the pop-up, as named value transformers: "HumanReadableUTI" (a
    // type to its title) and "HumanReadableUTIArray" (types to titles); called at start-up.
    static void registerValueTransformers();

    // Fills the format pop-up with the document's writable types, hides the Retina box for a
    // capture of scale 1 and selects the remembered type (PNG when it is not offered).
    void viewDidAppear();
    // The pop-up's choice becomes the save type (remembered), the panel follows it.
    void changeSaveType();
    // Aligns the panel's allowed extensions and the typed name with the type.
    void syncPanelWithUTI(const QString& type);
    // Fits the accessory's height to the visible options.
    void adjustPanelSize();
    // The type's declared file-name extensions; none for a type without.
    static QStringList createExtensionsForUTI(const QString& type);

    QString saveType() const { return m_saveType; }
    // The offered formats in pop-up order, each {"title", "uti"}.
    const QList<QVariantMap>& allowedTypes() const { return m_allowedTypes; }
    // 2 for JPEG and JPEG 2000, 1 for TIFF, 0 otherwise.
    int saveTab() const;
    static int saveTabForType(const QString& type);

    // Whether a Retina capture is saved at half its pixel size.
    bool downsizeRetina() const { return m_downsizeRetina; }
    void setDownsizeRetina(bool downsize);
    // The document's quality, 0–1 (a value outside is clamped); setting remembers it.
    double saveQuality() const;
    void setSaveQuality(double quality);
    // The quality in percent; setting it sets the document's quality (not remembered).
    double saveQualityPercent() const;
    void setSaveQualityPercent(double percent);
    // The document's TIFF compression; setting remembers it.
    unsigned saveCompression() const;
    void setSaveCompression(unsigned compression);
    // Kept for the older callers' names.
    double quality() const { return saveQuality(); }
    void setQuality(double quality) { setSaveQuality(quality); }
    unsigned compression() const { return saveCompression(); }
    void setCompression(unsigned compression) { setSaveCompression(compression); }

    // The accessory's height as laid out, and now.
    int accessoryViewDefaultHeight() const { return m_defaultHeight; }
    int accessoryViewHeight() const;

    // The controls, for the panel's keyboard order and for tests.
    QComboBox* selectionButton() const { return m_selection; }
    QStackedWidget* optionsTab() const { return m_optionsTab; }
    QCheckBox* retinaCheckbox() const { return m_retina; }
    NumberField* qualityField() const { return m_qualityField; }
    QSlider* qualitySlider() const { return m_qualitySlider; }
    QComboBox* compressionButton() const { return m_compression; }

    static constexpr const char* kPDFMessage =
        "\u26a0\ufe0f PDF will not be in the capture tray for editing.";

private:
    void buildView();
    void showValues();

    SavePanel* m_panel;
    std::weak_ptr<ImageDocument> m_document;
    QString m_saveType;
    bool m_downsizeRetina = false;
    QList<QVariantMap> m_allowedTypes;
    QPointer<QWidget> m_view;
    QComboBox* m_selection = nullptr;
    QStackedWidget* m_optionsTab = nullptr;
    QCheckBox* m_retina = nullptr;
    NumberField* m_qualityField = nullptr;
    QSlider* m_qualitySlider = nullptr;
    QComboBox* m_compression = nullptr;
    std::unique_ptr<ControlFormatterErrorHandler> m_formatterHandler;
    int m_defaultHeight = 0;
    bool m_updating = false;
};
