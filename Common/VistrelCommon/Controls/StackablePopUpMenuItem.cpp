/*
 * Builds the entries of stackable pop-ups, from a bare title or from a few properties of an
 * existing action. Both factories return an item without a QObject parent, so the caller has to
 * give it an owner or delete it.
 */
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"

#include "Common/VistrelCommon/Controls/ActionWithGuid.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"

#include <QFont>

namespace {
QFont menuFont() {
    QFont font;
    font.setPointSizeF(12);
    return font;
}
} // namespace

StackablePopUpMenuItem::StackablePopUpMenuItem(const QString& title, QObject* parent)
    : QAction(title, parent) {}

// The button is held through a QPointer and reads as null once destroyed. This neither adds the
// item to the button nor changes its QObject parent.
void StackablePopUpMenuItem::setParentPopUpButton(StackablePopUpButton* button) {
    m_parent = button;
}

StackablePopUpMenuItem* StackablePopUpMenuItem::itemWithTitle(const QString& title) {
    auto* item = new StackablePopUpMenuItem(title);
    item->setFont(menuFont());
    item->setGuid(title);
    return item;
}

StackablePopUpMenuItem* StackablePopUpMenuItem::itemWithItem(const QAction* source) {
    auto* item = new StackablePopUpMenuItem(source->text());
    item->setFont(menuFont());
    item->setIcon(source->icon());
    item->setData(source->data());
    QString guid = source->text();
    if (auto* withGuid = qobject_cast<const ActionWithGuid*>(source); withGuid && withGuid->guid())
        guid = *withGuid->guid();
    item->setGuid(guid);
    return item;
}
