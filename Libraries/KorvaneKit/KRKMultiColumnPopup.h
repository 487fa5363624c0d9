#pragma once

#include "Libraries/KorvaneKit/KRKPopup.h"

// The kit's pop-up of choices in several columns.
class KRKMultiColumnPopup : public KRKPopup {
    Q_OBJECT
public:
    using KRKPopup::KRKPopup;
};
