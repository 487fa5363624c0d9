#pragma once

#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Platform/Core/ObserverToken.h"

// A hairline separator in the theme's inactive-switch colour.
class ThemedLineView : public ColoredBackgroundView {
    Q_OBJECT
public:
    explicit ThemedLineView(QWidget* parent = nullptr);
    void themeDidChangeWithNotification();

private:
    Platform::ObserverToken m_themeObservation;
};
