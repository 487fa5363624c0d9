#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>

class EditorScrollView;
class ImageController;

// The floating panel's content: every style control, of which it shows those whose keys all
// selected objects offer.
class FloatyViewController : public ToolPropertyViewController {
    Q_OBJECT
public:
    explicit FloatyViewController(QObject* parent = nullptr);
    // The keys of the first selected object's class that every selected object's class offers.
    QSet<QString> setOfPropertyKeysForSelection() const;
    void setSelectedObjects(const QList<Platform::ObjectRef>& objects) override;
    // The keys whose rows show now.
    const QStringList& shownKeys() const { return m_shownKeys; }

private:
    QStringList m_shownKeys;
};

// The small window above and to the right of the selected objects with the style controls
// they share. It follows the selection, scrolling and zooming, and hides when nothing that
// offers a control is selected or the user turned it off ("showFloaty"). Main thread only.
class FloatyController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kShowFloatyKey = "showFloaty";

    FloatyController(QWidget* editorWindow, EditorScrollView* scrollView);
    ~FloatyController() override;

    QWidget* window() const { return m_window; }
    FloatyViewController& floatyViewController() { return *m_content; }
    // Binds the panel to the canvas shown (none: the panel hides).
    void setImageController(const std::shared_ptr<ImageController>& canvas);

    // The selection changed: place the panel at its computed frame and show it, or hide it.
    void selectionChanged();
    // The canvas moved under the panel: hidden at once when it no longer sits at its place,
    // placed and shown again 0.01 s after the last move.
    void updateFloatyFrame();
    bool isShown() const;
    // Live scrolling: the panel moves with the selection at once.
    void setFloatyFrame();

    // Where the panel goes, in window coordinates that grow downwards: 8 points right of the
    // selection and 8 above it, or left of it when it would come within 10 points of the
    // scroll area's right edge; then kept 10 points inside the scroll area.
    static QRectF computeFloatyFrame(const QRectF& panel, const QRectF& selection,
                                     const QRectF& scrollArea);
    static QRectF constrainRect(const QRectF& rect, const QRectF& frame, double padding);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hideFloaty();
    void showFloaty();
    void keepDialogsAbove();
    QRectF selectionInWindow() const;
    QPoint computedPlace() const;

    QPointer<QWidget> m_editorWindow;
    QPointer<EditorScrollView> m_scrollView;
    QPointer<QWidget> m_window;
    std::unique_ptr<FloatyViewController> m_content;
    std::weak_ptr<ImageController> m_canvas;
    QTimer m_reshow;
    Platform::ObserverToken m_selectionObservation;
    Platform::ObserverToken m_preferenceObservation;
    Platform::ObserverToken m_editObservation;
    Platform::ObserverToken m_themeObservation;
};
