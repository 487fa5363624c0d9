/*
 * Builds two small modal dialogs in code, each run by a static function that keeps the dialog on
 * the stack until it is closed. The notice answers the same constant however it ends. The
 * usage-data prompt stores the pressed button's tag in m_result and passes it on after exec
 * returns; since m_result starts as kRefuseTag and only finishPrompt changes it, closing the
 * window counts as refusal.
 */
#include "QuorbitEditor/AboutBox/SmallPrompts.h"

#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("SmallPrompts", source);
}

// Separate from the About window's opener, so replacing one leaves the other as it was.
UsageDataPromptController::Opener& usageOpener() {
    static UsageDataPromptController::Opener open = &VistrelKRVRedirecter::openWithDefaultHandler;
    return open;
}

QLabel* wrappedLabel(const QString& body, QWidget* parent) {
    auto* label = new QLabel(body, parent);
    label->setWordWrap(true);
    // A label that wraps words can be squeezed very narrow; the minimum keeps the text from
    // becoming a tall column.
    label->setMinimumWidth(360);
    return label;
}

} // namespace

int MenubarHiddenWindowController::runModal() {
    MenubarHiddenWindowController notice;
    notice.exec();
    return kStopResponse;
}

MenubarHiddenWindowController::MenubarHiddenWindowController() {
    setWindowTitle(text("Vistrel 2019"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(text("Your top bar is hidden"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(wrappedLabel(
        text("Vistrel captures from its icon in the top bar, which your desktop hides now. "
             "Show the top bar to start a capture from there, or use the capture keys."),
        this));
    auto* ok = new QPushButton(text("OK"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { okPressed(); });
    layout->addWidget(ok, 0, Qt::AlignRight);
}

void MenubarHiddenWindowController::okPressed() {
    // Closing a visible dialog rejects it, which ends the exec in runModal.
    close();
}

void UsageDataPromptController::promptWithCompletionHandler(const Completion& completion) {
    UsageDataPromptController prompt;
    prompt.exec();
    // result() here is this class's own and hides QDialog::result, so the completion gets the tag
    // and not Qt's accepted or rejected code. Calling an empty std::function would throw, hence
    // the check.
    if (completion)
        completion(prompt.result());
}

void UsageDataPromptController::setOpener(Opener opener) {
    usageOpener() =
        opener ? std::move(opener) : Opener(&VistrelKRVRedirecter::openWithDefaultHandler);
}

UsageDataPromptController::UsageDataPromptController() {
    setWindowTitle(text("Usage Data"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(text("Help make Vistrel better"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(wrappedLabel(
        text("May Vistrel send anonymous usage data and crash reports? They tell us which "
             "features are used and what went wrong, never what you capture."),
        this));
    auto* buttons = new QHBoxLayout;
    auto* more = new QPushButton(text("More Info"), this);
    more->setObjectName(QStringLiteral("help"));
    // Keeps Enter from pressing this button merely because it has the focus.
    more->setAutoDefault(false);
    connect(more, &QPushButton::clicked, this, [this] { help(); });
    buttons->addWidget(more);
    buttons->addStretch();
    const auto addButton = [&](const char* label, int tag, const char* objectName) {
        auto* button = new QPushButton(text(label), this);
        button->setObjectName(QString::fromLatin1(objectName));
        connect(button, &QPushButton::clicked, this, [this, tag] { finishPrompt(tag); });
        buttons->addWidget(button);
        return button;
    };
    addButton(QT_TRANSLATE_NOOP("SmallPrompts", "Don't Send"), kRefuseTag, "refuse");
    addButton(QT_TRANSLATE_NOOP("SmallPrompts", "Send"), kConsentTag, "consent")->setDefault(true);
    layout->addLayout(buttons);
}

void UsageDataPromptController::finishPrompt(int tag) {
    // Stored before accept() ends the exec. A negative tag would wrap to a huge unsigned number,
    // so it becomes 0; others pass unchanged, 7 as 7, and callers must compare with kConsentTag
    // instead of testing for non-zero.
    m_result = tag < 0 ? unsigned(kRefuseTag) : unsigned(tag);
    accept();
}

void UsageDataPromptController::help() {
    VistrelKRVRedirecter::launchKRVURLRedirectTag(QStringLiteral("pemomoreinfo"), usageOpener());
}
