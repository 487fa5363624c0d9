#include "QuorbitEditor/Document/EditorPrintView.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Document/VistrelPrintOptions.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

EditorPrintView::EditorPrintView(const QRectF& frame) : m_frame(frame) {}

EditorPrintView::EditorPrintView(const QRectF& frame,
                                 const std::shared_ptr<ImageDocument>& document,
                                 const Platform::Color& backgroundColor, double scale)
    : m_frame(frame), m_document(document), m_backgroundColor(backgroundColor),
      m_scale(scale > 0 ? scale : 1) {}

EditorPrintView::~EditorPrintView() = default;

bool EditorPrintView::fitToPage() const {
    return m_options ? m_options->fitToPage() : m_fitToPage;
}

EditorPrintView::Pagination EditorPrintView::paginate(const QSizeF& frame, const QSizeF& page,
                                                      bool fitToPage) {
    Pagination result;
    if (!(frame.width() > 0 && frame.height() > 0 && page.width() > 0 && page.height() > 0))
        return result;
    // The width fits the page; a scale the user may have set elsewhere is not used.
    double scale = page.width() / frame.width();
    if (fitToPage)
        scale = std::min(scale, page.height() / frame.height());
    result.scale = scale;
    const QSizeF placed = frame * scale;
    const double left = (page.width() - placed.width()) / 2;
    if (fitToPage) {
        result.pageCount = 1;
        result.pageHeightInCanvas = frame.height();
        result.firstPlacement =
            QRectF(QPointF(left, (page.height() - placed.height()) / 2), placed);
        return result;
    }
    result.pageHeightInCanvas = page.height() / scale;
    // A last sliver of less than a hundredth of a point is rounding, not a page.
    result.pageCount =
        std::max(1, int(std::ceil(frame.height() / result.pageHeightInCanvas - 1e-6)));
    result.firstPlacement =
        QRectF(left, 0, placed.width(), std::min(placed.height(), page.height()));
    return result;
}

void EditorPrintView::drawRect(QPainter& painter, const QRectF& rect, const QRectF& target) const {
    if (!m_document || !m_backgroundColor) {
        Platform::log(QStringLiteral("EditorPrintView drawRect - editordocument and/or "
                                     "background color never set, NOT DRAWING ANYTHING"));
        return;
    }
    const auto renderer =
        ImageDocumentRenderer::pixelRenderForDocumentData(m_document->docData(), false);
    if (!fitToPage())
        renderer->setCustomPrintingRect(QRectF(rect.topLeft() * m_scale, rect.size() * m_scale));
    const Platform::Bitmap layer = renderer->createPrinterFriendlyLayer(*m_backgroundColor);
    if (layer.image().isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, layer.image());
    painter.restore();
}

bool EditorPrintView::printToPrinter(QPrinter& printer) const {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Page coordinates in points, from the top left of the printable area.
    painter.scale(printer.resolution() / 72.0, printer.resolution() / 72.0);
    const QRectF page = printer.pageLayout().paintRect(QPageLayout::Point);
    const Pagination pages = paginate(m_frame.size(), page.size(), fitToPage());
    const double height = m_frame.height();
    for (int i = 0; i < pages.pageCount; ++i) {
        if (i > 0 && !printer.newPage())
            return painter.end() && false;
        // The slice of this page, from the top of the canvas; the renderer's areas are y-up.
        const double top = i * pages.pageHeightInCanvas;
        const double slice = std::min(pages.pageHeightInCanvas, height - top);
        const QRectF area(m_frame.x(), m_frame.y() + height - top - slice, m_frame.width(), slice);
        const QRectF target(pages.firstPlacement.topLeft(),
                            QSizeF(pages.firstPlacement.width(), slice * pages.scale));
        drawRect(painter, area, target);
    }
    return painter.end();
}

void EditorPrintView::requestPrintWithPrintInfo(const QPageLayout& pageLayout) {
    if (const auto run = ImageDocument::editorHooks().runPrint) {
        run(*this, pageLayout);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("PrintPanel"));
    dialog.setWindowTitle(Platform::tr(QStringLiteral("Localizable"), QStringLiteral("Print")));
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    auto* options = new VistrelPrintOptions;
    m_options = options;
    // The choice outlives the dialog's tab, which the dialog deletes with itself.
    m_fitToPage = options->fitToPage();
    QObject::connect(options, &VistrelPrintOptions::fitToPageChanged, options,
                     [this](bool fit) { m_fitToPage = fit; });
    dialog.setOptionTabs({options});
    if (dialog.exec() != QDialog::Accepted) {
        printOperationDidRun(false);
        return;
    }
    printOperationDidRun(printToPrinter(printer));
}

void EditorPrintView::printOperationDidRun(bool success) {
    if (success)
        DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Print Used"),
                                                          QStringLiteral("Editor"));
}
