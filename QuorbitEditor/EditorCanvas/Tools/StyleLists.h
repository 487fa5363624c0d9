#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The fixed lists the property panels and the document share: the order of the style keys in
// a panel, the text style keys, and the pictures of the values that a panel offers as a
// picture menu (the picture at position n stands for the value n). Each call builds a new
// list.
namespace StyleLists {

QStringList orderedKeys();
QSet<QString> fontKeys();

// The resource names of each picture list.
QStringList stepStyleItemNames();
QStringList polygonStyleItemNames();
QStringList blurStyleItemNames();
QStringList blurTypeItemNames();
QStringList magnifyShapeItemNames();
QStringList simplifyShapeItemNames();
QStringList arrowTailItemNames();
QStringList arrowHeadItemNames();

// The pictures themselves, loaded by name.
QList<QImage> stepStyleItemsBlack();
QList<QImage> polygonStyleItemsBlack();
QList<QImage> blurStyleItemsBlack();
QList<QImage> blurTypeItemsBlack();
QList<QImage> magnifyShapeItemsBlack();
QList<QImage> simplifyShapeItemsBlack();
QList<QImage> arrowTailItems();
QList<QImage> arrowHeadItems();

// The callout picker's items in menu order: a picture name and the body style it stands for.
struct CalloutBodyItem {
    QString image;
    int bodyStyle;
};
QList<CalloutBodyItem> calloutBodyItems();
// The picture of an item: the resource of its name when there is one, else a callout of that
// body style as the callout's drawer draws it.
QImage calloutBodyPicture(const CalloutBodyItem& item);

} // namespace StyleLists
