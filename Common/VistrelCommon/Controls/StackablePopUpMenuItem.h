#pragma once

#include <QAction>
#include <QPointer>
#include <QString>

class StackablePopUpButton;

// A choice or command entry of a stackable pop-up. Its guid identifies the choice; its
// parent pop-up is set by whoever adds it (it may have none).
class StackablePopUpMenuItem : public QAction {
    Q_OBJECT
public:
    explicit StackablePopUpMenuItem(const QString& title = {}, QObject* parent = nullptr);

    // An item titled `title` in the 12-point system font whose guid is the title.
    static StackablePopUpMenuItem* itemWithTitle(const QString& title);
    // A copy of the title, image and represented object of `source`; the guid is the
    // source's guid when it is an ActionWithGuid that has one, otherwise its title.
    // Target, action, tag, state and the enabled flag are not copied.
    static StackablePopUpMenuItem* itemWithItem(const QAction* source);

    StackablePopUpButton* parentPopUpButton() const { return m_parent; }
    void setParentPopUpButton(StackablePopUpButton* button);
    QString guid() const { return m_guid; }
    void setGuid(const QString& guid) { m_guid = guid; }

private:
    QPointer<StackablePopUpButton> m_parent;
    QString m_guid;
};
