/*
 * Shows recognised text in a QTextEdit and turns what the view holds back into an attributed
 * string. m_attributedText keeps the formatted text, while the view shows it either formatted or
 * stripped to plain. A grab that reads in pieces goes through beginReading and appendText until
 * showWithText or endReading clears m_reading, after which later pieces are ignored. m_displaying
 * marks the window's own changes to the view, so that textChanged can tell them from the user's
 * typing.
 */
#include "QuorbitEditor/TextRecognition/OCRResultsWindow.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Libraries/TextRecognition/OCRUtils.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Pasteboard.h"
#include "Platform/Desktop/UserNotifications.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "Platform/Graphics/RtfWriter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

using Platform::AttributedString;

namespace {

const QString kParagraphStyle = QStringLiteral("NSParagraphStyle");

QString text(const char* english) {
    return Platform::tr(QStringLiteral("Main"), QString::fromUtf8(english));
}

// Returned by reference, so setNotifier replaces the function that copying calls. The desktop
// notifications object is made when the default first delivers, so a notifier set before that
// keeps it from being created.
OCRResultsWindow::Notifier& notifier() {
    static OCRResultsWindow::Notifier installed = [](const QString& title, const QString& body) {
        static auto* notifications =
            new Platform::UserNotifications(Platform::Bundle::main().name());
        notifications->deliver({title, body, {}, {}, -1});
    };
    return installed;
}

// Sets just the properties the attributes name; text without a font or colour falls back to the
// view's own.
QTextCharFormat formatOf(const QVariantMap& attributes) {
    QTextCharFormat format;
    if (attributes.contains(OCRAttributes::kFont)) {
        const auto font = attributes.value(OCRAttributes::kFont).value<Platform::FontDescriptor>();
        QFont qfont = font.toQFont();
        // QFont takes no point size of zero or below, so such a descriptor leaves the size as
        // toQFont made it.
        if (font.pointSize() > 0)
            qfont.setPointSizeF(font.pointSize());
        format.setFont(qfont);
    }
    if (attributes.contains(OCRAttributes::kForegroundColor))
        format.setForeground(
            attributes.value(OCRAttributes::kForegroundColor).value<Platform::Color>().toQColor());
    return format;
}

// The way back from formatOf, for the font and the colour.
QVariantMap attributesOf(const QTextCharFormat& format) {
    QVariantMap attributes;
    // Text typed or shown plain has the view's own font: no font of its own.
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        const QFont font = format.font();
        attributes.insert(OCRAttributes::kFont, QVariant::fromValue(Platform::FontDescriptor(
                                                    font.family(), font.pointSizeF())));
    }
    // A format without a colour has an empty brush whose colour still reads as black; without this
    // test uncoloured text would come back as explicitly black.
    if (format.foreground().style() != Qt::NoBrush)
        attributes.insert(
            OCRAttributes::kForegroundColor,
            QVariant::fromValue(Platform::Color::fromQColor(format.foreground().color())));
    return attributes;
}

} // namespace

// Made at the first call, which needs a running QApplication, and never deleted, so no widget is
// torn down during static destruction at exit.
OCRResultsWindow& OCRResultsWindow::sharedWindow() {
    static OCRResultsWindow* window = new OCRResultsWindow;
    return *window;
}

void OCRResultsWindow::setNotifier(Notifier replacement) {
    notifier() = std::move(replacement);
}

OCRResultsWindow::OCRResultsWindow() {
    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("OCRResultsWindow"));
    m_window->setWindowTitle(text("Grab Text"));
    m_window->resize(520, 420);
    auto* layout = new QVBoxLayout(m_window);

    // The line and Stop share one widget, so hiding it takes both out of the layout and leaves no
    // gap.
    m_progressRow = new QWidget(m_window);
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progressLine = new QLabel(m_progressRow);
    m_progressLine->setObjectName(QStringLiteral("progressLine"));
    m_stopButton = new QPushButton(text("Stop"), m_progressRow);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    progressLayout->addWidget(m_progressLine, 1);
    progressLayout->addWidget(m_stopButton);
    m_progressRow->hide();
    layout->addWidget(m_progressRow);

    m_textView = new QTextEdit(m_window);
    m_textView->setObjectName(QStringLiteral("textView"));
    // Concerns what the user pastes or drops: it arrives as plain text. Recognised formatting goes
    // in through a text cursor and is not affected.
    m_textView->setAcceptRichText(false);
    layout->addWidget(m_textView, 1);

    auto* buttons = new QHBoxLayout;
    m_plainTextButton = new QCheckBox(text("Plain Text"), m_window);
    m_plainTextButton->setObjectName(QStringLiteral("plainTextButton"));
    m_closeButton = new QPushButton(text("Close"), m_window);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_copyButton = new QPushButton(text("Copy"), m_window);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyButton->setDefault(true);
    buttons->addWidget(m_plainTextButton);
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_copyButton);
    layout->addLayout(buttons);

    // `clicked` comes from the user, not from setChecked, so showWithText and beginReading can
    // preset the box without setting off the switch.
    QObject::connect(m_plainTextButton, &QCheckBox::clicked, m_window,
                     [this] { makePlainTextWithSender(m_plainTextButton); });
    QObject::connect(m_copyButton, &QPushButton::clicked, m_window,
                     [this] { copyTextWithSender(m_copyButton); });
    QObject::connect(m_closeButton, &QPushButton::clicked, m_window,
                     [this] { closeWindowWithSender(m_closeButton); });
    QObject::connect(m_stopButton, &QPushButton::clicked, m_window, [this] {
        // The callback is moved out before it runs, so it runs at most once even if it calls back
        // into this window. If it has already ended the reading, the endReading below does
        // nothing.
        if (std::function<void()> stop = std::exchange(m_onStop, {}))
            stop();
        endReading();
    });
    QObject::connect(m_textView, &QTextEdit::textChanged, m_window, [this] { textChanged(); });

    // Applied once by hand, because the observer hears of later changes only.
    themeDidChange();
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { themeDidChange(); });
}

void OCRResultsWindow::showWindow() {
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// Ends a reading if one is under way and drops its stop callback uncalled: the grab is over, so
// nothing is left to stop.
void OCRResultsWindow::showWithText(const AttributedString& shown) {
    const bool wasReading = m_reading;
    m_reading = false;
    m_onStop = {};
    m_progressRow->hide();
    m_window->setWindowTitle(text("Grab Text"));
    m_textView->setReadOnly(false);
    m_attributedText = shown;
    showWindow();
    // Set before makePlainTextWithSender, which takes the mode from the box and writes it back to
    // the same setting.
    m_plainTextButton->setChecked(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(kMakePlainTextSettingKey)));
    m_plainTextButton->setEnabled(true);
    // The pieces shown while reading already took the leading line; the whole text keeps it.
    if (wasReading)
        m_hasAddedPadding = false;
    // The null sender matters: the view still holds the previous text, and with a sender and the
    // box ticked that old text would overwrite the m_attributedText set above.
    makePlainTextWithSender(nullptr);
}

void OCRResultsWindow::beginReading(const AttributedString& first, std::function<void()> onStop) {
    m_reading = true;
    m_onStop = std::move(onStop);
    // Set whenever m_reading is, so appendText may dereference the optional after testing the
    // flag.
    m_attributedText = first;
    m_progressLine->setText(text("Reading text…"));
    m_progressRow->show();
    // The title bar says so too, for a window behind others.
    m_window->setWindowTitle(text("Grab Text") + QStringLiteral(" – ") + text("Reading text…"));
    m_textView->setReadOnly(true);
    // Locked until the reading ends, since appendText takes the mode from the box for each piece;
    // a switch halfway would mix plain and formatted pieces.
    m_plainTextButton->setEnabled(false);
    m_plainTextButton->setChecked(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(kMakePlainTextSettingKey)));
    showWindow();
    const bool padded = m_hasAddedPadding;
    displayText(m_attributedText, m_plainTextButton->isChecked());
    // Shown again whole at the end, the text gets the same leading line as now.
    m_hasAddedPadding = padded;
}

// Pieces still arriving after Stop are dropped here. The stored text grows with its formatting
// even while the view shows it plain, so unticking the box later brings the formatting back. The
// view gets the new piece alone and is not rebuilt.
void OCRResultsWindow::appendText(const AttributedString& more) {
    if (!m_reading)
        return;
    OCRUtils::appendAttributedString(*m_attributedText, more);
    appendToView(m_plainTextButton->isChecked() ? AttributedString(more.string()) : more);
}

void OCRResultsWindow::setProgress(int percentage) {
    if (m_reading)
        m_progressLine->setText(text("Reading text…") + QStringLiteral(" %1 %").arg(percentage));
}

// Lets go of m_onStop without calling it; the Stop button has taken and run it before coming here.
// Calling this directly ends the display of a reading, not the grab itself.
void OCRResultsWindow::endReading() {
    if (!m_reading)
        return;
    m_reading = false;
    m_onStop = {};
    m_progressRow->hide();
    m_window->setWindowTitle(text("Grab Text"));
    m_textView->setReadOnly(false);
    m_plainTextButton->setEnabled(true);
}

// Ticked by the user, it first stores the view's formatted contents, then shows them without
// attributes; unticked, it shows the stored text again. The view must be read before displayText
// clears it.
void OCRResultsWindow::makePlainTextWithSender(QObject* sender) {
    const bool plain = m_plainTextButton->isChecked();
    // Edits made in the formatted text survive the switch.
    if (sender && plain)
        m_attributedText = textViewContents();
    displayText(m_attributedText, plain);
    Platform::UserDefaults::standardUserDefaults().setBool(
        plain, QString::fromLatin1(kMakePlainTextSettingKey));
}

void OCRResultsWindow::copyTextWithSender(QObject*) {
    m_copyButton->setDown(false);
    // Taken from the view, not from m_attributedText, so the copy has the user's edits and follows
    // the mode shown: in plain mode the rich version carries no recognised fonts either.
    const AttributedString contents = textViewContents();
    Platform::Pasteboard& board = Platform::Pasteboard::general();
    // Both types are declared before their data is set, the rich one first.
    board.declareTypes({QString::fromLatin1(Platform::Pasteboard::kRtf),
                        QString::fromLatin1(Platform::Pasteboard::kString)},
                       {});
    board.setData(Platform::RtfWriter::rtf(contents),
                  QString::fromLatin1(Platform::Pasteboard::kRtf));
    board.setData(contents.string().toUtf8(), QString::fromLatin1(Platform::Pasteboard::kString));
    // An empty notifier is allowed and leaves the copy unconfirmed.
    if (notifier())
        notifier()(text("Grab Text"), text("Your text is ready to be pasted."));
}

void OCRResultsWindow::closeWindowWithSender(QObject*) {
    m_closeButton->setDown(false);
    // Qt hides a closed widget unless told to delete it, so the text stays and the shared window
    // can be shown again. Nothing here ends a reading.
    m_window->close();
}

// Walks the document block by block and fragment by fragment. Blocks carry no newline of their
// own, so one is put between them: blocks "ab", an empty one and "c" give "ab\n\nc". An empty
// document gives an empty string.
AttributedString OCRResultsWindow::textViewContents() const {
    AttributedString result;
    QVariantMap last;
    for (QTextBlock block = m_textView->document()->begin(); block.isValid();
         block = block.next()) {
        // The newline takes the attributes of the text before it, so it does not form a
        // differently formatted run in the middle.
        if (block != m_textView->document()->begin())
            result.append(QStringLiteral("\n"), last);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            last = attributesOf(fragment.charFormat());
            result.append(fragment.text(), last);
        }
    }
    return result;
}

// A run knows its length but not its position, so `start` adds the lengths up: runs of 3 and 5
// characters are cut at 0 and 3. With a minimum of 12, a 9 point font becomes 12 and a 14 point
// one stays; a run without a font gets none.
AttributedString OCRResultsWindow::increaseFontSize(const AttributedString& source,
                                                    double minimum) {
    AttributedString raised;
    qsizetype start = 0;
    for (const AttributedString::Run& run : source.runs()) {
        QVariantMap attributes = run.attributes;
        if (attributes.contains(OCRAttributes::kFont)) {
            const auto font =
                attributes.value(OCRAttributes::kFont).value<Platform::FontDescriptor>();
            if (font.pointSize() < minimum)
                attributes.insert(
                    OCRAttributes::kFont,
                    QVariant::fromValue(Platform::FontDescriptor(font.name(), minimum)));
        }
        if (attributes.contains(kParagraphStyle)) {
            auto style = attributes.value(kParagraphStyle).value<Platform::ParagraphStyle>();
            style.lineSpacing = std::max(style.lineSpacing, 4.0);
            attributes.insert(kParagraphStyle, QVariant::fromValue(style));
        }
        raised.append(source.string().mid(start, run.length), attributes);
        start += run.length;
    }
    return raised;
}

void OCRResultsWindow::displayText(const std::optional<AttributedString>& shown, bool plain) {
    // Clearing emits textChanged at once. Without the flag it would count as an edit and, in plain
    // mode, disable the switch.
    m_displaying = true;
    m_textView->clear();
    m_displaying = false;
    if (!shown)
        return;
    // The leading empty line comes with the first text of the window's life only.
    if (!m_hasAddedPadding) {
        m_hasAddedPadding = true;
        appendToView(AttributedString(QStringLiteral("\n")));
    }
    appendToView(plain ? AttributedString(shown->string()) : *shown);
}

void OCRResultsWindow::appendToView(const AttributedString& piece) {
    // Sizes are raised on a copy for display; the caller's text keeps its own.
    const AttributedString raised = increaseFontSize(piece, 12.0);
    m_displaying = true;
    // A cursor of its own on the document, so adding a piece neither moves to nor replaces what
    // the user has selected in the view.
    QTextCursor cursor(m_textView->document());
    cursor.movePosition(QTextCursor::End);
    qsizetype start = 0;
    for (const AttributedString::Run& run : raised.runs()) {
        cursor.insertText(raised.string().mid(start, run.length), formatOf(run.attributes));
        start += run.length;
    }
    // Lowered after the last run, since inserting a run can itself emit textChanged.
    m_displaying = false;
}

// Edits in formatted mode need nothing here, as makePlainTextWithSender stores them at the switch.
// The box stays disabled until showWithText or endReading enables it again.
void OCRResultsWindow::textChanged() {
    // An edit of plain text would be lost by switching back to the formatting.
    if (!m_displaying && m_plainTextButton->isChecked())
        m_plainTextButton->setEnabled(false);
}

void OCRResultsWindow::themeDidChange() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // Starts from the current palette, so the roles not set here keep their colours.
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, theme.mainPanelColor());
    palette.setColor(QPalette::WindowText, theme.textColor());
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
    // A style sheet replaces the one before it, so this can run at any number of theme changes.
    // name() gives the colour as #rrggbb, without its alpha.
    m_closeButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border-radius: 3px; padding: 4px 14px; }")
            .arg(theme.controlColor().name(), theme.textColor().name()));
    m_copyButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border-radius: 3px; padding: 4px 14px; }")
            .arg(theme.vistrelBlueColor().name()));
    m_plainTextButton->setStyleSheet(
        QStringLiteral("QCheckBox { color: %1; }").arg(theme.textColor().name()));
    m_progressLine->setStyleSheet(
        QStringLiteral("QLabel { color: %1; }").arg(theme.textFadedColor().name()));
}
