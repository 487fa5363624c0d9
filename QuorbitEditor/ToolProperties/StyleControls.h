#pragma once

#include "Platform/Core/ObserverToken.h"
#include "QuorbitEditor/Controls/ThemedColorWell.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

class ToolController;

// The property panels' colour well: the editor's well that can also show that the selected
// objects' colours differ.
class StyleColorWell : public ThemedColorWell {
    Q_OBJECT
public:
    explicit StyleColorWell(QWidget* parent = nullptr);
    bool showsMixedState() const { return m_mixed; }
    void setShowsMixedState(bool mixed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_mixed = false;
};

// A number chosen by typing or stepping, set when the typing is done (Return or leaving the
// field), so that one choice is one change. Empty while the selection's values differ.
class StyleNumberField : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit StyleNumberField(QWidget* parent = nullptr);
    void setShowsMixedState(bool mixed);
    bool showsMixedState() const { return m_mixed; }

protected:
    QString textFromValue(double value) const override;

private:
    bool m_mixed = false;
};

// A menu of pictures whose value is the position of the chosen picture. The pictures are
// black line art, shown as template images in the colour the picker draws its text in, so
// they read on a dark theme as on a light one.
class StyleImagePicker : public QComboBox {
    Q_OBJECT
public:
    explicit StyleImagePicker(QWidget* parent = nullptr);
    void setItems(const QList<QImage>& pictures, const QList<int>& values = {});
    // The value the chosen item stands for (its position unless values were given).
    int styleValue() const;
    void setStyleValue(int value);
    void setShowsMixedState(bool mixed);
    // The pop-up opens moved up by the picker's distance from its panel's top, so that a long
    // list (the callout bodies) starts at the panel's top instead of running off the screen.
    void setPopupOpensFromPanelTop(bool fromTop) { m_popupFromPanelTop = fromTop; }
    // How far the pop-up is moved down when it opens (minus the picker's y, or none).
    int popupVerticalOffset() const { return m_popupFromPanelTop ? -y() : 0; }
    void showPopup() override;

signals:
    void styleValueChanged(int value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showPicturesInTextColour();

    QList<QImage> m_pictures;
    QList<int> m_values;
    bool m_popupFromPanelTop = false;
};

// One control bound to one style key of the tool controller: the control shows the key's
// value (mixed and disabled states included) and reports the user's changes under the key's
// token, with the value shown before. A colour well's changes while the shared colour
// picker is open make one undo step with the picker's closing.
class StyleControlBinding : public QObject {
    Q_OBJECT
public:
    StyleControlBinding(QWidget* control, std::shared_ptr<ToolController> toolController,
                        const QString& key, const QString& valueKey = {});
    ~StyleControlBinding() override;
    const QString& key() const { return m_key; }

private:
    void show(const QVariant& value);
    void controlChanged();
    QVariant controlValue() const;
    // A shadow picker's clicks follow the tool controller's "allowsShape".
    void showShadowEnabled();
    // The fill well is enabled only while the tool (or the selection's) allows both a fill and
    // a shape, the outline well while it allows an outline: they follow the callout body and
    // the outline's dash type, whose changes the tool controller announces under those keys.
    void showWellEnabled();

    QPointer<QWidget> m_control;
    std::weak_ptr<ToolController> m_toolController;
    QString m_key;
    // The key the control shows and sets; the panel's key unless the control stands for
    // another (the arrow pickers).
    QString m_valueKey;
    QVariant m_shown;
    bool m_updating = false;
    Platform::ObserverToken m_observation;
    Platform::ObserverToken m_pickerClosed;
    Platform::ObserverToken m_allowsShape;
    Platform::ObserverToken m_allowsOutline;
};
