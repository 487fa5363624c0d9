#pragma once

#include "Libraries/KorvaneKit/KRVPopover.h"

#include <QPointer>
#include <QWidget>

class KRKButton;
class QLabel;

// The hint that introduces panoramic capture, in a pop-over at the All-in-One choice's Panoramic
// button: a drawing of a page scrolled under a fixed frame, a line of text and "Got It", which
// ends the hint for good. The pop-over owns it once shown and deletes it when it closes.
class PanoramicOnboardingViewController : public QWidget {
    Q_OBJECT
public:
    PanoramicOnboardingViewController();
    ~PanoramicOnboardingViewController() override;

    // Shows the pop-over above the button, in the light theme's panel colour.
    void showFromButton(QWidget* button);
    // The got-it button: the hint is seen, the pop-over closes.
    void dismissView();
    // Closes the pop-over without marking the hint seen (its panel went away).
    void closePopover();

    KRKButton* gotItButton() const { return m_gotItButton; }
    KRVPopover* popover() const { return m_popover; }
    // The drawing beside the text, made in code.
    static QImage picture(qreal scale = 1);

private:
    KRKButton* m_gotItButton = nullptr;
    QLabel* m_text = nullptr;
    QPointer<KRVPopover> m_popover;
};
