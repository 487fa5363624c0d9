#include "QuorbitEditor/Document/VistrelPrintOptions.h"

#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromLatin1(text));
}

} // namespace

VistrelPrintOptions::VistrelPrintOptions(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VistrelPrintOptions"));
    // The print dialog names its tabs by their windows' titles.
    setWindowTitle(localized("Vistrel"));
    m_fitToPage = Platform::UserDefaults::standardUserDefaults().boolForKey(
        QString::fromLatin1(kFitToOnePageKey));
    auto* column = new QVBoxLayout(this);
    m_checkbox = new QCheckBox(localized("Fit To One Page"), this);
    m_checkbox->setObjectName(QStringLiteral("fitToPageCheckbox"));
    m_checkbox->setChecked(m_fitToPage);
    column->addWidget(m_checkbox);
    column->addStretch(1);
    connect(m_checkbox, &QCheckBox::toggled, this, [this](bool on) {
        setFitToPage(on);
        Platform::UserDefaults::standardUserDefaults().setBool(
            on, QString::fromLatin1(kFitToOnePageKey));
    });
}

void VistrelPrintOptions::setFitToPage(bool fit) {
    if (fit == m_fitToPage)
        return;
    m_fitToPage = fit;
    if (m_checkbox->isChecked() != fit)
        m_checkbox->setChecked(fit);
    emit fitToPageChanged(fit);
}

QList<QVariantMap> VistrelPrintOptions::localizedSummaryItems() const {
    return {{{QStringLiteral("name"), localized("Fit To One Page")},
             {QStringLiteral("description"), m_fitToPage ? localized("On") : localized("Off")}}};
}
