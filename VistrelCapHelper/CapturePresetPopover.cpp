#include "VistrelCapHelper/CapturePresetPopover.h"

#include "Platform/Core/Log.h"
#include "VistrelCapHelper/HelperCaptureActions.h"

#include <QGuiApplication>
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
    reloadPresets();
}

CapturePresetPopover::~CapturePresetPopover() = default;

void CapturePresetPopover::reloadPresets() {
    if (m_list->count() > 1) {
        QLayoutItem* item = m_list->takeAt(1);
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
        m_list->addWidget(stop);
        adjustSize();
        return;
    }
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
    adjustSize();
    const QPoint reference = anchor.isEmpty() ? pointer : anchor.center();
    QScreen* screen = QGuiApplication::screenAt(reference);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    move(placement(size(), anchor, pointer, screen ? screen->availableGeometry() : QRect()));
    show();
    raise();
    activateWindow();
}
