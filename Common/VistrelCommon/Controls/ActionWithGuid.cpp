/*
 * Builds menu actions, where a separator is an untitled instance with the separator flag set.
 */
#include "Common/VistrelCommon/Controls/ActionWithGuid.h"

ActionWithGuid::ActionWithGuid(const QString& title, QObject* parent) : QAction(title, parent) {}

ActionWithGuid* ActionWithGuid::separatorItem(QObject* parent) {
    auto* item = new ActionWithGuid(QString(), parent);
    item->setSeparator(true);
    return item;
}
