#pragma once

#include "Libraries/KorvaneKit/KRKIssueList.h"
#include "Libraries/KorvaneKit/KRKIssueWindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class Alert;
}
class QWidget;

// The "Review Imported Translations" window (the kit's issue window): one row per translated
// copy (or refused project) with its lines beneath, each marked as error, warning or
// information. A click on a row opens the file it names. One window at a time.
class TranslationIssueWindowController {
public:
    static TranslationIssueWindowController& shared();

    using OpenHandler = std::function<void(const QString& path)>;
    void setOpenHandler(OpenHandler handler) { m_open = std::move(handler); }
    // Makes the list's thumbnails afresh for a number of pixels per point; asked when the
    // window shows and whenever it moves to a screen of another scale.
    using ThumbnailRefresher = std::function<void(KRKIssueList& list, qreal scale)>;
    void setThumbnailRefresher(ThumbnailRefresher refresher) {
        m_refreshThumbnails = std::move(refresher);
    }

    void showIssueList(const std::shared_ptr<KRKIssueList>& list, QWidget* parent);
    // NO while a review window is open: a new import would replace what it lists.
    bool canTranslate() const;
    void closeTranslationIssueWindow();
    KRKIssueWindow* translationIssueWindow() const { return m_window; }
    // The question before an import replaces an open list; not shown.
    static std::shared_ptr<Platform::Alert> canNotTranslateAlert();

    static QString windowTitle();
    static QString headerText();
    // When set, closing a list with errors or warnings no longer asks first.
    static constexpr const char* kSuppressDiscardAlertKey = "key_suppressDiscardIssueListAlert";

    // Whether the window may close now; otherwise the discard question is shown on it, and
    // the window closes when the person answers "Discard".
    bool windowShouldClose();
    void helpMe();

private:
    TranslationIssueWindowController() = default;
    void fillTree();
    void scaleFactorDidChange();

    QPointer<KRKIssueWindow> m_window;
    std::shared_ptr<KRKIssueList> m_list;
    OpenHandler m_open;
    ThumbnailRefresher m_refreshThumbnails;
    qreal m_scale = 0;
    bool m_discardAsked = false;
    bool m_closeApproved = false;
};
