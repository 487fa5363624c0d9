/*
 * Builds menu actions, with separators made as untitled instances that belong to the given parent,
 * if any.
 */
#include "Common/VistrelCommon/Controls/NSMenuItemWithGuid.h"

NSMenuItemWithGuid::NSMenuItemWithGuid(const QString& title, QObject* parent)
    : QAction(title, parent) {}

NSMenuItemWithGuid* NSMenuItemWithGuid::separatorItem(QObject* parent) {
    auto* item = new NSMenuItemWithGuid(QString(), parent);
    item->setSeparator(true);
    return item;
}
