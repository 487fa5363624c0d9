#pragma once

class QWidget;

// A controller whose view fills the editor window's main area: the canvas area of an image
// document, the page of another kind of document, or the library. The window's content
// controller tells it when its view is about to leave the area and when it was installed.
class EditorSubViewController {
public:
    virtual ~EditorSubViewController() = default;

    virtual QWidget* view() = 0;
    virtual void share() {}
    virtual void copy() {}
    virtual void copyAll() {}
    virtual void editorWindowWillUnloadSubView() {}
    virtual void editorWindowDidLoadSubView() {}
    // The view was shown in the main area, or taken out of it.
    virtual void viewDidAppear() {}
    virtual void viewDidDisappear() {}
};
