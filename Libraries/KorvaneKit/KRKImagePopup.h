#pragma once

#include "Libraries/KorvaneKit/KRKPopup.h"

// The kit's pop-up of images.
class KRKImagePopup : public KRKPopup {
    Q_OBJECT
public:
    using KRKPopup::KRKPopup;
};
