#pragma once

#include <QAction>
#include <QString>

#include <optional>

// A menu item that carries a guid, so that one choice is recognised across several pop-ups
// and across rebuilt menus. Created without a guid.
class ActionWithGuid : public QAction {
    Q_OBJECT
public:
    explicit ActionWithGuid(const QString& title = {}, QObject* parent = nullptr);

    const std::optional<QString>& guid() const { return m_guid; }
    void setGuid(std::optional<QString> guid) { m_guid = std::move(guid); }

    // A separator of this class; it has no guid.
    static ActionWithGuid* separatorItem(QObject* parent = nullptr);

private:
    std::optional<QString> m_guid;
};
