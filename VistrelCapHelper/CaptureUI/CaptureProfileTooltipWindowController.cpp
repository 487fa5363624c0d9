/*
 * Builds one page of labelled lines per kind of preset and swaps them inside a single floating
 * window. The window controller picks the page from the preset's capture type, lets that page fill
 * its labels, then shrinks the window to fit. placement is separate arithmetic without state: it
 * needs the final size, so it has to be called after updateWithProfile.
 */
#include "VistrelCapHelper/CaptureUI/CaptureProfileTooltipWindowController.h"

#include "Common/CapturePresets/CaptureProfileViewModelUtility.h"

#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

CaptureProfileTooltipViewController::CaptureProfileTooltipViewController(Kind kind, QWidget* parent)
    : QWidget(parent), m_kind(kind) {
    auto* form = new QFormLayout(this);
    form->setContentsMargins(10, 8, 10, 8);
    auto line = [&](const QString& heading) {
        auto* label = new QLabel(this);
        label->setWordWrap(true);
        label->setMaximumWidth(260);
        form->addRow(heading, label);
        return label;
    };
    // A line the kind does not have keeps its null pointer, which updateWithProfile tests; the
    // options line is made for each kind and is used untested.
    if (kind != Kind::AllInOne)
        m_selection = line(tr("Selection:"));
    if (kind == Kind::Image)
        m_effects = line(tr("Effects:"));
    if (kind != Kind::AllInOne)
        m_share = line(tr("Share:"));
    if (kind != Kind::AllInOne) {
        // The grey line between what is captured and how.
        auto* divider = new QFrame(this);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: rgb(164, 164, 164);"));
        form->addRow(divider);
    }
    m_options = line(tr("Options:"));
}

void CaptureProfileTooltipViewController::updateWithProfile(const CaptureProfileRef& profile) {
    m_profile = profile;
    // A null preset is remembered, but the labels keep their last texts.
    if (!profile)
        return;
    using Texts = CaptureProfileViewModelUtility;
    if (m_selection)
        m_selection->setText(Texts::selectionStringForProfile(*profile));
    if (m_share)
        m_share->setText(Texts::shareDestinationsStringForProfile(*profile));
    m_options->setText(Texts::optionsStringForProfile(*profile));
    if (m_effects)
        m_effects->setText(Texts::effectsStringForProfile(*profile));
}

CaptureProfileTooltipWindowController::CaptureProfileTooltipWindowController()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("CaptureProfileTooltipWindowController"));
    // The window appears without becoming active, so keyboard input stays where it was.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_stack = new QStackedLayout(this);
    m_stack->setSizeConstraint(QLayout::SetFixedSize);
    m_empty = new QWidget(this);
    m_stack->addWidget(m_empty);
    using Kind = CaptureProfileTooltipViewController::Kind;
    // The order has to match the capture type numbers, because updateWithProfile uses the type as
    // an index: 0 is AllInOne, 1 Image, 2 Video.
    const Kind kinds[] = {Kind::AllInOne, Kind::Image, Kind::Video};
    for (int i = 0; i < 3; ++i) {
        m_contents[i] = new CaptureProfileTooltipViewController(kinds[i], this);
        m_stack->addWidget(m_contents[i]);
    }
}

CaptureProfileTooltipWindowController::~CaptureProfileTooltipWindowController() = default;

void CaptureProfileTooltipWindowController::updateWithProfile(const CaptureProfileRef& profile) {
    // A null preset gets -1, which fails the range test below and so ends at the empty page like
    // an unknown type.
    const qint32 type = profile ? profile->captureType : -1;
    m_current = type >= 0 && type < 3 ? m_contents[type] : nullptr;
    if (m_current)
        m_current->updateWithProfile(profile);
    m_stack->setCurrentWidget(m_current ? static_cast<QWidget*>(m_current) : m_empty);
    // A stacked layout is as large as its largest page but counts an ignored page as zero. Leaving
    // just the current page at Preferred lets adjustSize fit the window to it instead of to the
    // largest one.
    for (int i = 0; i < m_stack->count(); ++i) {
        QWidget* page = m_stack->widget(i);
        page->setSizePolicy(
            page == m_stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored,
            page == m_stack->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    adjustSize();
}

QPoint CaptureProfileTooltipWindowController::placement(const QSize& size, const QPoint& pointer,
                                                        const QRect& screen) {
    QRect frame(QPoint(pointer.x(), pointer.y() + 40), size);
    if (screen.isEmpty())
        return frame.topLeft();
    // The list sits at the bottom of the screen when the panel opens over a tray there: a
    // tooltip below the screen's edge would be lost, so it goes as far above the pointer.
    if (frame.bottom() > screen.bottom()) {
        // On a screen of 1920 by 1080 at the origin, a 200 by 100 window for a pointer at y 1000
        // would start at 1040 and end at 1139, so its top moves to 860. If there is too little
        // room above, it starts at the screen's top edge.
        frame.moveTop(pointer.y() - 40 - frame.height());
        if (frame.top() < screen.top())
            frame.moveTop(screen.top());
    }
    const QPoint topRight(frame.right(), frame.top());
    // With the pointer at x 1800 the same window would reach 1999; it moves left until it ends at
    // 1919 and starts at 1720.
    if (!screen.contains(frame) && !screen.contains(topRight))
        frame.moveRight(screen.right());
    return frame.topLeft();
}
