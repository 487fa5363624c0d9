#pragma once

#include "Platform/Model/ArrayController.h"

// The canvas objects in stacking order (index 0 at the back) with the object selection; every
// selection change is announced before and after it happens on the default centre, with the
// controller as sender and the objects under "selectedObjects".
class SelectionNotifyingArrayController : public Platform::ArrayController {
public:
    static constexpr const char* kWillChangeNotification =
        "SelectionNotifyingArraySelectionWillChangeNotification";
    static constexpr const char* kDidChangeNotification =
        "SelectionNotifyingArraySelectionDidChangeNotification";

    QString className() const override {
        return QStringLiteral("SelectionNotifyingArrayController");
    }

    bool setSelectedObjects(const QList<Platform::ObjectRef>& objects);
    bool removeSelectedObjects(const QList<Platform::ObjectRef>& objects);
    // Every element is an annotation object without a parent.
    static bool selectedObjectsAreValid(const QList<Platform::ObjectRef>& objects);

private:
    void post(const char* name, const QList<Platform::ObjectRef>& objects);
};
