#pragma once

#include <QColor>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <optional>

// A read-only document from the program's resources (HTML) whose links act on a click: a
// press and a release on the same link open it; "VistrelHelpAnchor:<tag>" opens help for the
// tag, "VistrelRedirectTag:<tag>" the maker's redirect page, any other link its default
// application. The text cannot be edited, selected or dragged, and the view takes no focus.
class EditlessLinkTextView : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr const char* kHelpAnchorPrefix = "VistrelHelpAnchor:";
    static constexpr const char* kRedirectTagPrefix = "VistrelRedirectTag:";

    // Where links go; help, the redirect page and the default handler unless a test says.
    struct LinkHandlers {
        std::function<void(const QString& tag)> help;
        std::function<void(const QString& tag)> redirect;
        std::function<void(const QUrl& url)> open;
    };

    explicit EditlessLinkTextView(QWidget* parent = nullptr);

    void setLinkHandlers(LinkHandlers handlers) { m_handlers = std::move(handlers); }
    // Replaces the whole document with the resource's; a missing or unreadable one leaves
    // the view empty and is logged. False then.
    bool setTextFromFileResource(const QString& fileName, const QColor& linkColor);
    // What a click on a link of `href` does: its handler is called.
    void openLink(const QString& href) const;

    struct Link {
        QString href;
        // Where the link's text starts in the document: two links of one address differ.
        int start = -1;
        bool operator==(const Link&) const = default;
    };
    // The link at a point of the viewport, none when the point is on plain text.
    std::optional<Link> linkAtPoint(const QPoint& point) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateCursor(const QPoint& point);

    LinkHandlers m_handlers;
    std::optional<Link> m_mouseDownLink;
    bool m_pushed = false;
};
