/*
 * Shows an HTML resource and turns clicks on its links into calls of one of three replaceable
 * handlers. Pressing, releasing and moving the mouse all go through linkAtPoint, which maps a
 * viewport point to the text fragment under it. A press stores the link it found; the release
 * looks again, and only when both agree does openLink choose a handler by the address's prefix.
 * Between events the view keeps just that stored link and a flag for the hand cursor.
 */
#include "VistrelCapHelper/CaptureUI/EditlessLinkTextView.h"

#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>

namespace {

// The rest of `text` after `prefix`, matched as a scanner does by default: letter case
// ignored, leading white space skipped.
std::optional<QString> afterPrefix(const QString& text, const char* prefix) {
    // " vistrelhelpanchor:intro" with the help prefix gives "intro". A bare prefix gives an empty
    // string, which still counts as a match; only a text without the prefix gives nullopt.
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    const QString p = QString::fromLatin1(prefix);
    if (QStringView(text).sliced(start).startsWith(p, Qt::CaseInsensitive))
        return text.mid(start + p.size());
    return std::nullopt;
}

} // namespace

EditlessLinkTextView::EditlessLinkTextView(QWidget* parent) : QTextBrowser(parent) {
    setObjectName(QStringLiteral("EditlessLinkTextView"));
    setReadOnly(true);
    // QTextBrowser would otherwise load a clicked address into itself and replace the document.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Clicks, cursor and all are this view's: no selection, no dragging, no focus.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events come only while a button is held, and the cursor would not
    // change on plain hovering.
    viewport()->setMouseTracking(true);
    m_handlers.help = [](const QString& tag) {
        HelpLauncher::shared().launchHelpWithRedirect(tag);
    };
    m_handlers.redirect = [](const QString& tag) {
        VistrelKRVRedirecter::launchKRVURLRedirectTag(tag);
    };
    m_handlers.open = [](const QUrl& url) { VistrelKRVRedirecter::openWithDefaultHandler(url); };
}

bool EditlessLinkTextView::setTextFromFileResource(const QString& fileName,
                                                   const QColor& linkColor) {
    // The default style sheet applies only to HTML set after it, so it has to come before setHtml.
    document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; }").arg(linkColor.name(QColor::HexArgb)));
    const QString path = Platform::Bundle::main().resourcePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Platform::log(QStringLiteral("The text resource %@ could not be read: %@"), fileName,
                      file.errorString());
        clear();
        return false;
    }
    setHtml(QString::fromUtf8(file.readAll()));
    return true;
}

std::optional<EditlessLinkTextView::Link>
EditlessLinkTextView::linkAtPoint(const QPoint& point) const {
    // Hit testing works in document coordinates: scrolled down by 120, a click at y 30 is tested
    // at 150.
    const QPointF inDocument(point.x() + horizontalScrollBar()->value(),
                             point.y() + verticalScrollBar()->value());
    // ExactHit gives -1 away from the text, so the blank space beside a link does not count as the
    // link.
    const int position = document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
    if (position < 0)
        return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // The end is exclusive: a fragment at 10 of length 5 holds positions 10 to 14.
        if (position < fragment.position() || position >= fragment.position() + fragment.length())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (!format.isAnchor() || format.anchorHref().isEmpty())
            return std::nullopt;
        return Link{format.anchorHref(), fragment.position()};
    }
    return std::nullopt;
}

void EditlessLinkTextView::openLink(const QString& href) const {
    if (const auto tag = afterPrefix(href, kHelpAnchorPrefix)) {
        if (m_handlers.help)
            m_handlers.help(*tag);
    } else if (const auto redirect = afterPrefix(href, kRedirectTagPrefix)) {
        if (m_handlers.redirect)
            m_handlers.redirect(*redirect);
    } else if (m_handlers.open) {
        m_handlers.open(QUrl(href));
    }
}

void EditlessLinkTextView::mousePressEvent(QMouseEvent* event) {
    // A press on plain text stores none, so dragging from there onto a link and releasing opens
    // nothing.
    m_mouseDownLink = linkAtPoint(event->position().toPoint());
}

void EditlessLinkTextView::mouseReleaseEvent(QMouseEvent* event) {
    const auto link = linkAtPoint(event->position().toPoint());
    // Only a press and a release on the same link open it.
    if (link && m_mouseDownLink && *link == *m_mouseDownLink)
        openLink(link->href);
    // Forgotten after each release, so that a later one needs a press of its own to match.
    m_mouseDownLink.reset();
}

void EditlessLinkTextView::mouseMoveEvent(QMouseEvent* event) {
    updateCursor(event->position().toPoint());
}

void EditlessLinkTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends a double click in place of the second press; taken as a press, it lets the second
    // release open the link too.
    mousePressEvent(event);
}

void EditlessLinkTextView::leaveEvent(QEvent* event) {
    // No move event follows once the mouse is outside, so the hand cursor is taken back here.
    if (m_pushed)
        viewport()->unsetCursor();
    m_pushed = false;
    QTextBrowser::leaveEvent(event);
}

void EditlessLinkTextView::focusInEvent(QFocusEvent*) {
    // The focus policy stops clicks and Tab, but not a setFocus call; focus gained that way is
    // given up at once.
    clearFocus();
}

void EditlessLinkTextView::updateCursor(const QPoint& point) {
    const bool overLink = linkAtPoint(point).has_value();
    // The cursor is touched only when the mouse enters or leaves a link, not on each move.
    if (overLink && !m_pushed) {
        viewport()->setCursor(Qt::PointingHandCursor);
        m_pushed = true;
    } else if (!overLink && m_pushed) {
        viewport()->unsetCursor();
        m_pushed = false;
    }
}
