/*
 * Builds the panel once from the file, or from an open document, and then handles only renaming
 * and Escape. Both constructors store the path and their callback before build() lays out the
 * widgets, and the presence of the rename field decides whether there is a rename section. The
 * rows are plain labels that valueOf() finds again by their title. A rename moves m_path and tells
 * the owner, but leaves the rows as they were built.
 */
#include "QuorbitEditor/Library/GetInfoViewController.h"

#include "QuorbitEditor/Translation/EditLanguageViewController.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Common/VistrelCommon/Imaging/ImageAdditions.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Library/CaptureBrowserItem.h"
#include "QuorbitEditor/Library/RenameViewController.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeDatabase>
#include <QUrl>
#include <QVBoxLayout>

GetInfoViewController::GetInfoViewController(const QString& path, RenameCompletion renamed,
                                             QWidget* parent)
    : QWidget(parent), m_path(path), m_renamed(std::move(renamed)) {
    // Must exist before build(), which places the field and creates the error label only if it
    // finds one; renameFile() relies on having both.
    m_renameField = new QLineEdit(QFileInfo(path).completeBaseName());
    m_renameField->setObjectName(QStringLiteral("GetInfoRenameField"));
    connect(m_renameField, &QLineEdit::returnPressed, this, &GetInfoViewController::renameFile);
    build(nullptr);
}

// Leaves m_renameField null, which is what drops the rename section. A null document gives an
// empty path.
GetInfoViewController::GetInfoViewController(const std::shared_ptr<MediaDocument>& document,
                                             std::function<void()> closed, QWidget* parent)
    : QWidget(parent), m_path(document ? document->fileURL() : QString()),
      m_closed(std::move(closed)) {
    build(document);
}

QString GetInfoViewController::humanReadableFileTypeForFileExtension(const QString& path) {
    // Matching by extension alone never opens the file, so the kind also works for one that is
    // gone.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (QFileInfo(path).suffix().compare(QStringLiteral("vistproj"), Qt::CaseInsensitive) == 0)
        return tr("vistrel project");
    // The default type is what the database answers for a suffix it does not know; its generic
    // description is replaced by "document".
    return type.isValid() && !type.isDefault() ? type.comment().toLower() : tr("document");
}

QString GetInfoViewController::sizeText(qint64 bytes) {
    const QLocale locale;
    // SI units count in thousands: 1,500,000 bytes read "1.5 MB (1,500,000 bytes)" in an English
    // locale.
    return tr("%1 (%2 bytes)")
        .arg(locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat), locale.toString(bytes));
}

void GetInfoViewController::addRow(const QString& label, const QString& value,
                                   const QString& name) {
    // Paths can be long and worth copying, hence the wrapping and the selectable text. m_rows must
    // have been created by then.
    auto* field = new QLabel(value);
    field->setObjectName(name);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    field->setWordWrap(true);
    m_rows->addRow(label, field);
}

void GetInfoViewController::build(const std::shared_ptr<MediaDocument>& given) {
    setObjectName(QStringLiteral("GetInfoViewController"));
    setMinimumWidth(340);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    const QFileInfo info(m_path);
    if (m_renameField) {
        layout->addWidget(m_renameField);
        m_locked = new QLabel;
        m_locked->setObjectName(QStringLiteral("GetInfoLockedLabel"));
        // Stays hidden until a rename fails; lockedMessage() takes the hidden state to mean no
        // error.
        m_locked->hide();
        layout->addWidget(m_locked);
    }
    auto* heading = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(QFileIconProvider().icon(info).pixmap(32, 32));
    auto* name = new QLabel(info.fileName());
    name->setObjectName(QStringLiteral("GetInfoFileName"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    heading->addWidget(icon);
    heading->addWidget(name, 1);
    layout->addLayout(heading);

    m_rows = new QFormLayout;
    layout->addLayout(m_rows);
    const QLocale locale;
    const auto dateText = [&](const QDateTime& date) {
        // The birth time is invalid where the file system keeps none; the row then stays, with an
        // empty value.
        return date.isValid() ? locale.toString(date, QLocale::LongFormat) : QString();
    };
    addRow(tr("Kind:"), humanReadableFileTypeForFileExtension(m_path),
           QStringLiteral("GetInfoKind"));
    addRow(tr("Size:"), sizeText(info.exists() ? info.size() : 0), QStringLiteral("GetInfoSize"));
    addRow(tr("Where:"), info.absoluteFilePath(), QStringLiteral("GetInfoPath"));
    addRow(tr("Created:"), dateText(info.birthTime()), QStringLiteral("GetInfoCreated"));
    addRow(tr("Modified:"), dateText(info.lastModified()), QStringLiteral("GetInfoModified"));

    const std::shared_ptr<MediaDocument> document =
        given ? given : DocumentFileTypes::documentInstanceForURL(m_path);
    // A default QSizeF is -1 by -1 and so invalid, which sends a missing document to the thumbnail
    // below. A canvas of 0 by 0 is valid and is shown as it is.
    QSizeF canvas = document ? document->canvasSize() : QSizeF();
    if (!canvas.isValid()) {
        // Without a document (a movie while no video editor reads it) the first frame tells
        // the size; a file nothing reads is 0 by 0.
        const auto frame = ImageAdditions::thumbnailForURL(m_path);
        canvas = frame ? frame->size() : QSizeF(0, 0);
    }
    // The casts cut fractions off: a width of 100.5 shows as 100.
    addRow(tr("Dimensions:"), tr("%1 x %2").arg(int(canvas.width())).arg(int(canvas.height())),
           QStringLiteral("GetInfoDimensions"));
    const QString extension = info.suffix().toLower();
    // Movies get a duration and image documents a colour profile; any other file gets neither row,
    // and valueOf() returns an empty string for both.
    if (extension == QStringLiteral("mp4") || extension == QStringLiteral("mov")) {
        addRow(tr("Duration:"), VistrelHelpers::stringDurationForVideoURL(m_path),
               QStringLiteral("GetInfoDuration"));
    } else if (const auto image = std::dynamic_pointer_cast<ImageDocument>(document)) {
        const QColorSpace space =
            image->docData() ? image->docData()->captureColorSpace() : QColorSpace();
        addRow(tr("Color Profile:"), space.isValid() ? space.description() : QString(),
               QStringLiteral("GetInfoColorProfile"));
    }

    // A new item reads the application and web address from the file's attributes, whether or not
    // a document was given.
    const CaptureBrowserItem item(m_path);
    addRow(tr("Application:"),
           item.application().isEmpty() ? tr("General Capture") : item.application(),
           QStringLiteral("GetInfoApplication"));
    // Only web addresses become links: a stored address of another scheme could open a local
    // program or file when clicked.
    const QUrl address(item.webURL());
    // QUrl lower-cases the scheme when parsing, so an address stored with "HTTPS" passes these
    // exact comparisons too.
    const bool link =
        !item.webURL().isEmpty() && address.isValid() &&
        (address.scheme() == QStringLiteral("http") || address.scheme() == QStringLiteral("https"));
    m_webAddress = new HyperlinkTextField;
    m_webAddress->setObjectName(QStringLiteral("GetInfoWebAddress"));
    if (link)
        m_webAddress->setHyperlinkString(HyperlinkTextField::createHyperlinkStringWithFirstString(
            QString(), item.webURL(), address, QString()));
    else
        m_webAddress->setPlainString(item.webURL().isEmpty() ? tr("Not Applicable")
                                                             : item.webURL());
    m_rows->addRow(tr("Web Address:"), m_webAddress);
    configureEditLanguageView(layout);
}

void GetInfoViewController::configureEditLanguageView(QVBoxLayout* layout) {
    auto* editor = new EditLanguageViewController({m_path});
    // The editor has no parent yet, so it must be deleted by hand here. Otherwise the layout hands
    // it to the panel, and m_editLanguage stays null only for files without the section.
    if (editor->currentFileURLs().isEmpty()) {
        // Only projects carry a language the library sorts by.
        delete editor;
        return;
    }
    m_editLanguage = editor;
    editor->setMinimumHeight(220);
    layout->addWidget(editor, 1);
}

QString GetInfoViewController::valueOf(const QString& label) const {
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const auto* title =
            qobject_cast<QLabel*>(m_rows->itemAt(row, QFormLayout::LabelRole)
                                      ? m_rows->itemAt(row, QFormLayout::LabelRole)->widget()
                                      : nullptr);
        const auto* value =
            qobject_cast<QLabel*>(m_rows->itemAt(row, QFormLayout::FieldRole)
                                      ? m_rows->itemAt(row, QFormLayout::FieldRole)->widget()
                                      : nullptr);
        // Titles are compared as displayed, so the label must be passed in its translated form.
        // For a link the stored address is read from the file at its current path instead of taken
        // from the label.
        if (title && value && title->text() == label)
            return value == m_webAddress && webAddressIsLink() ? CaptureBrowserItem(m_path).webURL()
                                                               : value->text();
    }
    return {};
}

bool GetInfoViewController::webAddressIsLink() const {
    return m_webAddress && m_webAddress->showsLink();
}

QString GetInfoViewController::lockedMessage() const {
    // isHidden() tells whether the label itself was hidden, so a message counts even while the
    // panel is not on screen; isVisible() would be false then.
    return m_locked && !m_locked->isHidden() ? m_locked->text() : QString();
}

void GetInfoViewController::renameFile() {
    // Once Escape was pressed, a later Return in the field no longer renames.
    if (m_canceled || !m_renameField)
        return;
    QString renamed;
    bool reset = false;
    const QString error =
        RenameViewController::renameItem(m_path, m_renameField->text(), &renamed, &reset);
    if (!error.isEmpty()) {
        // The file keeps its path on an error. The typed name stays for correcting unless
        // renameItem() asks for a reset, which puts the current name back.
        if (reset)
            m_renameField->setText(QFileInfo(m_path).completeBaseName());
        m_locked->setText(error);
        m_locked->show();
        return;
    }
    m_locked->hide();
    // Updated before the callback, so path() already gives the new place inside it and a second
    // rename starts from there.
    m_path = renamed;
    if (m_renamed)
        m_renamed(renamed, false);
}

void GetInfoViewController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Set before the callbacks, so nothing they trigger can still rename the file. Returning
        // without the base class keeps the key event accepted, and it does not travel on to the
        // parent widget.
        m_canceled = true;
        if (m_renamed)
            m_renamed(QString(), true);
        if (m_closed)
            m_closed();
        return;
    }
    QWidget::keyPressEvent(event);
}
