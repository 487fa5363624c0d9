/*
 * Lays out a switch above a device pop-up and ties the pop-up's items to devices by unique id
 * instead of by name. The constructor makes no pop-up: a subclass calls buildPopUp to create the
 * controller and mount its view, and can later call refillPopUp to exchange the items in place. A
 * selection reported by the controller travels through PopUpDelegate to the subclass's
 * deviceChosen, and a click on the switch goes to switchChanged.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfileDevicePane.h"

#include "Common/VistrelCommon/Controls/ActionWithGuid.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Common/VistrelCommon/Controls/StackablePopUpMenuItem.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"

#include <QAction>
#include <QGridLayout>

// Passes the id of the first selected item on to the pane. An item that yields no id, such as the
// "None" entry, is not reported, so deviceChosen never gets an empty id.
class CaptureProfileDevicePane::PopUpDelegate : public StackablePopUpButtonControllerDelegate {
public:
    explicit PopUpDelegate(CaptureProfileDevicePane* owner) : m_owner(owner) {}
    void stackablePopUpButtonControllerDidChangeHeightByAmount(StackablePopUpButtonController*,
                                                               double) override {}
    void stackablePopUpButtonControllerSelectedItemsChanged(StackablePopUpButtonController*,
                                                            const QList<QAction*>& items) override {
        if (!m_owner || items.isEmpty())
            return;
        auto* item = qobject_cast<StackablePopUpMenuItem*>(items.first());
        const QString id = item ? item->data().toString() : QString();
        if (!id.isEmpty())
            m_owner->deviceChosen(id);
    }

private:
    // The delegate is held by shared pointer and could outlive the pane; this pointer then turns
    // null and the callback does nothing.
    QPointer<CaptureProfileDevicePane> m_owner;
};

CaptureProfileDevicePane::CaptureProfileDevicePane(const CaptureProfileRef& profile,
                                                   const QString& switchCaption,
                                                   const QString& popUpCaption, QWidget* parent)
    : QWidget(parent), m_profile(profile), m_popUpDelegate(std::make_shared<PopUpDelegate>(this)) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    m_switchLabel = new QLabel(switchCaption, this);
    m_switchLabel->setObjectName(QStringLiteral("switchLabel"));
    grid->addWidget(m_switchLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_switch = new KRKSwitch(this);
    m_switch->setObjectName(QStringLiteral("deviceSwitch"));
    // The buddy makes a mnemonic in the caption, such as the one in "Record &Microphone", move the
    // focus to the switch.
    m_switchLabel->setBuddy(m_switch);
    grid->addWidget(m_switch, 0, 1, Qt::AlignLeft);
    m_popUpLabel = new QLabel(popUpCaption, this);
    m_popUpLabel->setObjectName(QStringLiteral("popUpLabel"));
    grid->addWidget(m_popUpLabel, 1, 0, Qt::AlignRight | Qt::AlignTop);
    m_popUpContainer = new QWidget(this);
    m_popUpContainer->setObjectName(QStringLiteral("devicePopUpContainer"));
    m_popUpContainer->setMinimumWidth(200);
    grid->addWidget(m_popUpContainer, 1, 1);
    // Clicks only: a change made by code (updateUI) is not the user's.
    connect(m_switch, &QAbstractButton::clicked, this, [this] { switchChanged(); });
}

CaptureProfileDevicePane::~CaptureProfileDevicePane() {
    // Members are destroyed in reverse order, which would release m_popUpDelegate before the
    // controller. Resetting here ends the controller while its delegate and the child widgets
    // still exist.
    m_popUp.reset();
}

QString CaptureProfileDevicePane::selectedTitle() const {
    // Without a pop-up or a selection the result is an empty string; with several selected items
    // only the first counts.
    const QList<QAction*> items = m_popUp ? m_popUp->selectedMenuItems() : QList<QAction*>();
    return items.isEmpty() ? QString() : items.first()->text();
}

QStringList CaptureProfileDevicePane::itemTitles() const {
    return m_popUp && m_popUp->initialPopUpButton() ? m_popUp->initialPopUpButton()->itemTitles()
                                                    : QStringList();
}

namespace {
// Without a parent: the pop-up takes them.
QList<QAction*> itemsFor(const QList<CaptureDevice>& devices) {
    QList<QAction*> items;
    for (const CaptureDevice& device : devices) {
        // The id is stored twice: the guid is what a selection by id is matched with, and the data
        // is what PopUpDelegate reads back. Two cameras with the same title therefore stay
        // distinct.
        auto* item = new ActionWithGuid(device.localizedName);
        item->setGuid(device.uniqueID);
        item->setData(device.uniqueID);
        items << item;
    }
    return items;
}
} // namespace

void CaptureProfileDevicePane::buildPopUp(const QList<CaptureDevice>& devices,
                                          const std::optional<QString>& selectedId) {
    const QString none = CaptureModeViewController::localizedNone();
    QList<QAction*> items = itemsFor(devices);
    if (items.isEmpty())
        items << new QAction(none);
    std::unique_ptr<StackablePopUpButtonController> popUp =
        StackablePopUpButtonController::standardPopUpButtonWithItems(items, m_popUpDelegate);
    // The optional is tested first, so an empty one is never dereferenced.
    const bool listed =
        selectedId && std::any_of(devices.begin(), devices.end(),
                                  [&](const auto& d) { return d.uniqueID == *selectedId; });
    // "None" is selected by its title, having no guid of its own. With devices A and B, a selected
    // A passes A, while a selected C or no selection passes "None".
    popUp->updatePopUpButtonsWithSelectedGuids({listed ? *selectedId : none});
    popUp->view()->setObjectName(QStringLiteral("devicePopUp"));
    // The container holds one pop-up, whatever number of times it is built.
    if (m_popUp)
        delete m_popUp->view();
    // The old view was deleted just above, while its controller still existed; this assignment
    // then destroys the old controller.
    m_popUp = std::move(popUp);
    CaptureModeViewController::installView(m_popUp->view(), m_popUpContainer);
}

void CaptureProfileDevicePane::refillPopUp(const QList<CaptureDevice>& devices,
                                           const std::optional<QString>& selectedId) {
    // Before the first buildPopUp there is nothing to refill. Afterwards the controller, its view
    // and its delegate all stay, and only the items change.
    if (!m_popUp)
        return;
    m_popUp->removeAllItems();
    // An empty list would make the pop-up fall back on the titles it was built with.
    if (!devices.isEmpty())
        m_popUp->setMenuItems(itemsFor(devices));
    // Unlike in buildPopUp, the id is not checked against the devices, and without an id no
    // selection is made here.
    if (selectedId)
        m_popUp->updatePopUpButtonsWithSelectedGuids({*selectedId});
}

void CaptureProfileDevicePane::updateUIColors() {
    KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    m_switch->setOffStateBackgroundColor(theme.inputSecondaryColor());
    m_switch->update();
    for (QLabel* label : {m_switchLabel.data(), m_popUpLabel.data()}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.textColor());
        label->setPalette(palette);
    }
    // A plain child widget does not paint its Window colour by itself; auto fill makes the panel
    // colour below visible.
    setAutoFillBackground(true);
    QPalette panel = palette();
    panel.setColor(QPalette::Window, theme.mainPanelColor());
    setPalette(panel);
}
