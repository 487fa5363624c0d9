#include "QuorbitEditor/Cloud/Uploader/UploaderStatusWindow.h"

#include "Libraries/KorvaneKit/KRKButton.h"
#include "Platform/Core/StringTables.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<UploaderStatusWindow> s_window;

// The layouts' "-": the standard space between a view and its neighbour or the edge.
constexpr int kStandardSpace = 8;

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(key));
}

} // namespace

UploaderStatusWindow* UploaderStatusWindow::sharedStatusWindow() {
    if (!s_window) {
        // Over the window the person works in, never over an alert that happens to be
        // active: a window of the alert's would go with it, and an open alert keeps the input.
        QWidget* over = QApplication::activeWindow();
        while (over && over->windowModality() != Qt::NonModal)
            over = over->parentWidget() ? over->parentWidget()->window() : nullptr;
        s_window = new UploaderStatusWindow(over);
    }
    return s_window;
}

UploaderStatusWindow* UploaderStatusWindow::existingStatusWindow() {
    return s_window;
}

// Over the window the person works in, so that window never hides it.
UploaderStatusWindow::UploaderStatusWindow(QWidget* over) : QWidget(over, Qt::Dialog) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("UploaderStatusWindow"));
    setWindowTitle(text("Korvane Drovel Uploader"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    setPalette(white);
    setFixedWidth(460);

    m_iconView = new QLabel(this);
    m_iconView->setAlignment(Qt::AlignCenter);
    m_headerLabel = new QLabel(this);
    m_headerLabel->setAlignment(Qt::AlignCenter);
    QFont header = m_headerLabel->font();
    header.setBold(true);
    m_headerLabel->setFont(header);
    m_subtextLabel = new QLabel(this);
    m_subtextLabel->setAlignment(Qt::AlignCenter);
    m_subtextLabel->setWordWrap(true);
    m_spinner = new QProgressBar(this);
    m_spinner->setRange(0, 0); // busy
    m_spinner->setTextVisible(false);
    m_spinner->setFixedWidth(64);

    m_closeButton = new KRKButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setBackgroundColor(
        QColor::fromRgbF(0.0f, 90.0f / 255.0f, 140.0f / 255.0f, 1.0f));
    m_closeButton->setTextColor(Qt::white);
    m_closeButton->setText(text("Got it"));
    m_closeButton->setState(1);
    m_closeButton->setMinimumSize(120, 32);
    connect(m_closeButton, &QPushButton::clicked, this, &UploaderStatusWindow::closeWindow);

    configureView();
}

void UploaderStatusWindow::showWindow() {
    show();
    raise();
    activateWindow();
}

void UploaderStatusWindow::closeWindow() {
    close();
}

void UploaderStatusWindow::closeEvent(QCloseEvent* event) {
    if (s_window == this)
        s_window = nullptr;
    QWidget::closeEvent(event);
}

void UploaderStatusWindow::setViewState(quint32 state) {
    m_currentState = state;
    configureView();
}

void UploaderStatusWindow::configureView() {
    if (m_currentState > Update)
        return; // an unknown state keeps the layout it has
    QFont subtext = m_subtextLabel->font();
    subtext.setPointSize(18);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(20, 0, 20, 0);
    const auto add = [layout](QWidget* view, int spaceBefore) {
        layout->addSpacing(spaceBefore);
        layout->addWidget(view, 0, Qt::AlignHCenter);
    };
    const QList<QWidget*> all{m_iconView, m_headerLabel, m_subtextLabel, m_spinner, m_closeButton};
    for (QWidget* view : all)
        view->hide();
    m_headerLabel->setText(QString());
    m_subtextLabel->setText(QString());
    m_spinner->setRange(0, 1);

    switch (m_currentState) {
    case Configuring:
        m_headerLabel->setText(text("Configuring Vistrel"));
        m_spinner->setRange(0, 0);
        add(m_spinner, 30);
        add(m_headerLabel, 20);
        layout->addSpacing(kStandardSpace);
        break;
    case Configured:
        m_iconView->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));
        m_headerLabel->setText(text("Korvane Drovel Uploader successfully configured!"));
        add(m_iconView, kStandardSpace);
        add(m_headerLabel, kStandardSpace);
        add(m_closeButton, 20);
        layout->addSpacing(15);
        {
            const int generation = ++m_closeGeneration;
            QTimer::singleShot(5000, this, [this, generation] {
                if (generation == m_closeGeneration && m_currentState == Configured)
                    closeWindow();
            });
        }
        break;
    case Error:
        m_iconView->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
        m_headerLabel->setText(text("Error Configuring Korvane Drovel Uploader"));
        m_subtextLabel->setText(text("Please contact your Korvane Drovel Administrator"));
        add(m_iconView, kStandardSpace);
        add(m_headerLabel, kStandardSpace);
        add(m_subtextLabel, 20);
        add(m_closeButton, kStandardSpace);
        layout->addSpacing(15);
        break;
    case Update:
        subtext.setPointSize(16);
        m_headerLabel->setText(text("Vistrel's Korvane Drovel Uploader has an update"));
        m_subtextLabel->setText(text("Please enter the administrator credentials when prompted."));
        add(m_headerLabel, kStandardSpace);
        add(m_subtextLabel, 20);
        add(m_closeButton, kStandardSpace);
        layout->addSpacing(15);
        break;
    }
    m_subtextLabel->setFont(subtext);
    for (int index = 0; index < layout->count(); ++index)
        if (QWidget* view = layout->itemAt(index)->widget())
            view->show();
    if (m_subtextLabel->text().isEmpty())
        m_subtextLabel->hide();
    m_closeButton->setVisible(m_currentState != Configuring);

    delete m_constraints; // the views stay; only their arrangement goes
    m_constraints = layout;
    setLayout(layout);
    // The wrapped sub-text needs its height for the window's width, which a plain size
    // hint does not give.
    layout->activate();
    setFixedHeight(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width())
                                               : layout->totalSizeHint().height());
}
