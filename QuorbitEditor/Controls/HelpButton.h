#pragma once

#include "QuorbitEditor/Controls/ThemeableImageButton.h"

#include <functional>

// The themed help button: opens the help page of its redirect tag.
class HelpButton : public ThemeableImageButton {
    Q_OBJECT
public:
    // Made with a frame and an image name; target and action are the owner's.
    HelpButton(const QRect& frame, const QString& imageName, QWidget* parent = nullptr);
    // Made as a layout does: the "editor-helpIcon" image, opening its own help when pressed.
    static HelpButton* fromLayout(QWidget* parent = nullptr);

    QString redirectTarget() const { return m_redirectTarget; }
    void setRedirectTarget(const QString& target) { m_redirectTarget = target; }

    void awakeFromNib();
    void buttonPressed();

    // Opens the help for a redirect tag instead of the shared help launcher (tests).
    static void setHelpLauncher(std::function<void(const QString& redirect)> launcher);

private:
    QString m_redirectTarget;
};
