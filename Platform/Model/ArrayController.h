#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Core/Object.h"

#include <QList>

namespace Platform {

// A list of model objects with a selection, observable like any model object under the
// keys "content", "arrangedObjects", "selectionIndexes", "selectedObjects", "selection" and
// "canRemove". The arranged objects are the content in its order. "selection" is an object
// whose keys answer the common value of the selected objects, or a KeyValueMarker when
// nothing is selected, the values differ or a selected object lacks the key; setting a key
// on it sets it on every selected object. Selection indexes are ascending and follow their
// objects through insertions and removals. Main thread only.
class ArrayController : public Object {
public:
    ArrayController();
    ~ArrayController() override;

    QString className() const override;
    const PropertyTable& propertyTable() const override;

    QList<ObjectRef> content() const;
    // Keeps the selected objects that are still there when preservesSelection is set.
    void setContent(const QList<ObjectRef>& content);
    QList<ObjectRef> arrangedObjects() const;
    int count() const;

    QList<int> selectionIndexes() const;
    // Refuses indexes outside the arranged objects, changing nothing.
    bool setSelectionIndexes(const QList<int>& indexes, Error* error = nullptr);
    bool setSelectionIndex(int index, Error* error = nullptr);
    QList<ObjectRef> selectedObjects() const;
    // Selects those of `objects` that are arranged; false when none of them is.
    bool setSelectedObjects(const QList<ObjectRef>& objects);
    ObjectRef selection() const;
    bool canRemove() const;

    void addObject(const ObjectRef& object);
    void addObjects(const QList<ObjectRef>& objects);
    bool insertObject(const ObjectRef& object, int index, Error* error = nullptr);
    bool insertObjects(const QList<ObjectRef>& objects, int index, Error* error = nullptr);
    // Removing an object that is not arranged does nothing.
    void removeObject(const ObjectRef& object);
    void removeObjects(const QList<ObjectRef>& objects);
    bool removeObjectAtArrangedObjectIndex(int index, Error* error = nullptr);
    void removeSelectedObjects();

    // Keep a selection when objects go or the content is replaced (default on).
    bool avoidsEmptySelection() const { return m_avoidsEmptySelection; }
    void setAvoidsEmptySelection(bool on) { m_avoidsEmptySelection = on; }
    // Keep the selected objects selected when the content is replaced (default on).
    bool preservesSelection() const { return m_preservesSelection; }
    void setPreservesSelection(bool on) { m_preservesSelection = on; }
    // Inserted objects become the selection (default on).
    bool selectsInsertedObjects() const { return m_selectsInsertedObjects; }
    void setSelectsInsertedObjects(bool on) { m_selectsInsertedObjects = on; }
    // The selection answers the multiple-values marker whenever more than one object is
    // selected, equal or not (default off).
    bool alwaysUsesMultipleValuesMarker() const { return m_alwaysUsesMultipleValuesMarker; }
    void setAlwaysUsesMultipleValuesMarker(bool on) { m_alwaysUsesMultipleValuesMarker = on; }

private:
    void replace(const QList<ObjectRef>& content, const QList<int>& selection);
    void removeIndexes(QList<int> indexes);

    QList<ObjectRef> m_content;
    QList<int> m_selection;
    mutable ObjectRef m_selectionProxy;
    bool m_avoidsEmptySelection = true;
    bool m_preservesSelection = true;
    bool m_selectsInsertedObjects = true;
    bool m_alwaysUsesMultipleValuesMarker = false;
};

} // namespace Platform
