/*
 * Finds a kind's record by its archived class name in a hash that is built on the first call and
 * kept afterwards.
 */
#include "QuorbitEditor/Annotations/AnnotationKinds.h"

#include <QHash>

const AnnotationKindRecord* AnnotationKinds::forClassName(const QString& className) {
    static const QHash<QString, const AnnotationKindRecord*> byClassName = [] {
        QHash<QString, const AnnotationKindRecord*> table;
        for (const AnnotationKindRecord& r : kAnnotationKinds)
            table.insert(QString::fromLatin1(r.archivedClassName), &r);
        return table;
    }();
    // value() returns a null pointer for a name no record carries.
    return byClassName.value(className);
}
