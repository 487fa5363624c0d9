#include "VistrelCapHelper/CapturePresetPopover.h"

#include "Common/CapturePresets/CaptureProfileArchiver.h"
#include "Platform/Core/Log.h"
#include "VistrelCapHelper/CaptureUI/CaptureModeViewController.h"
#include "VistrelCapHelper/HelperCaptureActions.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QWidget* makeCaptureProfilesViewStandIn(HelperCaptureActions& actions, QWidget* parent,
                                        std::function<void(int index)> chosen) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const QStringList titles = actions.presetTitles();
    for (int i = 0; i < titles.size(); ++i) {
        auto* button = new QPushButton(titles.at(i), view);
        button->setFlat(true);
        button->setObjectName(QStringLiteral("preset%1").arg(i));
        QObject::connect(button, &QPushButton::clicked, view, [chosen, i] { chosen(i); });
        layout->addWidget(button);
    }
    return view;
}

CaptureTabsHostStandIn::CaptureTabsHostStandIn(HelperCaptureActions& actions, QWidget* parent,
                                               std::function<void()> willCapture)
    : QWidget(parent), m_actions(actions), m_willCapture(std::move(willCapture)) {
    setObjectName(QStringLiteral("CaptureTabsHostStandIn"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, QString> types[] = {
        {"captureTypeAllInOne", tr("&All-in-One")},
        {"captureTypeImage", tr("&Image")},
        {"captureTypeVideo", tr("&Video")},
    };
    for (qint32 type = 0; type < 3; ++type) {
        auto* button = new QPushButton(types[type].second, this);
        button->setObjectName(QString::fromLatin1(types[type].first));
        button->setCheckable(true);
        button->setEnabled(CaptureModeViewController::hasTabForCaptureType(type));
        connect(button, &QPushButton::clicked, this, [this, type] { selectCaptureType(type); });
        buttons->addWidget(button);
        m_typeButtons << button;
    }
    layout->addLayout(buttons);
    m_tabArea = new QVBoxLayout;
    layout->addLayout(m_tabArea);
    m_captureButton = new QPushButton(tr("&Capture"), this);
    m_captureButton->setObjectName(QStringLiteral("captureButton"));
    m_captureButton->setDefault(true);
    connect(m_captureButton, &QPushButton::clicked, this, [this] { capture(); });
    layout->addWidget(m_captureButton);
}

CaptureTabsHostStandIn::~CaptureTabsHostStandIn() = default;

void CaptureTabsHostStandIn::reload() {
    CaptureProfileArchiver& archiver = CaptureProfileArchiver::sharedArchiver();
    const qint32 type = archiver.currentCaptureType();
    delete m_tab;
    m_tab = nullptr;
    if (CaptureModeViewController::hasTabForCaptureType(type)) {
        QPointer<CaptureTabsHostStandIn> self(this);
        m_tab = CaptureModeViewController::controllerWithProfile(
            archiver.currentCaptureProfileForType(type),
            [self](double, double) {
                if (self && self->window())
                    self->window()->adjustSize();
            },
            [self] {
                if (self)
                    self->storeProfile();
            },
            this);
    }
    if (m_tab) {
        m_tab->setEditingEnabled(false);
        m_tab->updatePopUpButtons();
        m_tab->updateProfileBindings();
        m_tab->removeExtraNoneItems();
        m_tab->reloadItemsInView();
        m_tab->viewWillAppear();
        m_tabArea->addWidget(m_tab);
        // Shown now, not when the layout gets round to it, so the pop-over is placed at its
        // full size.
        m_tab->show();
    }
    for (qint32 i = 0; i < m_typeButtons.size(); ++i)
        m_typeButtons.at(i)->setChecked(m_tab && i == type);
    m_captureButton->setEnabled(m_tab != nullptr);
}

void CaptureTabsHostStandIn::selectCaptureType(qint32 type) {
    if (!CaptureModeViewController::hasTabForCaptureType(type)) {
        for (qint32 i = 0; i < m_typeButtons.size(); ++i)
            m_typeButtons.at(i)->setChecked(m_tab && m_tab->profile()->captureType == i);
        return;
    }
    CaptureProfileArchiver::sharedArchiver().setCurrentCaptureType(type);
    Platform::log(QStringLiteral("The capture tabs show capture type %@"), QString::number(type));
    reload();
    if (window())
        window()->adjustSize();
}

void CaptureTabsHostStandIn::storeProfile() {
    if (!m_tab)
        return;
    m_tab->updatedProfile();
    m_tab->updateCurrentCaptureProfile();
}

void CaptureTabsHostStandIn::capture() {
    if (!m_tab)
        return;
    storeProfile();
    const CaptureProfileRef profile = m_tab->profile();
    Platform::log(QStringLiteral("The capture tabs start a capture of type %@ with a delay of %@ s"),
                  QString::number(profile->captureType), QString::number(profile->captureDelay));
    if (m_willCapture)
        m_willCapture();
    m_actions.startProfile(*profile);
}

CapturePresetPopover::CapturePresetPopover(HelperCaptureActions& actions)
    : QWidget(nullptr, Qt::Popup), m_actions(actions) {
    setObjectName(QStringLiteral("CapturePresetPopover"));
    setWindowTitle(QStringLiteral("Capture Presets"));
    // The press that closes the pop-over is not handed on: a press on the tray item closes
    // it rather than closing and opening it again.
    setAttribute(Qt::WA_NoMouseReplay);
    m_list = new QVBoxLayout(this);
    m_list->setContentsMargins(8, 8, 8, 8);
    auto* title = new QLabel(QStringLiteral("Capture Presets"), this);
    title->setAlignment(Qt::AlignCenter);
    m_list->addWidget(title);
    m_tabs = new CaptureTabsHostStandIn(m_actions, this, [this] { hide(); });
    m_list->addWidget(m_tabs);
    reloadPresets();
}

CapturePresetPopover::~CapturePresetPopover() = default;

void CapturePresetPopover::reloadPresets() {
    if (m_list->count() > 2) {
        QLayoutItem* item = m_list->takeAt(2);
        delete item->widget();
        delete item;
    }
    if (m_actions.isCountingDown()) {
        // No preset can start while a capture counts down; the one thing to do is stop it.
        auto* stop = new QPushButton(QStringLiteral("Stop Countdown"), this);
        stop->setObjectName(QStringLiteral("stopCountdown"));
        connect(stop, &QPushButton::clicked, this, [this] {
            Platform::log(QStringLiteral("The pop-over stops the countdown"));
            hide();
            m_actions.stopCountdown();
        });
        m_tabs->hide();
        m_list->addWidget(stop);
        adjustSize();
        return;
    }
    m_tabs->show();
    m_tabs->reload();
    m_list->addWidget(makeCaptureProfilesViewStandIn(m_actions, this, [this](int index) {
        Platform::log(QStringLiteral("The pop-over starts the preset %@"),
                      m_actions.presetTitles().value(index));
        hide();
        m_actions.startPreset(index);
    }));
    adjustSize();
}

QPoint CapturePresetPopover::placement(const QSize& size, const QRect& anchor,
                                       const QPoint& pointer, const QRect& screen) {
    QPoint at;
    if (anchor.isEmpty()) {
        at = pointer;
    } else {
        // Centred under the item, or over it when the tray sits at the bottom.
        at = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
        if (at.y() + size.height() > screen.bottom() + 1)
            at.setY(anchor.top() - size.height());
    }
    if (screen.isEmpty())
        return at;
    at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

void CapturePresetPopover::showRelativeTo(const QRect& anchor, const QPoint& pointer) {
    const QPoint reference = anchor.isEmpty() ? pointer : anchor.center();
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    adjustSize();
    move(placement(size(), anchor, pointer, area));
    show();
    // The tab's pop-up stacks size themselves when they are shown: the pop-over takes its
    // final size and place before it is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    adjustSize();
    move(placement(size(), anchor, pointer, area));
    raise();
    activateWindow();
}
