/*
 * Keeps one property of a widget and one key path of a model object in step. Model changes arrive
 * through an observation and go to showModelValue(); edits arrive through the property's notify
 * signal and go to controlChanged(). Each direction sets m_updating while it writes, so the echo
 * of its own write is ignored instead of looping. If setup fails, the binding stays inert.
 */
#include "Platform/Bindings/Binding.h"

#include "Platform/Core/Log.h"
#include "Platform/Model/KeyValueMarker.h"

#include <QMetaMethod>
#include <QWidget>

namespace Platform {

// The control becomes the QObject parent, so deleting the widget deletes the binding too. The null
// property name selects the widget class's user property.
Binding::Binding(QWidget* control, ObjectRef object, const QString& keyPath, BindingOptions options)
    : QObject(control), m_control(control), m_object(std::move(object)), m_keyPath(keyPath),
      m_options(std::move(options)) {
    setUp(nullptr);
}

Binding::Binding(QWidget* control, const char* property, ObjectRef object, const QString& keyPath,
                 BindingOptions options)
    : QObject(control), m_control(control), m_object(std::move(object)), m_keyPath(keyPath),
      m_options(std::move(options)) {
    setUp(property);
}

Binding::~Binding() = default;

void Binding::setUp(const char* property) {
    if (!m_control || !m_object)
        return;
    const QMetaObject* meta = m_control->metaObject();
    m_property = property ? meta->property(meta->indexOfProperty(property)) : meta->userProperty();
    if (!m_property.isValid() || !m_property.hasNotifySignal()) {
        log(QStringLiteral("Binding: %@ has no observable property %@"),
            QString::fromLatin1(meta->className()),
            QString::fromLatin1(property ? property : "(user property)"));
        m_property = QMetaProperty();
        return;
    }
    // The widget's own placeholder text is saved before the first model value can replace it, so
    // it can be put back once a real value is shown.
    const int placeholderIndex = meta->indexOfProperty("placeholderText");
    if (placeholderIndex >= 0) {
        m_hasPlaceholderText = true;
        m_originalPlaceholderText = meta->property(placeholderIndex).read(m_control).toString();
    }
    // The slot is found by its text signature, so renaming controlChanged() or giving it
    // parameters breaks the connection at run time without a compile error.
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("controlChanged()"));
    connect(m_control, m_property.notifySignal(), this, slot);
    // The initial notification can call showModelValue() straight away, so the property and the
    // saved placeholder must be set by now.
    m_observation = m_object->observe(m_keyPath, KeyValueObservingNew | KeyValueObservingInitial,
                                      [this](const KeyValueChange& change) {
                                          if (!m_updating)
                                              showModelValue(change.newValue);
                                      });
}

void Binding::showModelValue(const QVariant& value) {
    if (!m_control)
        return;
    m_updating = true;
    QVariant shown = value;
    QVariant placeholder;
    bool placeholderShown = false;
    bool enabled = true;
    // Multiple values leave the control enabled so that the user can type one for the whole
    // selection; the other two markers have nothing to edit.
    if (isMarker(value)) {
        switch (value.value<KeyValueMarker>()) {
        case KeyValueMarker::NoSelection:
            placeholder = m_options.noSelectionPlaceholder;
            enabled = false;
            break;
        case KeyValueMarker::MultipleValues:
            placeholder = m_options.multipleValuesPlaceholder;
            break;
        case KeyValueMarker::NotApplicable:
            placeholder = m_options.notApplicablePlaceholder;
            enabled = false;
            break;
        }
        placeholderShown = true;
    } else if (!value.isValid() && m_options.nullPlaceholder.isValid()) {
        placeholder = m_options.nullPlaceholder;
        placeholderShown = true;
    } else if (m_options.transformer) {
        shown = m_options.transformer->transformedValue(value);
    }
    // Placeholder text shows only in an empty field, hence the default value written with it.
    // Without such a property the placeholder becomes the value itself, and an invalid one leaves
    // the content as it was.
    if (placeholderShown) {
        if (m_hasPlaceholderText) {
            m_control->setProperty("placeholderText", placeholder.toString());
            m_property.write(m_control, QVariant(m_property.metaType()));
        } else if (placeholder.isValid()) {
            m_property.write(m_control, placeholder);
        }
    } else {
        if (m_hasPlaceholderText)
            m_control->setProperty("placeholderText", m_originalPlaceholderText);
        if (shown.isValid())
            m_property.write(m_control, shown);
        else
            m_property.write(m_control, QVariant(m_property.metaType()));
    }
    if (m_options.conditionallySetsEnabled)
        m_control->setEnabled(enabled);
    m_showingPlaceholder = placeholderShown;
    m_updating = false;
}

void Binding::controlChanged() {
    if (m_updating || !m_control || !m_object)
        return;
    QVariant value = m_property.read(m_control);
    if (m_options.transformer) {
        // A transformer that can't be reversed makes the binding one-way: the edit never reaches
        // the model.
        if (!m_options.transformer->allowsReverseTransformation())
            return;
        value = m_options.transformer->reverseTransformedValue(value);
    }
    // Setting the model notifies the observer while this flag is up, so m_showingPlaceholder still
    // describes what was shown before the edit. The flag must drop before showModelValue() runs,
    // which sets and clears it itself.
    m_updating = true;
    Error error;
    const bool ok = m_object->setValueForKeyPath(value, m_keyPath, &error);
    m_updating = false;
    if (!ok)
        log(QStringLiteral("Binding: %@"), error.description());
    // A refused edit shows the model's value again; an edit over a placeholder (the
    // selection's values differed) shows the value now common to the selection.
    if (!ok || m_showingPlaceholder) {
        Error ignored;
        showModelValue(m_object->valueForKeyPath(m_keyPath, &ignored));
    }
}

} // namespace Platform
