#include "Libraries/KorvaneKit/KRKLanguageViewController.h"

#include <QCollator>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QVBoxLayout>

#include <unicode/uloc.h>

#include <algorithm>

namespace {
constexpr int kCodeRole = Qt::UserRole + 1;
}

QString KRKLanguageViewController::displayNameForCode(const QString& code) {
    if (code.isEmpty())
        return {};
    const QByteArray locale = code.toLatin1().replace('-', '_');
    const QByteArray user = QLocale().name().toLatin1();
    UChar buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_getDisplayName(locale.constData(), user.constData(), buffer, 256, &status);
    if (U_FAILURE(status) || length <= 0 || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
    // ICU answers with the code itself when it has no name for it.
    if (name.compare(QString::fromLatin1(locale), Qt::CaseInsensitive) == 0)
        return {};
    return name;
}

const QList<QPair<QString, QString>>& KRKLanguageViewController::availableLanguages() {
    static QHash<QString, QList<QPair<QString, QString>>> byLocale;
    const QString user = QLocale().name();
    auto found = byLocale.find(user);
    if (found != byLocale.end())
        return *found;
    QList<QPair<QString, QString>> languages;
    const int32_t count = uloc_countAvailable();
    for (int32_t i = 0; i < count; ++i) {
        const QString code =
            QString::fromLatin1(uloc_getAvailable(i)).replace(QLatin1Char('_'), QLatin1Char('-'));
        const QString name = displayNameForCode(code);
        if (!name.isEmpty())
            languages.append({code, name});
    }
    QCollator collator{QLocale()};
    std::stable_sort(languages.begin(), languages.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a.second, b.second) < 0;
    });
    return *byLocale.insert(user, languages);
}

KRKLanguageViewController::KRKLanguageViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("KRKLanguageViewController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("KRKLanguageSearchField"));
    m_search->setPlaceholderText(tr("Search Languages"));
    m_search->setClearButtonEnabled(true);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("KRKLanguageList"));
    m_list->setUniformItemSizes(true);
    for (const auto& [code, name] : availableLanguages()) {
        auto* item = new QListWidgetItem(name, m_list);
        item->setData(kCodeRole, code);
        item->setToolTip(code);
    }
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    // Whoever focuses the picker means its search field.
    setFocusProxy(m_search);
    connect(m_search, &QLineEdit::textChanged, this, &KRKLanguageViewController::filter);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Return picks the first language whose name starts with the search, else the
        // first one the search leaves ("German" before "Colognian (Germany)").
        const QString needle = m_search->text().trimmed();
        QListWidgetItem* first = nullptr;
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem* item = m_list->item(i);
            if (item->isHidden())
                continue;
            if (!first)
                first = item;
            if (item->text().startsWith(needle, Qt::CaseInsensitive)) {
                first = item;
                break;
            }
        }
        if (first)
            pickLanguageCode(first->data(kCodeRole).toString());
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_delegate)
            m_delegate->languageChanged(item->data(kCodeRole).toString());
    });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (m_delegate)
            m_delegate->languageChanged(item->data(kCodeRole).toString());
    });
}

void KRKLanguageViewController::filter(const QString& text) {
    const QString needle = text.trimmed();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        item->setHidden(!needle.isEmpty() && !item->text().contains(needle, Qt::CaseInsensitive) &&
                        !item->data(kCodeRole).toString().startsWith(needle, Qt::CaseInsensitive));
    }
}

void KRKLanguageViewController::setCurrentLanguageCode(const QString& code) {
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (item->data(kCodeRole).toString().compare(code, Qt::CaseInsensitive) == 0) {
            m_list->setCurrentItem(item);
            m_list->scrollToItem(item);
            return;
        }
    }
}

QString KRKLanguageViewController::currentLanguageCode() const {
    const QListWidgetItem* item = m_list->currentItem();
    return item && item->isSelected() ? item->data(kCodeRole).toString() : QString();
}

bool KRKLanguageViewController::pickLanguageCode(const QString& code) {
    setCurrentLanguageCode(code);
    if (currentLanguageCode().isEmpty())
        return false;
    if (m_delegate)
        m_delegate->languageChanged(currentLanguageCode());
    return true;
}
