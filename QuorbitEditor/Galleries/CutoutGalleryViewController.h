#pragma once

#include "QuorbitEditor/Galleries/GalleryViewController.h"

#include <QList>

#include <memory>

class CutoutStyle;
class QAbstractButton;
class QObject;

// The Cut Out tool's panel in place of a gallery: eight buttons, one per built-in cut-out style
// (horizontal none, torn, saw-tooth, wave, then the same vertically), each tagged with the
// style's index. The button of the tool's style is on; a click chooses that style and tells the
// tool controller (`GalleryManagerDelegate::cutoutStyleSelected`).
class CutoutGalleryViewController : public GalleryViewController {
    Q_OBJECT
public:
    // The object name and the property holding its tag, of each button in tag order.
    static const QStringList& buttonNames();
    static constexpr const char* kTagProperty = "cutoutStyleTag";

    explicit CutoutGalleryViewController(GalleryManagerDelegate* toolController,
                                         QObject* parent = nullptr);
    ~CutoutGalleryViewController() override;

    const QList<QAbstractButton*>& cutoutButtons() const { return m_cutoutButtons; }
    // The tool's style: the button of the first built-in style equal to it on, every other off.
    // No style, or one equal to none of them, changes nothing.
    void updateForCutoutStyle(const CutoutStyle* style);
    // The action of the eight buttons; anything but one of them with a tag 0–7, or a panel
    // without a tool controller, chooses nothing and leaves the buttons as they were.
    void cutoutStyleSelected(QObject* sender);

private:
    void setButtonsForTag(int tag);

    QList<QAbstractButton*> m_cutoutButtons;
    int m_checkedTag = -1;
};
