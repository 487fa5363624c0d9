/*
 * Keeps an ordered list of objects and the sorted indexes of the selected ones, and tells
 * observers when either changes. Edits of the content work out a new list and a matching selection
 * first, then hand both to replace(), which swaps them inside one nest of notices;
 * setSelectionIndexes() changes the selection alone. The selected objects are also offered as one
 * proxy object, built on demand and dropped at each change of selection, which merges their
 * values, writes to them together and passes on their changes. Stored indexes must always lie
 * inside the content, because selectedObjects() looks them up unchecked.
 */
#include "Platform/Model/ArrayController.h"

#include "Platform/Core/Format.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Model/KeyValueMarker.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <vector>

namespace Platform {

namespace {

QVariantList toList(const QList<ObjectRef>& objects) {
    QVariantList list;
    list.reserve(objects.size());
    for (const auto& o : objects)
        list.append(toVariant(o));
    return list;
}

// Entries that hold no object are dropped, so lists set through the property table bring in no
// nulls and may come out shorter than they went in.
QList<ObjectRef> fromList(const QVariantList& list) {
    QList<ObjectRef> objects;
    for (const QVariant& v : list)
        if (ObjectRef o = objectFromVariant(v))
            objects.append(o);
    return objects;
}

// Shared by the index checks of insertion, removal and selection; `count` is the size before the
// change.
Error rangeError(int index, int count) {
    return {QString::fromLatin1(kKeyValueErrorDomain), KeyValueWrongKind,
            format(QStringLiteral("Index %d is outside the %d arranged objects."), index, count)};
}

// The "selection" of an array controller: a snapshot of the selected objects that answers
// their common values and passes their changes on to its own observers.
class SelectionProxy : public Object {
public:
    SelectionProxy(QList<ObjectRef> objects, bool alwaysMultiple)
        : m_objects(std::move(objects)), m_alwaysMultiple(alwaysMultiple) {}

    QString className() const override { return QStringLiteral("ArrayControllerSelection"); }

protected:
    // Walks the objects in order, and the first that cannot answer or differs from the first value
    // decides the marker: "a", "a", "b" gives MultipleValues, and an object without the key gives
    // NotApplicable.
    QVariant valueForUndefinedKey(const QString& key, Error*) const override {
        if (m_objects.isEmpty())
            return markerValue(KeyValueMarker::NoSelection);
        QVariant common;
        for (qsizetype i = 0; i < m_objects.size(); ++i) {
            Error error;
            QVariant value = m_objects[i]->valueForKey(key, &error);
            if (!error.isNull())
                return markerValue(KeyValueMarker::NotApplicable);
            if (i == 0)
                common = value;
            else if (!(value == common))
                return markerValue(KeyValueMarker::MultipleValues);
        }
        // Reached only when all the values are equal, so the setting hides a shared value but
        // never replaces NotApplicable; a single selected object still shows its value.
        if (m_alwaysMultiple && m_objects.size() > 1)
            return markerValue(KeyValueMarker::MultipleValues);
        return common;
    }

    bool setValueForUndefinedKey(const QVariant& value, const QString& key, Error* error) override {
        if (m_objects.isEmpty())
            return fail(error, QString::fromLatin1(kKeyValueErrorDomain), KeyValueUndefinedKey,
                        format(QStringLiteral("Nothing is selected to take the key %@."), key));
        // Every selected object must take the value before any of them changes.
        for (const auto& object : m_objects) {
            // A key missing from an object's table passes this check and is left to the writing
            // loop below.
            const auto* property = object->propertyTable().find(key);
            QVariant converted;
            // The first object that has no setter for the key or cannot convert the value answers
            // for the whole selection, with its own result and error, and the writing loop is not
            // reached.
            if (property && (!property->set || !property->convert(value, &converted)))
                return object->setValue(value, key, error);
        }
        // The proxy sends one pair of notices for the whole write. Forwarding is off meanwhile, or
        // an observer of three selected objects would also hear a pair from each of them.
        willChangeValueForKey(key);
        m_forwarding = false;
        bool ok = true;
        for (const auto& object : m_objects)
            ok = object->setValue(value, key, error) && ok;
        m_forwarding = true;
        didChangeValueForKey(key);
        return ok;
    }

    // Objects are observed only for keys that someone observes on the proxy. The prior option
    // brings a call before and one after each change, which become the proxy's own will and did
    // notices.
    void observationOfKeyBegan(const QString& key) override {
        auto& tokens = m_forwarders[key];
        for (const auto& object : m_objects) {
            tokens.push_back(object->observe(key, KeyValueObservingPrior,
                                             [this, key](const KeyValueChange& change) {
                                                 if (!m_forwarding)
                                                     return;
                                                 if (change.isPrior)
                                                     willChangeValueForKey(key);
                                                 else
                                                     didChangeValueForKey(key);
                                             }));
        }
    }

    // Lets go of the tokens held for this key; the callbacks capture `this`, so the tokens belong
    // to the proxy and go with it.
    void observationOfKeyEnded(const QString& key) override { m_forwarders.erase(key); }

private:
    QList<ObjectRef> m_objects;
    bool m_alwaysMultiple;
    bool m_forwarding = true;
    // One entry per observed key, with one token for each selected object.
    std::map<QString, std::vector<ObserverToken>> m_forwarders;
};

} // namespace

ArrayController::ArrayController() = default;
ArrayController::~ArrayController() = default;

QString ArrayController::className() const {
    return QStringLiteral("NSArrayController");
}

const PropertyTable& ArrayController::propertyTable() const {
    // Built once, by the first controller asked, and shared by all; the accessors therefore work
    // on the object passed to them and must not capture `this`.
    static const PropertyTable table = [this] {
        PropertyTable t = Object::propertyTable();
        t.add<QVariantList>(
            QStringLiteral("content"),
            [](const Object& o) {
                return QVariant(toList(static_cast<const ArrayController&>(o).content()));
            },
            [](Object& o, const QVariant& v) {
                static_cast<ArrayController&>(o).setContent(fromList(v.toList()));
            });
        t.add<QVariantList>(
            QStringLiteral("arrangedObjects"),
            [](const Object& o) {
                return QVariant(toList(static_cast<const ArrayController&>(o).arrangedObjects()));
            },
            {});
        t.add<QList<int>>(
            QStringLiteral("selectionIndexes"),
            [](const Object& o) {
                return QVariant::fromValue(
                    static_cast<const ArrayController&>(o).selectionIndexes());
            },
            [](Object& o, const QVariant& v) {
                // Out-of-range indexes are left out here, whereas setSelectionIndexes refuses the
                // whole list for one of them: with three objects, 1 and 7 select just 1.
                auto& controller = static_cast<ArrayController&>(o);
                QList<int> valid;
                for (int i : v.value<QList<int>>())
                    if (i >= 0 && i < controller.count())
                        valid.append(i);
                controller.setSelectionIndexes(valid);
            });
        t.add<QVariantList>(
            QStringLiteral("selectedObjects"),
            [](const Object& o) {
                return QVariant(toList(static_cast<const ArrayController&>(o).selectedObjects()));
            },
            [](Object& o, const QVariant& v) {
                static_cast<ArrayController&>(o).setSelectedObjects(fromList(v.toList()));
            });
        t.addReadOnly(QStringLiteral("selection"), &ArrayController::selection);
        t.addReadOnly(QStringLiteral("canRemove"), &ArrayController::canRemove);
        // Their setters report the change of content and selection together.
        t.setNotifiesItself(QStringLiteral("content"));
        t.setNotifiesItself(QStringLiteral("selectionIndexes"));
        t.setNotifiesItself(QStringLiteral("selectedObjects"));
        // Derived keys have no notices of their own: they follow the key they are computed from.
        // Three of them hang on selectionIndexes, so that key must be announced whenever the
        // selected objects change, even if the numbers stay the same.
        t.addDependency(QStringLiteral("arrangedObjects"), {QStringLiteral("content")});
        t.addDependency(QStringLiteral("selectedObjects"), {QStringLiteral("selectionIndexes")});
        t.addDependency(QStringLiteral("selection"), {QStringLiteral("selectionIndexes")});
        t.addDependency(QStringLiteral("canRemove"), {QStringLiteral("selectionIndexes")});
        return t;
    }();
    return table;
}

QList<ObjectRef> ArrayController::content() const {
    return m_content;
}

QList<ObjectRef> ArrayController::arrangedObjects() const {
    // Nothing is sorted or filtered, so an arranged index is also an index into the content.
    return m_content;
}

int ArrayController::count() const {
    return int(m_content.size());
}

QList<int> ArrayController::selectionIndexes() const {
    return m_selection;
}

QList<ObjectRef> ArrayController::selectedObjects() const {
    QList<ObjectRef> objects;
    for (int i : m_selection)
        objects.append(m_content[i]);
    return objects;
}

// Built at the first request and then reused until the selection changes. It is a snapshot: a
// caller that keeps an old proxy goes on seeing the objects selected at that time.
ObjectRef ArrayController::selection() const {
    if (!m_selectionProxy)
        m_selectionProxy =
            std::make_shared<SelectionProxy>(selectedObjects(), m_alwaysUsesMultipleValuesMarker);
    return m_selectionProxy;
}

bool ArrayController::canRemove() const {
    return !m_selection.isEmpty();
}

// Brackets the change of content and selection with the notices of what changes.
void ArrayController::replace(const QList<ObjectRef>& content, const QList<int>& selection) {
    const bool contentChanges = content != m_content;
    // New content counts as a new selection even with equal indexes, since index 0 may now stand
    // for another object.
    const bool selectionChanges = selection != m_selection || contentChanges;
    if (contentChanges)
        willChangeValueForKey(QStringLiteral("content"));
    if (selectionChanges)
        willChangeValueForKey(QStringLiteral("selectionIndexes"));
    // No notice goes out between the two assignments, so an observer never sees the new indexes
    // with the old content or the reverse.
    m_content = content;
    if (selectionChanges) {
        m_selection = selection;
        // An observer may have asked for the proxy during the will notices, so it is dropped after
        // the change and before the did notice, and the next request sees the new objects.
        m_selectionProxy.reset();
        didChangeValueForKey(QStringLiteral("selectionIndexes"));
    }
    if (contentChanges)
        didChangeValueForKey(QStringLiteral("content"));
}

void ArrayController::setContent(const QList<ObjectRef>& content) {
    QList<int> selection;
    if (m_preservesSelection) {
        // Follows the selected objects to their new places: with A and C selected in A, B, C, the
        // new content C, A gives 1 and 0, sorted to 0, 1. Objects that are gone drop out, and one
        // selected twice through duplicates is kept once, as indexOf finds the first place.
        for (int i : m_selection) {
            const qsizetype at = content.indexOf(m_content[i]);
            if (at >= 0 && !selection.contains(int(at)))
                selection.append(int(at));
        }
        std::sort(selection.begin(), selection.end());
    }
    if (selection.isEmpty() && m_avoidsEmptySelection && !content.isEmpty())
        selection.append(0);
    replace(content, selection);
}

bool ArrayController::setSelectionIndexes(const QList<int>& indexes, Error* error) {
    // All indexes are checked before anything changes, so one bad index leaves the selection as it
    // was.
    for (int i : indexes)
        if (i < 0 || i >= count())
            return fail(error, rangeError(i, count()));
    // The stored form is ascending without duplicates, so 3, 1, 3 becomes 1, 3. This lets the
    // comparison below recognise an equal selection and return without notices.
    QList<int> sorted = indexes;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted == m_selection)
        return true;
    willChangeValueForKey(QStringLiteral("selectionIndexes"));
    m_selection = sorted;
    m_selectionProxy.reset();
    didChangeValueForKey(QStringLiteral("selectionIndexes"));
    return true;
}

bool ArrayController::setSelectionIndex(int index, Error* error) {
    return setSelectionIndexes({index}, error);
}

bool ArrayController::setSelectedObjects(const QList<ObjectRef>& objects) {
    QList<int> indexes;
    for (const auto& o : objects) {
        const qsizetype at = m_content.indexOf(o);
        if (at >= 0)
            indexes.append(int(at));
    }
    // Objects that are not in the content are skipped, but if none is found the selection stays
    // and the answer is false. An empty list is a valid request and clears the selection.
    if (indexes.isEmpty() && !objects.isEmpty())
        return false;
    return setSelectionIndexes(indexes);
}

void ArrayController::addObject(const ObjectRef& object) {
    insertObjects({object}, count());
}

void ArrayController::addObjects(const QList<ObjectRef>& objects) {
    insertObjects(objects, count());
}

bool ArrayController::insertObject(const ObjectRef& object, int index, Error* error) {
    return insertObjects({object}, index, error);
}

bool ArrayController::insertObjects(const QList<ObjectRef>& objects, int index, Error* error) {
    // An index equal to the count is allowed and appends, which is what addObject and addObjects
    // rely on.
    if (index < 0 || index > count())
        return fail(error, rangeError(index, count()));
    for (const auto& o : objects)
        if (!o)
            return fail(error, QString::fromLatin1(kKeyValueErrorDomain), KeyValueWrongKind,
                        QStringLiteral("An array controller holds no null objects."));
    if (objects.isEmpty())
        return true;
    const int n = int(objects.size());
    QList<ObjectRef> content = m_content;
    // Each insertion moves the next place up by one, so adding k keeps the given order.
    for (int k = 0; k < n; ++k)
        content.insert(index + k, objects[k]);
    QList<int> selection;
    if (m_selectsInsertedObjects) {
        for (int k = 0; k < n; ++k)
            selection.append(index + k);
    } else {
        for (int i : m_selection)
            selection.append(i >= index ? i + n : i);
    }
    replace(content, selection);
    return true;
}

// Takes its list by value, as it sorts it and as removeSelectedObjects passes m_selection itself,
// which replace() overwrites. Callers make sure that the indexes are in range.
void ArrayController::removeIndexes(QList<int> indexes) {
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (indexes.isEmpty())
        return;
    QList<ObjectRef> content;
    for (int i = 0; i < count(); ++i)
        if (!std::binary_search(indexes.begin(), indexes.end(), i))
            content.append(m_content[i]);
    // Counts the removed indexes smaller than i, which is how far the object at i moves down; the
    // list must be sorted for this.
    auto removedBelow = [&](int i) {
        return int(std::lower_bound(indexes.begin(), indexes.end(), i) - indexes.begin());
    };
    QList<int> selection;
    int firstRemovedSelected = -1;
    for (int i : m_selection) {
        if (std::binary_search(indexes.begin(), indexes.end(), i)) {
            if (firstRemovedSelected < 0)
                firstRemovedSelected = i;
        } else {
            // With 0 and 2 removed, a selected 3 has two gaps below it and becomes 1.
            selection.append(i - removedBelow(i));
        }
    }
    // The object that took the place of the first removed selected one, else the last.
    if (selection.isEmpty() && firstRemovedSelected >= 0 && m_avoidsEmptySelection &&
        !content.isEmpty())
        selection.append(std::min(firstRemovedSelected - removedBelow(firstRemovedSelected),
                                  int(content.size()) - 1));
    replace(content, selection);
}

void ArrayController::removeObject(const ObjectRef& object) {
    removeObjects({object});
}

void ArrayController::removeObjects(const QList<ObjectRef>& objects) {
    QList<int> indexes;
    // Objects that are not in the content are ignored. For one held more than once only the first
    // place is found, and naming it twice still removes one entry, since removeIndexes drops
    // repeated indexes.
    for (const auto& o : objects) {
        const qsizetype at = m_content.indexOf(o);
        if (at >= 0)
            indexes.append(int(at));
    }
    removeIndexes(indexes);
}

bool ArrayController::removeObjectAtArrangedObjectIndex(int index, Error* error) {
    if (index < 0 || index >= count())
        return fail(error, rangeError(index, count()));
    removeIndexes({index});
    return true;
}

void ArrayController::removeSelectedObjects() {
    removeIndexes(m_selection);
}

} // namespace Platform
