/*
 * Builds the tab that fits a preset's capture type and does the work the tabs have in common.
 * Values travel in the menu actions: data() holds either an output model or an effect, and the
 * settings and share code tells them apart by that type. Events from the pop-up stacks come in
 * through a small delegate object and leave through two host callbacks, one for height and one for
 * changes. The update methods run both ways, some showing the preset in the controls and others
 * writing a chosen item into a preset.
 */
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Common/Effects/BaseEffect.h"
#include "Common/Effects/EffectKinds.h"
#include "Common/Effects/Panels/EffectSettingsBaseViewController.h"
#include "Common/VistrelCommon/Controls/ActionWithGuid.h"
#include "Common/VistrelCommon/Controls/StackablePopUpButton.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Log.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeAllInOneViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeImageViewController.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeVideoViewController.h"
#include "VistrelCapHelper/CaptureUI/ShareOutputsCache.h"
#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include <QAction>
#include <QVBoxLayout>

namespace {
// One pointer for all tabs, never deleted here: whoever sets it must keep the archiver alive and
// set null again before destroying it.
CaptureProfileArchiver* g_archiver = nullptr;
}

// The stacks take their delegate as a weak_ptr, which a widget owned by its Qt parent cannot
// supply. This shared object stands between them, and its QPointer turns calls into no-ops once
// the tab is gone.
class CaptureModeViewController::StackDelegate : public StackablePopUpButtonControllerDelegate {
public:
    explicit StackDelegate(CaptureModeViewController* owner) : m_owner(owner) {}
    void stackablePopUpButtonControllerDidChangeHeightByAmount(StackablePopUpButtonController* c,
                                                               double amount) override {
        if (m_owner)
            m_owner->stackDidChangeHeightByAmount(c, amount);
    }
    void stackablePopUpButtonControllerSelectedItemsChanged(StackablePopUpButtonController* c,
                                                            const QList<QAction*>& items) override {
        if (m_owner)
            m_owner->stackSelectedItemsChanged(c, items);
    }

private:
    QPointer<CaptureModeViewController> m_owner;
};

// The build hooks cannot run here: a virtual call from a base constructor does not reach the
// subclass, and loadView() is pure. The factory calls them once the object is complete.
CaptureModeViewController::CaptureModeViewController(const CaptureProfileRef& profile,
                                                     SizeUpdater sizeUpdaterBlock,
                                                     ProfileChanged profileChangedBlock,
                                                     QWidget* parent)
    : QWidget(parent), m_profile(profile), m_sizeUpdaterBlock(std::move(sizeUpdaterBlock)),
      m_profileChangedBlock(std::move(profileChangedBlock)),
      m_stackDelegate(std::make_shared<StackDelegate>(this)) {}

CaptureModeViewController::~CaptureModeViewController() {
    // The subclass part is already destroyed by now, so a close reported during this call runs the
    // base's empty popoverWillClose(), not an override.
    closePopover();
    // The stacks' views are children of this view; the stacks go first so they never
    // reach views Qt has already deleted.
    m_shareStack.reset();
    m_selectionStack.reset();
}

CaptureModeViewController* CaptureModeViewController::controllerWithProfile(
    const CaptureProfileRef& profile, SizeUpdater sizeUpdaterBlock,
    ProfileChanged profileChangedBlock, QWidget* parent) {
    // The methods below dereference m_profile without a check; this test is what keeps a null
    // preset out.
    if (!profile)
        return nullptr;
    CaptureModeViewController* tab = nullptr;
    switch (profile->captureType) {
    case CaptureProfile::AllInOne:
        tab = new CaptureModeAllInOneViewController(profile, std::move(sizeUpdaterBlock),
                                                    std::move(profileChangedBlock), parent);
        break;
    case CaptureProfile::Image:
        tab = new CaptureModeImageViewController(profile, std::move(sizeUpdaterBlock),
                                                 std::move(profileChangedBlock), parent);
        break;
    case CaptureProfile::Video:
        tab = new CaptureModeVideoViewController(profile, std::move(sizeUpdaterBlock),
                                                 std::move(profileChangedBlock), parent);
        break;
    default:
        Platform::log(QStringLiteral("No capture mode tab for capture type %@"),
                      QString::number(profile->captureType));
        return nullptr;
    }
    // The order matters: loadView() makes the containers that awakeFromNib() fills, and the height
    // is read last because stackDidChangeHeightByAmount() only adds differences to it.
    tab->loadView();
    tab->awakeFromNib();
    tab->adjustSize();
    tab->viewDidLoad();
    tab->m_currentHeight = tab->height();
    // With the tab as context object Qt drops the connection when the tab is destroyed, so the raw
    // pointer in the lambda is not used after that.
    tab->m_themeConnection =
        connect(&KRKThemeManager::sharedInstance(), &KRKThemeManager::themeDidChange, tab,
                [tab] { tab->themeModeChanged(); });
    return tab;
}

// Keep this list equal to the cases in controllerWithProfile(); a type named only here would be
// promised a tab and get null.
bool CaptureModeViewController::hasTabForCaptureType(qint32 type) {
    return type == CaptureProfile::AllInOne || type == CaptureProfile::Image ||
           type == CaptureProfile::Video;
}

void CaptureModeViewController::installView(QWidget* view, QWidget* superview) {
    if (!view || !superview)
        return;
    // An existing layout is reused with its own margins; only a layout made here gets zero
    // margins.
    QLayout* layout = superview->layout();
    if (!layout) {
        layout = new QVBoxLayout(superview);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    view->setParent(superview);
    layout->addWidget(view);
}

void CaptureModeViewController::setArchiver(CaptureProfileArchiver* archiver) {
    g_archiver = archiver;
}

void CaptureModeViewController::updateCurrentCaptureProfile() {
    if (m_editingEnabled)
        return;
    CaptureProfileArchiver& archiver =
        g_archiver ? *g_archiver : CaptureProfileArchiver::sharedArchiver();
    archiver.archiveCurrentCaptureProfile(*m_profile);
}

QString CaptureModeViewController::localizedNone() {
    return StackablePopUpButtonController::localized_None();
}

// Needs the containers from loadView(). The base's effects and share hooks are empty, so a tab
// without its own share setup keeps a null m_shareStack, which updateSharePopUpButton() accepts.
void CaptureModeViewController::awakeFromNib() {
    setupSelectionPopUpButton();
    setupEffectsPopUpButton();
    setupSharePopUpButton();
    updateSwitches();
}

void CaptureModeViewController::setupSelectionPopUpButton() {
    setupSelectionPopUpButtonWithTitles(SelectionTypeTask::allSelectionTypeNames());
}

void CaptureModeViewController::setupSelectionPopUpButtonWithTitles(const QStringList& titles) {
    QList<QAction*> items;
    // Without a parent: the stack takes them.
    for (const QString& title : titles)
        items << new QAction(title);
    m_selectionStack = StackablePopUpButtonController::standardPopUpButtonWithItems(items);
    m_selectionStack->disableSettingsForItemsWithTitles(titles);
    installView(m_selectionStack->view(), m_selectionPopUpContainer);
}

// The menu builders parent their items to the tab. Clearing the parent leaves one owner; otherwise
// the tab's destructor would delete the same actions as well.
void CaptureModeViewController::setStackItems(
    std::unique_ptr<StackablePopUpButtonController>& stack, const QList<QAction*>& items) {
    // The stack makes every pop-up it adds later from these items, so it owns them.
    for (QAction* item : items)
        item->setParent(nullptr);
    // An existing stack is refilled in place, so its view stays where it is. A stack made here is
    // not yet in any container; placing its view is left to the caller.
    if (stack)
        stack->setMenuItems(items);
    else
        stack = StackablePopUpButtonController::controllerWithPopUpItems(items, stackDelegate());
    stack->updateEnabledStateOfVisiblePopUpButtonItems();
}

// "None" is a real output model with an empty guid. That empty guid is what updateShareTask() and
// showSettingsForMenuItem() test for to do nothing.
QAction* CaptureModeViewController::createNoneItem() {
    ProfileButtonModel none;
    none.buttonName = localizedNone();
    none.profileGuid.clear();
    auto* item = new QAction(none.menuTitle(), this);
    item->setData(QVariant::fromValue(none));
    return item;
}

// The None item comes first for every type, and an unknown type gets that item alone. The items
// belong to the tab until setStackItems() takes them over.
QList<QAction*> CaptureModeViewController::menuItemsForCaptureType(qint32 type) {
    QList<QAction*> items{createNoneItem()};
    ShareOutputsCache& sharing = ShareOutputsCache::shared();
    switch (type) {
    case CaptureProfile::AllInOne: {
        // Outputs that take either kind, each once.
        QList<ProfileButtonModel> outputs = sharing.imageOutputs();
        // The list is a copy, so appending leaves the cache alone. Each video output is checked by
        // guid against the growing list: image outputs A, B and video outputs B, C give A, B, C,
        // with B in its image form.
        for (const ProfileButtonModel& video : sharing.videoOutputs()) {
            const bool listed = std::any_of(outputs.begin(), outputs.end(), [&](const auto& o) {
                return o.profileGuid == video.profileGuid;
            });
            if (!listed)
                outputs << video;
        }
        items << shareDestinationsWithLocal(outputs);
        break;
    }
    case CaptureProfile::Image:
        items << shareDestinationsWithLocal(sharing.imageOutputs());
        break;
    case CaptureProfile::Video:
        items << shareDestinationsWithLocal(sharing.videoOutputs());
        break;
    default:
        break;
    }
    // This desktop has no system sharing services to offer beside the outputs.
    return items;
}

// data() carries the whole model for later reading, while the guid set on the action is the same
// key that updateSharePopUpButton() uses to name an output.
QList<QAction*>
CaptureModeViewController::shareDestinationsWithLocal(const QList<ProfileButtonModel>& outputs) {
    QList<QAction*> items;
    for (const ProfileButtonModel& output : outputs) {
        auto* item = new ActionWithGuid(output.menuTitle(), this);
        item->setData(QVariant::fromValue(output));
        item->setGuid(output.profileGuid);
        items << item;
    }
    return items;
}

QList<QAction*> CaptureModeViewController::effectsArrayForImageCapture() {
    QList<QAction*> items{createNoneItem()};
    for (const EffectKindRecord& kind : kEffectKinds) {
        const EffectRef effect = kind.make();
        auto* item = new QAction(effect->humanReadableName(), this);
        const QIcon icon = ThemedImageCache::icon(effect->previewIconName());
        if (!icon.isNull())
            item->setIcon(icon);
        // Stored as the base ObjectRef because showSettingsForMenuItem() asks for exactly that
        // type and then casts down. The shared pointer also keeps the effect alive as long as the
        // item's data.
        item->setData(QVariant::fromValue(Platform::ObjectRef(effect)));
        items << item;
    }
    return items;
}

void CaptureModeViewController::showSettingsForMenuItem(QAction* item, QWidget* relativeTo) {
    if (!item)
        return;
    const QVariant object = item->data();
    // Outputs open the sharing preferences and effects open a pop-over. An item with neither kind
    // of data yields a null effect below and is ignored.
    if (object.canConvert<ProfileButtonModel>()) {
        const ProfileButtonModel output = object.value<ProfileButtonModel>();
        if (output.profileGuid.isEmpty())
            return;
        if (VistrelCapHelperServer* server = VistrelCapHelperServer::sharedInstance())
            server->showSharingPreferences(output.profileGuid);
        return;
    }
    const auto effect = std::dynamic_pointer_cast<BaseEffect>(object.value<Platform::ObjectRef>());
    if (!effect)
        return;
    // The test does not ask which effect is showing: a press for another effect closes the open
    // pop-over too, and a further press is needed to open the new one.
    if (m_settingsPopover) {
        // The button toggles the pop-over.
        closePopover();
        return;
    }
    if (!EffectPanels::hasPanel(effect))
        return;
    EffectSettingsBaseViewController* panel = EffectPanels::propertiesViewController(effect);
    if (!panel)
        return;
    KRKPopover* popover =
        KRKPopover::popoverForViewController(panel, KRKPopover::Behavior::Transient);
    popover->setObjectName(QStringLiteral("effectSettingsPopover"));
    popover->setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
    // The pop-over may outlive the tab, so its callbacks hold a guarded pointer and do nothing
    // once the tab is gone.
    QPointer<CaptureModeViewController> self(this);
    popover->setWillClose([self] {
        if (self)
            self->popoverWillClose();
    });
    popover->setDidClose([self] {
        if (self)
            self->popoverDidClose();
    });
    m_settingsPopover = popover;
    QWidget* anchor = relativeTo ? relativeTo : this;
    popover->showRelativeToRect(anchor->rect(), anchor, KRKPopover::Edge::MaxY);
}

// Does not clear the pointer itself; popoverDidClose() does so when the close is reported. Without
// an open pop-over the call has no effect.
void CaptureModeViewController::closePopover() {
    if (m_settingsPopover)
        m_settingsPopover->close();
}

// The pointer is cleared before the host is told, so a host that calls back into the tab finds no
// open pop-over. The report goes out even if no setting was altered.
void CaptureModeViewController::popoverDidClose() {
    m_settingsPopover = nullptr;
    changed();
}

void CaptureModeViewController::changed() {
    if (m_profileChangedBlock)
        m_profileChangedBlock();
}

void CaptureModeViewController::updateSharePopUpButton() {
    if (!m_shareStack)
        return;
    QStringList entries;
    if (m_profile->captureTasks) {
        for (const CaptureTaskRef& task : *m_profile->captureTasks) {
            const std::shared_ptr<const ShareDestinationTask> share =
                task ? task->shareTask() : nullptr;
            // Null tasks and tasks of other kinds are skipped. A share is named by its guid, or by
            // its service title if it has none: a selection task, a share with guid G and one
            // titled T give G, T.
            if (!share)
                continue;
            entries << (share->shareGUID() ? *share->shareGUID() : share->shareServiceTitle());
        }
    }
    if (entries.isEmpty())
        entries << localizedNone();
    m_shareStack->updatePopUpButtonsWithSelectedGuids(entries);
}

// Writes to the preset passed in, not to m_profile. Effect items and None add nothing, so choosing
// None leaves no share task behind from this call.
void CaptureModeViewController::updateShareTask(QAction* item, CaptureProfile& profile) {
    if (!item || !item->data().canConvert<ProfileButtonModel>())
        return;
    const ProfileButtonModel output = item->data().value<ProfileButtonModel>();
    if (output.profileGuid.isEmpty())
        return;
    profile.addShareDestinationTask(
        ShareDestinationTask::taskWithShareGUID(output.profileGuid, output.menuTitle()));
}

// A preset that has tasks but no selection task matches neither branch, and the pop-up keeps what
// it shows.
void CaptureModeViewController::updateSelectionPopupButton() {
    if (!m_selectionStack)
        return;
    if (const auto selection = m_profile->selectionTask()) {
        m_selectionStack->updatePopUpButtonsWithSelectedTitles(
            {SelectionTypeTask::stringForSelectionType(selection->selectionType())});
    } else if (!m_profile->captureTasks || m_profile->captureTasks->isEmpty()) {
        m_selectionStack->resetSelection();
    }
}

void CaptureModeViewController::updateSelectionTask(QAction* item, CaptureProfile& profile) {
    const qint32 type = SelectionTypeTask::selectionTypeForName(item ? item->text() : QString());
    // Comes before the new task is set, because for grab text it empties m_profile's task list,
    // and the preset passed in could be that same object.
    updateControlsForSelectionType(type);
    profile.setSelectionTask(SelectionTypeTask::taskWithSelectionType(type));
}

// Text grabbing drops the preset's tasks. The list must be emptied before the share pop-up is
// refreshed: a preset with two shares then finds none and shows the single None entry.
void CaptureModeViewController::updateControlsForSelectionType(qint32 type) {
    if (type != SelectionTypeTask::GrabTextSelection)
        return;
    updateSwitchesForGrabText();
    m_profile->captureTasks = CaptureTaskList();
    updateSharePopUpButton();
}

void CaptureModeViewController::updateSwitchesForGrabText() {
    if (m_previewInEditorSwitch)
        m_previewInEditorSwitch->setOn(true);
    if (m_captureCursorSwitch)
        m_captureCursorSwitch->setOn(false);
}

void CaptureModeViewController::resetCurrentProfile() {
    ProfileChanged kept = std::move(m_profileChangedBlock);
    // A moved-from std::function has an unspecified state, so the explicit null is what makes
    // changed() silent. Refreshing the controls could otherwise reach the host as user changes;
    // the host is not told of the reset here.
    m_profileChangedBlock = nullptr;
    m_profile->resetProperties();
    updateSwitches();
    updatePopUpButtons();
    m_profileChangedBlock = std::move(kept);
}

void CaptureModeViewController::themeModeChanged() {
    updateUIColors();
}

void CaptureModeViewController::stackDidChangeHeightByAmount(StackablePopUpButtonController*,
                                                             double amount) {
    // Updated before the host is called, so currentHeight() is already right inside the callback.
    // From 300, a growth of 28 gives 328 and reports (0, 28); a shrink of 28 brings back 300.
    m_currentHeight += amount;
    if (m_sizeUpdaterBlock)
        m_sizeUpdaterBlock(0, amount);
}

void CaptureModeViewController::stackSelectedItemsChanged(StackablePopUpButtonController*,
                                                          const QList<QAction*>&) {
    // The list is not passed on; the host only learns that something changed. If an effect
    // pop-over is open, closing it calls changed() once more through popoverDidClose().
    changed();
    closePopover();
}
