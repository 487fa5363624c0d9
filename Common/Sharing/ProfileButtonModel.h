#pragma once

#include "Platform/Display/KeyTable.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// An output as the user sees it: a name, the guid of its plug-in profile and an optional
// global combination (a cleared one is key code -1). Its plug-in comes from the profile and is
// filled in when the list is read; it is never stored with the button.
struct ProfileButtonModel {
    static constexpr const char* kClassName = "ProfileButtonModel";
    static constexpr const char* kDefaultName = "BUTTAN";

    QString buttonName = QString::fromLatin1(kDefaultName);
    QString profileGuid;
    QString pluginIdentifier;
    std::optional<Platform::Display::KeyCombo> hotkeyCombo;

    QString menuTitle() const { return buttonName; }
    // The name, then " - " and the plug-in's description when it has one.
    QString tooltip(const QString& pluginDescription) const;
};

namespace ProfileButtonArchive {

// The keyed archive of a button list ("buttonName", "guid", "hotkeyKey" per button); empty
// data when it cannot be written.
QByteArray archivedData(const QList<ProfileButtonModel>& buttons);
// None when the data is no such archive; `reason` says why.
std::optional<QList<ProfileButtonModel>> buttons(const QByteArray& data, QString* reason = nullptr);

} // namespace ProfileButtonArchive
