/*
 * Wraps changes of the selection in a notification before and one after, so that observers can
 * react on both sides of the change. Both carry the objects passed by the caller, not the
 * resulting selection, and the second is posted even when the base class returns false.
 */
#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"

#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

void SelectionNotifyingArrayController::post(const char* name,
                                             const QList<Platform::ObjectRef>& objects) {
    QVariantList list;
    for (const auto& object : objects)
        list.append(Platform::toVariant(object));
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(name),
                                                       static_cast<const void*>(this),
                                                       {{QStringLiteral("selectedObjects"), list}});
}

bool SelectionNotifyingArrayController::setSelectedObjects(
    const QList<Platform::ObjectRef>& objects) {
    post(kWillChangeNotification, objects);
    const bool result = ArrayController::setSelectedObjects(objects);
    post(kDidChangeNotification, objects);
    return result;
}

// Here the notifications list the objects to be dropped. With indexes 0, 2 and 5 selected and the
// object at 2 passed, 0 and 5 remain; passed objects that are not selected have no effect.
bool SelectionNotifyingArrayController::removeSelectedObjects(
    const QList<Platform::ObjectRef>& objects) {
    post(kWillChangeNotification, objects);
    QList<int> keep;
    const QList<Platform::ObjectRef> arranged = arrangedObjects();
    for (const int index : selectionIndexes())
        if (!objects.contains(arranged.value(index)))
            keep.append(index);
    const bool result = setSelectionIndexes(keep);
    post(kDidChangeNotification, objects);
    return result;
}

// Accepts only shapes without a parent; an empty list is valid.
bool SelectionNotifyingArrayController::selectedObjectsAreValid(
    const QList<Platform::ObjectRef>& objects) {
    for (const auto& object : objects) {
        const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object);
        if (!shape || shape->parent())
            return false;
    }
    return true;
}
