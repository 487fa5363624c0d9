#pragma once

#include "QuorbitEditor/Stamps/StampGalleryItem.h"

#include <QStringList>
#include <QWidget>

class AutoSizingTokenField;
class StampGalleryManager;

// The search-term editor that "Edit Search Terms..." opens in a pop-over below a stamp's tile:
// the stamp's terms as chips of the kit's token field, more typed after them (a comma, a
// semicolon or Return ends one). The field grows downward with its chips. Whatever it holds
// when the pop-over closes, the term still being typed included, becomes the stamp's list of
// terms, changed or not (an emptied field stores an empty list). Main thread.
class StampKeywordEditor : public QWidget {
public:
    explicit StampKeywordEditor(StampGalleryItemRef item, QWidget* parent = nullptr);

    const StampGalleryItemRef& item() const { return m_item; }
    AutoSizingTokenField* tokenField() const { return m_field; }
    // The chips and the typed text, in order, as typed; a term repeated in other capitals once.
    QStringList keywords() const;
    // Gives the stamp (and the manager's twin of it) the field's terms, lower-cased.
    void saveKeywords(StampGalleryManager& manager) const;

private:
    StampGalleryItemRef m_item;
    AutoSizingTokenField* m_field = nullptr;
};
