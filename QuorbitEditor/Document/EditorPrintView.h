#pragma once

#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Document/VistrelPrintOptions.h"

#include <QPageLayout>
#include <QPointer>
#include <QRectF>

#include <memory>
#include <optional>

class ImageDocument;
class QPainter;
class QPrinter;

// The view that prints a document: it draws the renderer's printer-friendly picture of the
// document on its background colour, at the document's pixel resolution, and only ever for a
// printer. Its width fits the page's printable width and is centred; with
// "Fit To One Page" the whole capture goes on one page centred both ways, else it runs from
// the top over as many pages as its height needs. Main thread.
class EditorPrintView {
public:
    // No document and no colour: it prints empty pages and logs why.
    explicit EditorPrintView(const QRectF& frame);
    EditorPrintView(const QRectF& frame, const std::shared_ptr<ImageDocument>& document,
                    const Platform::Color& backgroundColor, double scale);
    ~EditorPrintView();

    QRectF frame() const { return m_frame; }
    const std::shared_ptr<ImageDocument>& document() const { return m_document; }
    std::optional<Platform::Color> backgroundColor() const { return m_backgroundColor; }
    double scale() const { return m_scale; }
    // Whether the picture is scaled to fit one page: the print options' choice while there
    // are options.
    bool fitToPage() const;
    void setFitToPage(bool fit) { m_fitToPage = fit; }
    VistrelPrintOptions* vistrelPrintOptions() const { return m_options; }

    // How the frame goes onto pages of `page` (printable area, points): the scale, the pages
    // and where the picture sits on each.
    struct Pagination {
        double scale = 1;
        int pageCount = 0;
        // Canvas points per page (y-down from the top of the canvas), and the picture's place
        // on the first page.
        double pageHeightInCanvas = 0;
        QRectF firstPlacement;
    };
    static Pagination paginate(const QSizeF& frame, const QSizeF& page, bool fitToPage);

    // Draws the canvas area `rect` (y-up canvas points) into `target` (painter coordinates);
    // without a document or a colour it logs and draws nothing.
    void drawRect(QPainter& painter, const QRectF& rect, const QRectF& target) const;
    // Prints every page; false when the printer could not be painted on.
    bool printToPrinter(QPrinter& printer) const;
    // Runs the print dialog (with the print options as its own tab) on the editor window
    // and prints; the editor's hook instead when one is installed.
    void requestPrintWithPrintInfo(const QPageLayout& pageLayout);
    // Counts "Print Used" after a print that succeeded.
    void printOperationDidRun(bool success);

private:
    QRectF m_frame;
    std::shared_ptr<ImageDocument> m_document;
    std::optional<Platform::Color> m_backgroundColor;
    double m_scale = 1;
    bool m_fitToPage = false;
    QPointer<VistrelPrintOptions> m_options;
};
