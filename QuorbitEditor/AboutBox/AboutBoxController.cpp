#include "QuorbitEditor/AboutBox/AboutBoxController.h"

#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/ColoredBackgroundView.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Set by showAboutBox and not cleared here. Closing the window just hides it, so the addresses of
// documents already copied survive; deleting it on close would leave this pointer dangling.
AboutBoxController* g_shared = nullptr;

// A static inside the function is made at first use, so it does not depend on the order in which
// other files set up their globals. It is answered by reference because setOpener assigns through
// it.
AboutBoxController::Opener& opener() {
    static AboutBoxController::Opener open = &VistrelKRVRedirecter::openWithDefaultHandler;
    return open;
}

// The context must be the same as in the QT_TRANSLATE_NOOP marks below, or the button titles would
// not find their translations.
QString text(const char* source) {
    return QCoreApplication::translate("AboutBoxController", source);
}

} // namespace

void AboutBoxController::showAboutBox() {
    if (!g_shared)
        g_shared = new AboutBoxController;
    // The size has to be settled before the centring below uses it. On a repeated call this also
    // undoes a resize by the user.
    g_shared->adjustSize();
    // Without a screen the window is still shown, just not centred. availableGeometry leaves out
    // task bars and docks, so the centre is that of the usable area.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = g_shared->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        g_shared->move(frame.topLeft());
    }
    g_shared->show();
    // show() does nothing for a window that is already visible behind others; these two calls
    // bring it forward on a repeated call.
    g_shared->raise();
    g_shared->activateWindow();
}

AboutBoxController* AboutBoxController::sharedController() {
    return g_shared;
}

void AboutBoxController::setOpener(Opener open) {
    // An empty function restores the default. opener() therefore never holds an empty one, and the
    // code that calls it need not check.
    opener() = open ? std::move(open) : Opener(&VistrelKRVRedirecter::openWithDefaultHandler);
}

QString AboutBoxController::versionText(const QString& shortVersion, const QString& bundleVersion,
                                        const QString& branchName) {
    // Both values go in through one arg call, so a percent sign in the first is not taken for a
    // place marker. "2019.1.8", "2019.0" and the branch "nightly-7" give "Version 2019.1.8
    // (2019.0) nightly-7".
    QString version = text("Version %1 (%2)").arg(shortVersion, bundleVersion);
    if (!branchName.isEmpty())
        version += QLatin1Char(' ') + branchName;
    return version;
}

QString AboutBoxController::copyrightText(const QString& copyright) {
    return text("Copyright %1").arg(copyright);
}

AboutBoxController::AboutBoxController() : QWidget(nullptr, Qt::Dialog) {
    setWindowTitle(text("About Vistrel 2019"));
    // Qt by default quits when the last window closes; this keeps the closing of the About window
    // from ending the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_backgroundView = new ColoredBackgroundView(this);
    m_backgroundView->setBackgroundColor(Qt::white);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_backgroundView);

    // The window is white in either theme, so its texts are dark in either.
    QPalette palette = m_backgroundView->palette();
    palette.setColor(QPalette::WindowText, QColor(40, 40, 40));
    m_backgroundView->setPalette(palette);

    auto* layout = new QVBoxLayout(m_backgroundView);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(8);
    auto* icon = new QLabel(m_backgroundView);
    // The icon is a vector picture; without Qt's SVG support the window goes without it.
    const QPixmap picture = QIcon(Platform::Bundle::main().iconPath()).pixmap(96, 96);
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignCenter);
    icon->setVisible(!picture.isNull());
    layout->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("Vistrel 2019"), m_backgroundView);
    QFont nameFont = name->font();
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.6);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);

    // An empty answer leaves the version text without a branch, as versionText adds the space and
    // the name together.
    const QString branch =
        VistrelSharedUserDefaults::standardUserDefaults()
            .valueForFeatureSwitch(QString::fromLatin1(KRVFeatureSwitchingBranchNameInAboutBoxKey))
            .toString();
    m_versionInfo = versionText(QString::fromLatin1(VersionCalculator::kApplicationVersion),
                                Platform::Bundle::main().version(), branch);
    m_copyrightInfo = copyrightText(QString::fromUtf8(kHumanReadableCopyright));
    m_version = new QLabel(m_versionInfo, m_backgroundView);
    m_version->setObjectName(QStringLiteral("version"));
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_copyright = new QLabel(m_copyrightInfo, m_backgroundView);
    m_copyright->setObjectName(QStringLiteral("copyright"));
    for (QLabel* label : {m_version, m_copyright}) {
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    layout->addSpacing(12);

    auto* buttons = new QHBoxLayout;
    // The click handler copies this and slot, because the arguments of addButton are gone by the
    // time a button is pressed. Giving this to connect ends the connection together with the
    // window.
    const auto addButton = [&](const char* title, const char* objectName,
                               void (AboutBoxController::*slot)()) {
        auto* button = new QPushButton(text(title), m_backgroundView);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        buttons->addWidget(button);
    };
    // QT_TRANSLATE_NOOP just marks the title for the translation tools; the lookup happens in
    // text() inside addButton.
    addButton(QT_TRANSLATE_NOOP("AboutBoxController", "License Agreement"), "licenseAgreement",
              &AboutBoxController::licenseAgreementClicked);
    addButton(QT_TRANSLATE_NOOP("AboutBoxController", "Acknowledgments"), "acknowledgments",
              &AboutBoxController::acknowledgmentsClicked);
    addButton(QT_TRANSLATE_NOOP("AboutBoxController", "Privacy Policy"), "privacyPolicy",
              &AboutBoxController::privacyPolicyClicked);
    layout->addLayout(buttons);
}

// stored is the member that remembers the copy: empty before the first press, reused afterwards. A
// missing resource leaves it empty, so nothing opens and the next press looks again.
void AboutBoxController::openResource(QUrl& stored, const QString& name, const QString& extension) {
    if (stored.isEmpty())
        stored = urlForResourceWithName(name, extension);
    if (!stored.isEmpty())
        opener()(stored);
}

void AboutBoxController::licenseAgreementClicked() {
    openResource(m_licenseURL, QStringLiteral("VistrelLicense"), QStringLiteral("pdf"));
}

void AboutBoxController::acknowledgmentsClicked() {
    openResource(m_acknowledgmentsURL, QStringLiteral("Acknowledgments"), QStringLiteral("rtf"));
}

void AboutBoxController::privacyPolicyClicked() {
    // This is a link and not a resource, so nothing is copied or remembered. The opener is passed
    // along so that a replaced one receives this address too.
    VistrelKRVRedirecter::launchKRVURLRedirectTag(QStringLiteral("privacypolicy"), opener());
}

QUrl AboutBoxController::urlForResourceWithName(const QString& name, const QString& extension) {
    const QString file = name + QLatin1Char('.') + extension;
    const Platform::Bundle& bundle = Platform::Bundle::main();
    QString language = Platform::StringTables::language();
    if (language.isEmpty())
        language = QStringLiteral("en");
    // For "de" and VistrelLicense.pdf this tries de.lproj/VistrelLicense.pdf first and then
    // en.lproj/VistrelLicense.pdf. isFile also turns down a folder of that name.
    QString source = bundle.resourcePath(language + QStringLiteral(".lproj/") + file);
    if (!QFileInfo(source).isFile())
        source = bundle.resourcePath(QStringLiteral("en.lproj/") + file);
    if (!QFileInfo(source).isFile())
        return {};
    // A copy of its own, so the viewer never holds the program's resource and a copy opened
    // earlier is not overwritten.
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                               .filePath(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The random part is in the folder's name, so the document keeps its own.
    const QString destination = QDir(folder).filePath(file);
    QString error;
    // The folder must exist first, because QFile::copy does not create it. Being new, it also
    // holds no file of that name, which copy would refuse to overwrite.
    if (!QDir().mkpath(folder))
        error = QStringLiteral("could not create the folder %1").arg(folder);
    else {
        QFile copy(source);
        if (!copy.copy(destination))
            error = copy.errorString();
    }
    if (!error.isEmpty())
        Platform::log(QStringLiteral("Error processing resource named: %@ Error:%@"), name, error);
    return QUrl::fromLocalFile(destination);
}
