#include "QuorbitEditor/Document/NewImagePrompt.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Controls/NumberField.h"
#include "Common/VistrelCommon/Controls/NumberFormatter.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString localized(const char* key) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(key));
}

NewImagePrompt::Script& testScript() {
    static NewImagePrompt::Script script;
    return script;
}

std::shared_ptr<NumberFormatter> sizeFormatter() {
    auto formatter = std::make_shared<NumberFormatter>();
    formatter->minimum = 1;
    formatter->maximum = Platform::Limits::kMaxImageSide;
    formatter->allowsFloats = false;
    return formatter;
}

int storedSide(const char* key, int fallback) {
    const qint64 value =
        Platform::UserDefaults::standardUserDefaults().integerForKey(QString::fromLatin1(key));
    return value > 0 && value <= Platform::Limits::kMaxImageSide ? int(value) : fallback;
}

} // namespace

NewImagePrompt::NewImagePrompt(QWidget* parent)
    : QDialog(parent), m_selectedColor(clearColor()),
      m_formatterErrorHandler(std::make_unique<ControlFormatterErrorHandler>()) {
    setObjectName(QStringLiteral("NewImagePrompt"));
    setWindowTitle(localized("New Image"));
    setFixedSize(320, 196);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);

    const auto addSizeField = [&](int row, const char* label, const char* key, int fallback) {
        auto* field = new NumberField(this);
        field->setFormatter(sizeFormatter());
        field->setDelegate(m_formatterErrorHandler.get());
        field->setDoubleValue(storedSide(key, fallback));
        field->setFixedWidth(80);
        field->setAlignment(Qt::AlignRight);
        grid->addWidget(new QLabel(localized(label), this), row, 0, Qt::AlignRight);
        grid->addWidget(field, row, 1);
        grid->addWidget(new QLabel(localized("pixels"), this), row, 2);
        return field;
    };
    m_widthField = addSizeField(0, "Width:", kLastUsedWidthKey, kDefaultWidth);
    m_widthField->setObjectName(QStringLiteral("widthField"));
    m_heightField = addSizeField(1, "Height:", kLastUsedHeightKey, kDefaultHeight);
    m_heightField->setObjectName(QStringLiteral("heightField"));

    m_canvasColorWell = new ThemedColorWell(this);
    m_canvasColorWell->setObjectName(QStringLiteral("canvasColorWell"));
    m_canvasColorWell->setDrawingStyle(4);
    m_canvasColorWell->setAllowsTransparentOption(true);
    m_canvasColorWell->setColor(m_selectedColor);
    grid->addWidget(new QLabel(localized("Background:"), this), 2, 0, Qt::AlignRight);
    grid->addWidget(m_canvasColorWell, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    m_alwaysUseLastSize = new QCheckBox(localized("Always use this size"), this);
    m_alwaysUseLastSize->setObjectName(QStringLiteral("alwaysUseLastSizeButton"));
    m_alwaysUseLastSize->setChecked(Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(kAlwaysUseLastSizeKey)));
    layout->addWidget(m_alwaysUseLastSize);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* cancelButton =
        buttons->addButton(localized("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* okButton = buttons->addButton(localized("OK"), QDialogButtonBox::AcceptRole);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &NewImagePrompt::ok);
    connect(cancelButton, &QPushButton::clicked, this, &NewImagePrompt::cancel);
    layout->addWidget(buttons);

    // The well and the prompt follow each other both ways; neither echoes back, since each
    // side only announces a colour it did not hold.
    m_wellToPrompt = connect(m_canvasColorWell, &KRKColorWell::colorChanged, this,
                             &NewImagePrompt::setSelectedColor);
    m_promptToWell = connect(this, &NewImagePrompt::selectedColorChanged, m_canvasColorWell,
                             [this](const QColor& color) {
                                 if (m_canvasColorWell && m_canvasColorWell->color() != color)
                                     m_canvasColorWell->setColor(color);
                             });
}

NewImagePrompt::~NewImagePrompt() {
    disconnect(m_wellToPrompt);
    disconnect(m_promptToWell);
    // The fields keep a pointer to the handler; they go before it.
    if (m_widthField)
        m_widthField->setDelegate(nullptr);
    if (m_heightField)
        m_heightField->setDelegate(nullptr);
}

QColor NewImagePrompt::clearColor() {
    return Platform::Color::clear().toQColor();
}

QColor NewImagePrompt::selectedColor() const {
    std::lock_guard lock(m_colorMutex);
    return m_selectedColor;
}

void NewImagePrompt::setSelectedColor(const QColor& color) {
    {
        std::lock_guard lock(m_colorMutex);
        if (m_selectedColor == color)
            return;
        m_selectedColor = color;
    }
    emit selectedColorChanged(color);
}

void NewImagePrompt::ok() {
    // Input the formatter refuses is corrected (with a beep) before the size is taken.
    // Text that is no number at all is replaced and the prompt stays open, so the user sees
    // the size before it is used.
    const bool widthEnded = m_widthField->commitEditing();
    const bool heightEnded = m_heightField->commitEditing();
    if (!widthEnded || !heightEnded)
        return;
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const auto side = [](NumberField* field) {
        return std::clamp<qint64>(qRound64(field->doubleValue()), 1,
                                  Platform::Limits::kMaxImageSide);
    };
    defaults.setInteger(side(m_widthField), QString::fromLatin1(kLastUsedWidthKey));
    defaults.setInteger(side(m_heightField), QString::fromLatin1(kLastUsedHeightKey));
    defaults.setBool(m_alwaysUseLastSize->isChecked(), QString::fromLatin1(kAlwaysUseLastSizeKey));
    done(kResponseOK);
}

void NewImagePrompt::cancel() {
    done(kResponseCancel);
}

void NewImagePrompt::accept() {
    ok();
}

void NewImagePrompt::reject() {
    cancel();
}

void NewImagePrompt::done(int response) {
    if (m_ending)
        return;
    m_ending = true;
    QDialog::done(response);
    m_ending = false;
}

void NewImagePrompt::closeEvent(QCloseEvent* event) {
    if (!m_ending && isVisible())
        done(kResponseAbort);
    event->accept();
}

void NewImagePrompt::setTestScript(Script script) {
    testScript() = std::move(script);
}

void NewImagePrompt::promptForNewImage(QWidget* window, Done done) {
    if (const Script& script = testScript()) {
        NewImagePrompt prompt;
        prompt.setResult(kResponseAbort);
        script(prompt);
        if (done)
            done(prompt.result(), prompt.selectedColor());
        return;
    }
    if (window && window->isVisible()) {
        auto* prompt = new NewImagePrompt(window);
        prompt->setAttribute(Qt::WA_DeleteOnClose, false);
        prompt->setWindowFlag(Qt::Sheet);
        prompt->setWindowModality(Qt::WindowModal);
        connect(prompt, &QDialog::finished, prompt, [prompt, done](int response) {
            if (done)
                done(response, prompt->selectedColor());
            prompt->deleteLater();
        });
        prompt->open();
        return;
    }
    NewImagePrompt prompt;
    const int response = prompt.exec();
    if (done)
        done(response, prompt.selectedColor());
}
