#pragma once

#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/AnnotationImage.h"

#include <QByteArray>
#include <QSizeF>

#include <optional>

// Recoloured copies of one-colour PDF templates, made by rewriting the fill-colour lines of
// their (uncompressed, ASCII) text. Rewriting changes byte offsets and stream lengths, so the
// result gets its stream lengths and its cross-reference table rebuilt: strict readers and
// the project files it is stored in get a sound PDF. Stateless.
class PDFColorEditing {
public:
    // Every line ending in " rg" becomes "%f %f %f rg" with the colour in device RGB.
    static QByteArray plainRewrite(const QByteArray& pdf, const Platform::Color& color);
    // The line ending in "%Color1" takes the colour ("%.3f %.3f %.3f rg %%Color1"); every
    // other line ending in "rg" becomes white, or grey (146/255) when the colour is light.
    static QByteArray taggedRewrite(const QByteArray& pdf, const Platform::Color& color);
    // The data with each stream's /Length and the xref table and trailer written anew from
    // the objects it holds; empty when it is not ASCII or has no objects and trailer.
    static QByteArray rebuildCrossReference(const QByteArray& pdf);

    // The page size in points of a PDF in the plain form the templates and their rewrites have:
    // ASCII; its objects, cross-reference table and trailer exactly as rebuildCrossReference
    // writes them (so every object and offset is where the table says); each stream's length
    // its data's, with or without the end-of-line before "endstream"; a catalogue whose page
    // tree holds one page; that page's MediaBox, and no CropBox, Rotate or UserUnit in the
    // file. None for any other data, which only a PDF reader can answer for.
    static std::optional<QSizeF> plainFormPageSize(const QByteArray& pdf);

    // A recoloured copy of a PDF image at the image's size; none without a colour, for a
    // bitmap image, or when the result is not a readable PDF (compressed content).
    static std::optional<AnnotationImage>
    pdfImageWithColor(const AnnotationImage& image, const std::optional<Platform::Color>& color);
    // The tagged variant; a grey is converted to RGB first only when asked.
    static std::optional<AnnotationImage>
    pdfSUIImageWithColor(const AnnotationImage& image, const std::optional<Platform::Color>& color,
                         bool shouldConvertColorSpace);

    // The colour's red, green and blue; white for one that has none.
    struct Rgb {
        double red, green, blue;
    };
    static Rgb deviceRgb(const Platform::Color& color);

private:
    // Rewritten: each stream's /Length set to its data's; Checked: each left as it is and the
    // result empty unless it is its data's.
    enum class Lengths { Rewritten, Checked };
    static QByteArray rebuild(const QByteArray& pdf, Lengths lengths);
};
