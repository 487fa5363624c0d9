#pragma once

#include "QuorbitEditor/Combine/CombineImagesSettings.h"

#include <QWidget>

#include <memory>

class KRKFontMenuController;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class StackablePopUpButton;
class StackablePopUpMenuItem;
class ThemedColorWell;

// The settings pane of the Combine Images window: title, orientation, tool theme, font family,
// the three colours and numbering. Orientation, theme and font are stored as they are chosen,
// the rest when the combine runs.
class CombineImagesSettingsViewController : public QWidget {
    Q_OBJECT
public:
    explicit CombineImagesSettingsViewController(QWidget* parent = nullptr);
    ~CombineImagesSettingsViewController() override;

    // Stores what the pane shows and hands back the settings with the title set.
    CombineImagesSettings& updateSettings();
    CombineImagesSettings& combineImagesSettings() { return m_settings; }

    QLineEdit* titleTextField() const { return m_title; }
    QRadioButton* portraitButton() const { return m_portrait; }
    QRadioButton* landscapeButton() const { return m_landscape; }
    QCheckBox* numberImagesCheckbox() const { return m_numberImages; }
    StackablePopUpButton* themePicker() const { return m_themePicker; }
    QComboBox* fontFamilyPopUp() const { return m_fontFamily; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void orientationButtonClicked();
    void themeSelected(StackablePopUpMenuItem* item);

    CombineImagesSettings m_settings;
    QLineEdit* m_title = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    StackablePopUpButton* m_themePicker = nullptr;
    QComboBox* m_fontFamily = nullptr;
    ThemedColorWell* m_fontColorWell = nullptr;
    ThemedColorWell* m_canvasColorWell = nullptr;
    ThemedColorWell* m_numberImagesColorWell = nullptr;
    QCheckBox* m_numberImages = nullptr;
    std::unique_ptr<KRKFontMenuController> m_fontMenuController;
};
