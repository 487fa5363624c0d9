#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"
#include "QuorbitEditor/Themes/ToolConverter.h"

#include <QStringList>

// A style dictionary turned into a quick style: a new annotation object of the dictionary's tool,
// set up from its keys. None for a tool that has no quick styles of this kind.
class GalleryItemGenerator {
public:
    static GalleryItemRef galleryItemWithInfo(const StyleDictionary& info);
    // The font family names the text and callout styles read since the list was last emptied;
    // the importer empties it before a file and checks it afterwards for fonts not installed.
    // One list per thread.
    static QStringList& requestedFontNames();
};

// A quick style turned into its style dictionary; none for an item whose object has no such form.
class GalleryItemExporter {
public:
    static std::optional<StyleDictionary> infoDictionaryForItem(const GalleryItem& item);
};
