#pragma once

#include "Common/VistrelCommon/Controls/NumberField.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"

#include <QCheckBox>
#include <QColor>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

class ControlFormatterErrorHandler;

// The sheet that asks for the size and background colour of a new empty image. OK stores the
// size in the editor's defaults "lastUsedNewWidth" and "lastUsedNewHeight" (a new empty
// document takes its canvas size from there) and "Always use this size" in
// "alwaysUseLastSizeForNew"; the colour stays in `selectedColor` for the caller.
class NewImagePrompt : public QDialog {
    Q_OBJECT
    Q_PROPERTY(
        QColor selectedColor READ selectedColor WRITE setSelectedColor NOTIFY selectedColorChanged)
public:
    static constexpr int kResponseOK = 1;
    static constexpr int kResponseCancel = 0;
    // The window was closed some other way.
    static constexpr int kResponseAbort = -1001;

    static constexpr const char* kAlwaysUseLastSizeKey = "alwaysUseLastSizeForNew";
    static constexpr const char* kLastUsedWidthKey = "lastUsedNewWidth";
    static constexpr const char* kLastUsedHeightKey = "lastUsedNewHeight";
    // Shown when the defaults hold no usable size.
    static constexpr int kDefaultWidth = 500;
    static constexpr int kDefaultHeight = 440;

    explicit NewImagePrompt(QWidget* parent = nullptr);
    ~NewImagePrompt() override;

    // The chosen background; the clear colour until the user picks another. Any thread.
    QColor selectedColor() const;
    void setSelectedColor(const QColor& color);
    static QColor clearColor();

    ThemedColorWell* canvasColorWell() const { return m_canvasColorWell; }
    NumberField* widthField() const { return m_widthField; }
    NumberField* heightField() const { return m_heightField; }
    QCheckBox* alwaysUseLastSizeButton() const { return m_alwaysUseLastSize; }

    // End the prompt with 1 (after storing the size) or 0.
    void ok();
    void cancel();

    // The entry point of the new-image command: shows a fresh prompt as a sheet on `window`
    // when that is visible, else as a modal window, and calls `done` with the response and
    // the chosen colour once it ends. In test mode nothing is shown: the script plays the
    // user on the prompt and ends it.
    using Done = std::function<void(int response, const QColor& color)>;
    static void promptForNewImage(QWidget* window, Done done);
    using Script = std::function<void(NewImagePrompt& prompt)>;
    // An empty script leaves test mode.
    static void setTestScript(Script script);

    void accept() override;
    void reject() override;
    void done(int response) override;

signals:
    void selectedColorChanged(const QColor& color);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    mutable std::mutex m_colorMutex;
    QColor m_selectedColor;
    QPointer<ThemedColorWell> m_canvasColorWell;
    QPointer<NumberField> m_widthField;
    QPointer<NumberField> m_heightField;
    QPointer<QCheckBox> m_alwaysUseLastSize;
    std::unique_ptr<ControlFormatterErrorHandler> m_formatterErrorHandler;
    QMetaObject::Connection m_wellToPrompt;
    QMetaObject::Connection m_promptToWell;
    // Set while the prompt ends, so the close that ending brings is not taken for the
    // window's close button.
    bool m_ending = false;
};
