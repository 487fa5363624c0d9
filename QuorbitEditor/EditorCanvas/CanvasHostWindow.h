#pragma once

#include <QWidget>

#include <memory>

class EditorImageView;
class EditorScrollView;
class ImageController;
class ImageDocument;

// A bare window showing one document's canvas: the canvas scroll view filling it, with its
// controller. Tests and benchmarks use it until the editor window exists.
class CanvasHostWindow : public QWidget {
public:
    explicit CanvasHostWindow(std::shared_ptr<ImageDocument> document,
                              const QSize& areaSize = QSize(800, 600));
    ~CanvasHostWindow() override;

    EditorScrollView* scrollView() const { return m_scrollView; }
    EditorImageView* view() const;
    ImageController& controller() const { return *m_controller; }
    const std::shared_ptr<ImageDocument>& document() const { return m_document; }

private:
    std::shared_ptr<ImageDocument> m_document;
    EditorScrollView* m_scrollView;
    std::shared_ptr<ImageController> m_controller;
};
