#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class ColoredBackgroundView;
class QLabel;
class QPushButton;

// The About window: the program's name and icon, its version and copyright, and buttons for
// the licence agreement, the acknowledgments and the privacy policy. One window, made on the
// first showing and kept for the life of the process.
class AboutBoxController : public QWidget {
public:
    // What opens documents and links; the system's default handler unless a test sets another.
    using Opener = std::function<bool(const QUrl& url)>;

    static constexpr const char* kHumanReadableCopyright = "© 2019 Korvane";

    // Makes the window when there is none, centres it on the screen and shows it.
    static void showAboutBox();
    // The window, none before the first showAboutBox.
    static AboutBoxController* sharedController();
    static void setOpener(Opener opener);

    // "Version <short> (<bundle>)", and " <branch>" when a branch name is given.
    static QString versionText(const QString& shortVersion, const QString& bundleVersion,
                               const QString& branchName);
    static QString copyrightText(const QString& copyright);

    QString aboutboxVersionInfo() const { return m_versionInfo; }
    QString aboutboxCopyrightInfo() const { return m_copyrightInfo; }
    ColoredBackgroundView* backgroundView() const { return m_backgroundView; }

    // The first press copies the document out of the resources, later presses open that copy
    // again; without the resource the button does nothing.
    void licenseAgreementClicked();
    void acknowledgmentsClicked();
    void privacyPolicyClicked();

    // A copy of the resource "<name>.<extension>" of the program's language (English when that
    // language has none) in a new folder of its own in the temporary folder; empty when the
    // resource is missing. A failed copy is logged and its place is still answered.
    static QUrl urlForResourceWithName(const QString& name, const QString& extension);

private:
    AboutBoxController();
    void openResource(QUrl& stored, const QString& name, const QString& extension);

    ColoredBackgroundView* m_backgroundView = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_copyright = nullptr;
    QString m_versionInfo;
    QString m_copyrightInfo;
    QUrl m_licenseURL;
    QUrl m_acknowledgmentsURL;
};
