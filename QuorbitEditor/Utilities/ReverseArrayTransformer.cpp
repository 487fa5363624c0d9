/*
 * Wraps a list-reversing function as a value transformer and registers it by name for lookup.
 */
#include "QuorbitEditor/Utilities/ReverseArrayTransformer.h"

#include <QVariantList>

#include <algorithm>

ReverseArrayTransformer::ReverseArrayTransformer()
    : Platform::ValueTransformer([](const QVariant& value) -> QVariant {
          // Any other type gives an invalid QVariant, not an empty list; a string list comes back
          // as a variant list.
          if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
              return QVariant();
          QVariantList list = value.toList();
          std::reverse(list.begin(), list.end());
          return list;
      }) {}

void ReverseArrayTransformer::registerTransformer() {
    Platform::ValueTransformer::registerNamed(QLatin1String(kName),
                                              std::make_shared<ReverseArrayTransformer>());
}
