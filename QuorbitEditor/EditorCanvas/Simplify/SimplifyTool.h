#pragma once

#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleObjectTool.h"

#include "Libraries/Visorix/KRVVision.h"

#include <QPointer>
#include <QTimer>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ImageController;
class ImageDocument;
class KRVVSimplification;
class KRVVSimplificationProvider;
class ProgressWindow;
class SimplifyGraphic;

namespace Platform {
class Image;
}

// The Simplify tool: drags out placeholders in the style of its default object, and keeps
// each document's four-colour palette (under "Simplify" in the document's tool data) that
// grouped placeholders follow. Palette writes are undoable and possible only while the
// tool's property panel is active for the document. One instance, in the tool table.
class SimplifyTool : public StyleObjectTool {
public:
    static constexpr const char* kToolName = "Simplify";
    static constexpr const char* kSettingsKey = "SimplifyToolKey";
    static constexpr double kDefaultOpacity = 0.5;

    SimplifyTool();
    ~SimplifyTool() override;
    // The tool of the tool table (the latest made); none before the table exists.
    static SimplifyTool* instance();
    static void registerDefaultStyle();

    // The grey of an unset palette slot and of a new placeholder: 146/255, opaque.
    static const Platform::Color& initialColor();
    static bool sameColor(const Platform::Color& a, const Platform::Color& b);

    // The document the palette belongs to: that of the panel's canvas, else the tool's.
    std::shared_ptr<ImageController> paletteImageController() const;
    std::shared_ptr<ImageDocument> paletteDocument() const;

    // Palette colours 1-4 (index 0-3); the initial grey where unset.
    Platform::Color paletteColor(int index) const;
    QList<Platform::Color> paletteColors() const;
    void setPaletteColor(int index, const Platform::Color& color);
    // "toolData.Simplify.<key>"-style reads and writes of the document's Simplify entry.
    std::optional<Platform::Color> documentColorForKey(const QString& key) const;
    // Registers its inverse ("Set Grouped Object Color"); nothing while the panel is inactive.
    void setDocumentColor(const std::optional<Platform::Color>& color, const QString& key);
    bool paletteColorsAreDefaultColors() const;
    // Exactly four colours replace the palette; any other count is dropped.
    void updatePaletteColors(const QList<Platform::Color>& colors);

    // The colours the wells offer: palette colours 1-4, then each at half its saturation.
    QList<Platform::Color> colors() const;
    static Platform::Color lowSaturationForColor(const Platform::Color& color);

    // Observers of the panel's values hear of changes under the value's name, with this tool
    // as the sender: "paletteColor1" … "paletteColor4", "animateProgressIndicator",
    // "hideProgressIndicator"; "showFlattenWarning" (from any sender) carries under
    // kShowWarningKey whether the document has nothing to simplify with an unset palette.
    static constexpr const char* kShowFlattenWarning = "showFlattenWarning";
    static constexpr const char* kShowWarningKey = "show";
    void notifyObservers();
    bool animateProgressIndicator() const { return m_animateProgress; }
    bool hideProgressIndicator() const { return m_hideProgress; }
    void resetProgress();
    // The shape picker has nothing to offer an image kind: hidden while the selected
    // placeholders (or, with none selected, the tool's own) include one.
    bool hideShapeSwitcherProperty() const;
    // The text-line controls only mean something for text kinds: hidden unless every selected
    // placeholder (or, with nothing selected, the tool's own) is one.
    bool hideTextProperties() const;
    void refreshNoColorsWarning();

    // How the first use of the tool's objects is told to the in-app messages.
    using TriggerInAppMessage = std::function<void(const QString& trigger)>;
    static void setTriggerInAppMessage(TriggerInAppMessage trigger);

    bool simplifyShowOriginal() const;
    void setSimplifyShowOriginal(bool on);
    double simplifyOpacity() const;
    void setSimplifyOpacity(double opacity);

    std::optional<Platform::Color> colorForGroup(qint64 group) const;
    qint32 groupForColor(const Platform::Color& color) const;
    Platform::Color backgroundTextFillColorForGroup(qint64 group) const;
    // The palette colour nearest to the colour (RGB distance); none without a document.
    std::optional<Platform::Color> nearestPaletteColor(const Platform::Color& color) const;

    // The property panel's span of access to the palette.
    bool accessToDocDataEnabled() const { return m_accessToDocData; }
    void willEditPropertiesUsingImageController(const std::shared_ptr<ImageController>& canvas);
    void didEditProperties();
    // The palette taken from the image's four dominant colours when it is still unset and the
    // document has something to show; a result for another document, or of another count, is
    // dropped.
    void refreshDominantColorState();
    void resetDominantColors();
    bool documentHasSomethingToSimplify() const;

    // Tool behaviour.
    std::shared_ptr<ShapeGraphic> createShapeGraphicAtPoint(const QPointF& point) override;
    bool finalize(const std::shared_ptr<ShapeGraphic>& object, bool mustDrag) override;
    static void finalizeGraphic(SimplifyGraphic& graphic);
    bool modifyGraphic(const std::shared_ptr<ShapeGraphic>& object,
                       ResizableKnobControl::KnobMover mover, const QPointF& newPoint,
                       const CanvasInputEvent& event) override;
    void loadSettings() override;
    bool allowsOutline() const override { return false; }
    bool canBeFavorited() const override { return false; }
    bool allowsQuickStyleReset() const override { return false; }
    QString description() const;
    void documentWasReverted() override;

    // Auto Simplify: every text block the vision engine finds covered by a rectangle placed
    // under the other objects, as one undo step.
    static constexpr const char* kSyncUINotification = "SimplifyTool.autoSimplify.syncUI";
    static constexpr const char* kEnableStateKey = "key_autoSimplifyEnableState";
    static constexpr const char* kOnOffStateKey = "key_autoSimplifyOnOffState";
    static constexpr const char* kRemovalSuppressionKey = "autoSimplifyRemovalSuppressionKey";
    static constexpr const char* kRegenerationSuppressionKey =
        "autoSimplifyRegenerationSuppressionKey";
    static constexpr int kDefaultDetailLevel = 8;
    // How the detection job is started; the vision engine's unless a test sets another.
    using ProviderFactory = std::function<std::shared_ptr<KRVVSimplificationProvider>(
        const Platform::Image& image, double scale, quint64 detail,
        KRVVision::FinishCallback onFinish)>;
    static void setProviderFactory(ProviderFactory factory);
    // A run with no finish by then ends as a failed one (120 s unless a test sets another).
    static void setWatchdogInterval(std::chrono::milliseconds interval);

    void enableAutoSimplify();
    void disableAutoSimplify();
    void regenerateAutoSimplify();
    void cancelAutoSimplify();
    bool isAutoSimplifyRunning() const {
        return bool(m_runDocument.lock()) || m_progressWindow != nullptr;
    }
    bool documentHasAutoSimplifications() const;
    QList<std::shared_ptr<SimplifyGraphic>> autoSimplifyGraphics() const;
    QList<std::shared_ptr<SimplifyGraphic>> manuallyModifiedAutoSimplifyGraphics() const;
    void promptToRemoveAutoSimplifyObjects(std::function<void(bool)> completion);
    void promptToRegenerate(std::function<void(bool)> completion);
    // A suppressible prompt: answers YES at once when suppressed; stores the check box
    // whichever button ends it.
    static void promptToContinue(const QString& message, const QString& body,
                                 const QString& suppressionKey, const QString& primaryButton,
                                 std::function<void(bool)> completion);
    // The document at one pixel per point with every flattened object, for the engines.
    std::optional<Platform::Image> flatDocumentImage() const;
    ProgressWindow* autoSimplifyProgressWindow() const { return m_progressWindow.get(); }

    // One object per usable simplification (an empty, NaN or wholly off-canvas block is
    // dropped), finished, in order.
    QList<std::shared_ptr<SimplifyGraphic>>
    generateAutoSimplifications(const QList<KRVVSimplification>& simplifications,
                                const QSizeF& canvasSize) const;
    void addAutoSimplifyGraphics(const std::shared_ptr<ImageController>& canvas,
                                 const QList<std::shared_ptr<SimplifyGraphic>>& objects);
    void removeAutoSimplifyGraphics(const std::shared_ptr<ImageController>& canvas,
                                    bool regenerating);

private:
    void startAutoSimplify();
    void autoSimplifyFinished(quint64 run, EFinishState state);
    void postAutoSimplifyCleanup();
    static void sendAutoSimplifyNotification(bool enabled, std::optional<bool> on);

    QVariantMap simplifyData() const;
    friend class PaletteColorStep;
    void writeDocumentColor(const std::shared_ptr<ImageDocument>& document,
                            const std::optional<Platform::Color>& color, const QString& key);

    void placeholdersLookChanged(const std::shared_ptr<ImageDocument>& document);
    void postValueChange(const QString& key);
    void setProgress(bool animate, bool hide);

    bool m_accessToDocData = false;
    bool m_animateProgress = false;
    bool m_hideProgress = true;
    std::weak_ptr<ImageController> m_lastImageController;

    // The run under way: its job, its progress window, the canvas and document it started
    // on (the result goes to that document only), and its number, so a late finish of a run
    // already ended is ignored.
    std::shared_ptr<KRVVSimplificationProvider> m_provider;
    std::shared_ptr<ProgressWindow> m_progressWindow;
    std::weak_ptr<ImageController> m_runCanvas;
    std::weak_ptr<ImageDocument> m_runDocument;
    quint64 m_run = 0;
    QPointer<QTimer> m_watchdog;
};
