#pragma once

#include <QVariantMap>
#include <QWidget>

#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QListWidget;

// The editor's font panel: a family list, the family's typefaces and a size, over the fonts
// the system has (QFontDatabase). It shows the selected font of the text being styled and
// reports the user's choice as a font name ("Family" or "Family-Typeface", the form the text
// objects store) and a size. One per process, made on first use.
class FontPanel : public QWidget {
public:
    static FontPanel* sharedFontPanel(bool create);

    // The font name of a family's typeface ("Regular" and its like add nothing).
    static QString fontName(const QString& family, const QString& typeface);
    // The family and typeface of a stored font name.
    static std::pair<QString, QString> familyAndTypeface(const QString& fontName);

    // The font shown as selected; an empty name shows none (mixed values).
    void setSelectedFont(const QString& fontName, double pointSize);
    QString selectedFontName() const;
    double selectedPointSize() const;
    // Where the user's choices go.
    void setChangeHandler(std::function<void(const QString& fontName, double pointSize)> handler) {
        m_changed = std::move(handler);
    }
    // The text's other attributes: the underline and strikethrough boxes show those of the
    // text being styled, and a click reports how they change a text's attributes.
    using AttributeConversion = std::function<QVariantMap(const QVariantMap&)>;
    void setSelectedAttributes(const QVariantMap& attributes);
    void setAttributesChangeHandler(std::function<void(const AttributeConversion&)> handler) {
        m_attributesChanged = std::move(handler);
    }
    QCheckBox* underlineBox() const { return m_underline; }
    QCheckBox* strikethroughBox() const { return m_strikethrough; }
    void orderFront();

private:
    FontPanel();
    void showTypefaces(const QString& family, const QString& typeface);
    void report();

    QListWidget* m_families;
    QListWidget* m_typefaces;
    QDoubleSpinBox* m_size;
    QCheckBox* m_underline;
    QCheckBox* m_strikethrough;
    std::function<void(const AttributeConversion&)> m_attributesChanged;
    bool m_showing = false;
    std::function<void(const QString&, double)> m_changed;
};
