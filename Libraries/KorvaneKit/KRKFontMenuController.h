#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QComboBox;
class KRKFontPropertiesDelegate;

// Fills a font-family pop-up (and, when given, a pop-up of the family's typefaces) from the
// fonts installed, shows the font of a property source and writes a choice back to it
// through KRKFontPropertiesDelegate. Font names are "Family" for the regular face and
// "Family-Style" (the style's words run together) for the others, which is how documents
// name fonts. The source must outlive the controller. Main thread.
class KRKFontMenuController : public QObject {
    Q_OBJECT
public:
    KRKFontMenuController(QComboBox* fontPopUp, QComboBox* familyMemberPopup,
                          KRKFontPropertiesDelegate* toolProperties, QObject* parent = nullptr);

    // The families offered, in the font database's order.
    static QStringList availableFamilies();
    // The typefaces of a family, the regular one first.
    static QStringList typefacesOfFamily(const QString& family);
    // "Family" or "Family-Style" for the face; the family and face of a name.
    static QString fontNameFor(const QString& family, const QString& typeface);
    static QString familyOfFontName(const QString& name);
    static QString typefaceOfFontName(const QString& name);

    // Shows the source's current font again (after it changed elsewhere, e.g. on undo).
    void updateFontMenu();
    // Lets the source go: choices are no longer written anywhere.
    void setToolProperties(KRKFontPropertiesDelegate* toolProperties);

private:
    void familyChosen(int index);
    void typefaceChosen(int index);
    void fillTypefaces(const QString& family, const QString& typeface);

    QPointer<QComboBox> m_fontPopUp;
    QPointer<QComboBox> m_memberPopUp;
    KRKFontPropertiesDelegate* m_properties = nullptr;
    bool m_updating = false;
};
