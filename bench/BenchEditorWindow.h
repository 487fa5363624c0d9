#pragma once

#include "Platform/Core/Clock.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/EditorScrollView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWindow>

#include <functional>
#include <memory>

// The editor as the program makes it: the controller, the tray stand-in, the shown window.
struct BenchEditor {
    explicit BenchEditor(Platform::Clock& clock = Platform::Clock::system()) : documents(clock) {
        EditorDocumentController::install(&documents);
        window = std::make_unique<EditorWindow>(documents);
        documents.setEditorWindow(window.get());
        window->resize(1440, 900);
        window->show();
        for (int i = 0; i < 500 && !(window->windowHandle() && window->windowHandle()->isExposed());
             ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
        }
        settle();
    }
    ~BenchEditor() {
        documents.setEditorWindow(nullptr);
        window.reset();
        EditorDocumentController::install(nullptr);
    }
    static void settle() {
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Runs `change` and answers once the canvas has composed a frame after it; false when no
    // frame came within about ten seconds.
    bool paintAfter(const std::function<void()>& change) {
        auto* view = window->scrollView()->imageView();
        const int before = view->framesComposed();
        change();
        QElapsedTimer waited;
        waited.start();
        while (view->framesComposed() == before && waited.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        return view->framesComposed() != before;
    }
    // Opens the file and answers once the canvas has composed a frame of it.
    bool openAndPaint(const QString& path) {
        return paintAfter([&] { documents.openDocumentWithContentsOfURL(path, true, {}); });
    }
    void closeAll() {
        const auto list = documents.documents();
        for (const auto& document : list)
            documents.removeDocument(document);
        settle();
    }

    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    std::unique_ptr<EditorWindow> window;
};
