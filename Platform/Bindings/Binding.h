#pragma once

#include "Platform/Core/Object.h"
#include "Platform/Model/ValueTransformer.h"

#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>

class QWidget;

namespace Platform {

struct BindingOptions {
    // Model value to shown value and back; a transformer without a reverse makes the
    // binding one-way.
    std::shared_ptr<ValueTransformer> transformer;
    // Shown for a null model value and for the selection markers. Controls with a
    // placeholder text (line edits) show it as that text over an empty value; others take
    // the placeholder as their value when one is given.
    QVariant nullPlaceholder;
    QVariant noSelectionPlaceholder;
    QVariant multipleValuesPlaceholder;
    QVariant notApplicablePlaceholder;
    // Disable the control while there is no selection or the key does not apply.
    bool conditionallySetsEnabled = true;
};

// A control's value bound both ways to a key path of an object: model changes show in the
// control and the user's edits are set on the model, neither echoing back to the other.
// The binding lives as a child of the control; deleting it unbinds. Main thread.
class Binding : public QObject {
    Q_OBJECT
public:
    // Binds the control's user property (value of spin boxes and sliders, text of line
    // edits, checked state of buttons).
    Binding(QWidget* control, ObjectRef object, const QString& keyPath,
            BindingOptions options = {});
    // Binds the named property, which must have a notify signal.
    Binding(QWidget* control, const char* property, ObjectRef object, const QString& keyPath,
            BindingOptions options = {});
    ~Binding() override;

    ObjectRef object() const { return m_object; }
    QString keyPath() const { return m_keyPath; }
    // Whether the control's property and its change signal were found.
    bool isValid() const { return m_property.isValid(); }

private slots:
    void controlChanged();

private:
    void setUp(const char* property);
    void showModelValue(const QVariant& value);

    QPointer<QWidget> m_control;
    QMetaProperty m_property;
    ObjectRef m_object;
    QString m_keyPath;
    BindingOptions m_options;
    ObserverToken m_observation;
    QString m_originalPlaceholderText;
    bool m_hasPlaceholderText = false;
    bool m_showingPlaceholder = false;
    bool m_updating = false;
};

} // namespace Platform
