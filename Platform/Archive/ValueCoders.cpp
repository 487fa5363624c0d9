/*
 * Translates between QVariant values and the keys under which the platform's classes keep them in
 * a keyed archive. On writing, classChainFor() gives the class chain for a value and encode()
 * writes its fields; on reading, isValueClass() tells whether a class name is handled here and
 * decode() rebuilds the value. Nested objects are handed back to the coder, so a field may hold
 * another value of these kinds. The coder also carries failure: decoders call fail() or find
 * hasFailed() set and return an invalid QVariant, so a result counts only after hasFailed() was
 * checked.
 */
#include "Platform/Archive/ValueCoders.h"

#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Archive/NullValue.h"
#include "Platform/Core/Limits.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ParagraphStyle.h"
#include "Platform/Graphics/Shadow.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Image/UncompressedTiff.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QImageWriter>
#include <QUuid>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace Platform::ValueCoders {

// A colour space as newer writers archive it beside a colour: a system space's number or an
// ICC profile. Colours read it for the model of their components.
struct ArchivedColorSpace {
    // Zero here and an empty profile below both mean absent: encode() leaves such a field out of
    // the archive.
    qint64 id = 0;
    QByteArray icc;
    bool operator==(const ArchivedColorSpace&) const = default;
};

} // namespace Platform::ValueCoders

// The macro specialises a template and so has to stand at global scope, which is why the namespace
// is closed and reopened around it. It must also come before the first use of the type in a
// QVariant.
Q_DECLARE_METATYPE(Platform::ValueCoders::ArchivedColorSpace)

namespace Platform::ValueCoders {

namespace {

using U = KeyedUnarchiver;

const QString kObjects = QStringLiteral("NS.objects");
const QString kKeys = QStringLiteral("NS.keys");

// Class chains as the platform writes them.
const QStringList kArray{QStringLiteral("NSArray"), QStringLiteral("NSObject")};
// The first name of a chain is the class itself and its ancestors follow. classNames() takes just
// the first, so the order within a chain must not change.
const QStringList kMutableArray{QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                                QStringLiteral("NSObject")};
const QStringList kDictionary{QStringLiteral("NSDictionary"), QStringLiteral("NSObject")};
const QStringList kMutableDictionary{QStringLiteral("NSMutableDictionary"),
                                     QStringLiteral("NSDictionary"), QStringLiteral("NSObject")};
const QStringList kDate{QStringLiteral("NSDate"), QStringLiteral("NSObject")};
const QStringList kNull{QStringLiteral("NSNull"), QStringLiteral("NSObject")};
const QStringList kUuid{QStringLiteral("NSUUID"), QStringLiteral("NSObject")};
const QStringList kValue{QStringLiteral("NSValue"), QStringLiteral("NSObject")};
const QStringList kColor{QStringLiteral("NSColor"), QStringLiteral("NSObject")};
const QStringList kShadow{QStringLiteral("NSShadow"), QStringLiteral("NSObject")};
const QStringList kFont{QStringLiteral("NSFont"), QStringLiteral("NSObject")};
const QStringList kParagraphStyle{QStringLiteral("NSParagraphStyle"), QStringLiteral("NSObject")};
const QStringList kAttributedString{QStringLiteral("NSAttributedString"),
                                    QStringLiteral("NSObject")};
const QStringList kBezierPath{QStringLiteral("NSBezierPath"), QStringLiteral("NSObject")};
const QStringList kBitmap{QStringLiteral("NSBitmapImageRep"), QStringLiteral("NSImageRep"),
                          QStringLiteral("NSObject")};
const QStringList kImage{QStringLiteral("NSImage"), QStringLiteral("NSObject")};
const QStringList kColorSpace{QStringLiteral("NSColorSpace"), QStringLiteral("NSObject")};

// Classes read but never written: the mutable forms of immutable values.
const QSet<QString> kReadOnly{QStringLiteral("NSMutableString"),
                              QStringLiteral("NSString"),
                              QStringLiteral("NSMutableData"),
                              QStringLiteral("NSData"),
                              QStringLiteral("NSMutableParagraphStyle"),
                              QStringLiteral("NSMutableAttributedString"),
                              QStringLiteral("NSMutableSet"),
                              QStringLiteral("NSSet")};

// Property-list dates and NSDate count seconds from 2001-01-01 00:00:00 UTC.
const QDateTime& referenceDate() {
    // Built on the first call and shared afterwards. The explicit UTC keeps the machine's time
    // zone from shifting archived dates.
    static const QDateTime date(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return date;
}

// Compares the exact stored type. QVariant's own conversions would be too generous for the checks
// below, where a value of a merely convertible type has to be refused.
template <typename T> bool holds(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<T>();
}

// ---- colours: components as ASCII text, the way the published format keeps them

QByteArray componentText(std::initializer_list<double> components) {
    // Joins the numbers with single spaces and ends them with a NUL byte, which componentsOf()
    // takes as the end of the text. The 24 bytes for each number are only a reservation; longer
    // text makes the array grow.
    QByteArray text;
    text.reserve(static_cast<qsizetype>(components.size()) * 24 + 1);
    for (double c : components) {
        if (!text.isEmpty())
            text.append(' ');
        BraceStrings::appendNumber(text, c);
    }
    text.append('\0');
    return text;
}

// Reads the text up to its first NUL, or all of it when there is none, and accepts any run of
// white space between numbers: "0.2  0.4 0.6" gives three values. An empty result covers both
// empty and malformed text, so callers judge by the number of values.
std::vector<double> componentsOf(const QByteArray& text) {
    std::vector<double> values;
    const QList<QByteArray> parts =
        text.left(text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0'))
            .simplified()
            .split(' ');
    for (const QByteArray& part : parts) {
        if (part.isEmpty())
            continue;
        bool ok = false;
        const double v = part.toDouble(&ok);
        // One bad number spoils the whole text. Skipping it would move the later components into
        // the wrong places, blue into green for instance.
        if (!ok || !std::isfinite(v))
            return {};
        values.push_back(v);
        // Four CMYK inks and alpha are the longest form a colour takes here.
        if (values.size() > 5)
            return {};
    }
    return values;
}

enum ColorSpaceCode {
    CalibratedRgb = 1,
    DeviceRgb = 2,
    CalibratedWhite = 3,
    DeviceWhite = 4,
    DeviceCmyk = 5,
    NamedColor = 6
};

// Writes the space number first and then the components under the key that belongs to the model.
// Alpha is left out when it is exactly 1.0, which decodeColor() assumes when the component is
// missing. CMYK is never written, as decodeColor() has already turned such colours into RGB.
void encodeColor(const Color& color, KeyedArchiver& coder) {
    const bool device = color.space() == Color::Space::Device;
    switch (color.model()) {
    case Color::Model::Rgb:
        coder.encodeInt(device ? DeviceRgb : CalibratedRgb, QStringLiteral("NSColorSpace"));
        coder.encodeData(
            color.alpha() == 1.0
                ? componentText({color.red(), color.green(), color.blue()})
                : componentText({color.red(), color.green(), color.blue(), color.alpha()}),
            QStringLiteral("NSRGB"));
        break;
    case Color::Model::White:
        coder.encodeInt(device ? DeviceWhite : CalibratedWhite, QStringLiteral("NSColorSpace"));
        coder.encodeData(color.alpha() == 1.0
                             ? componentText({color.whiteComponent()})
                             : componentText({color.whiteComponent(), color.alpha()}),
                         QStringLiteral("NSWhite"));
        break;
    case Color::Model::Catalog:
        coder.encodeInt(NamedColor, QStringLiteral("NSColorSpace"));
        coder.encodeString(color.catalogName(), QStringLiteral("NSCatalogName"));
        coder.encodeString(color.colorName(), QStringLiteral("NSColorName"));
        // The resolved colour goes along as a nested object, so that a reader who lacks the
        // catalogue still has something to draw.
        coder.encodeObject(QVariant::fromValue(color.resolved()), QStringLiteral("NSColor"));
        break;
    }
}

// The colour model of an ICC profile's data colour space (header bytes 16 to 19), or 0.
int colorSpaceCodeOfProfile(const QByteArray& icc) {
    // The signature ends at byte 19, so anything shorter cannot hold it.
    if (icc.size() < 20)
        return 0;
    const QByteArray signature = icc.mid(16, 4);
    // Signatures are four characters padded with a space, hence the blank after RGB. The codes
    // returned for RGB and grey are the calibrated ones, since a profile describes a calibrated
    // space.
    if (signature == "RGB ")
        return CalibratedRgb;
    if (signature == "GRAY")
        return CalibratedWhite;
    if (signature == "CMYK")
        return DeviceCmyk;
    return 0;
}

// The model of a colour written in the component form, whose components follow the colour
// space it names: the named space's profile, else the classic space number, else what the
// number of components (alpha last) can only be.
int componentFormSpace(KeyedUnarchiver& coder, int classicSpace, std::size_t count) {
    // Decoding the nested space can itself fail, so failure is checked before the type. An absent
    // space is fine and leads on to the next source.
    const QVariant custom = coder.decodeObject(QStringLiteral("NSCustomColorSpace"));
    if (coder.hasFailed())
        return 0;
    if (custom.isValid() && !holds<ArchivedColorSpace>(custom)) {
        coder.fail(U::WrongKind,
                   QStringLiteral("The value for the key \"NSCustomColorSpace\" is not a colour "
                                  "space"));
        return 0;
    }
    // A space archived with just a number has an empty profile and gives 0 here, which falls
    // through to the classic number.
    if (custom.isValid())
        if (const int code = colorSpaceCodeOfProfile(custom.value<ArchivedColorSpace>().icc))
            return code;
    // NamedColor lies outside this range on purpose: it says nothing about how many components
    // there are or what they mean.
    if (classicSpace >= CalibratedRgb && classicSpace <= DeviceCmyk)
        return classicSpace;
    // Two values can only be white and alpha, and five only CMYK and alpha. Four is taken as RGB
    // with alpha, so CMYK without alpha must be named by a profile or the classic number. A count
    // of 0 gives 0, which decodeColor() reports as an unsupported space.
    switch (count) {
    case 1:
    case 2:
        return CalibratedWhite;
    case 3:
    case 4:
        return CalibratedRgb;
    case 5:
        return DeviceCmyk;
    default:
        return 0;
    }
}

// Settles the colour space first and then reads the components by that space's model. Every branch
// checks hasFailed() before it indexes into the components, because the helper below returns a
// short vector after a failure.
QVariant decodeColor(KeyedUnarchiver& coder) {
    int space = coder.decodeInt(QStringLiteral("NSColorSpace"));
    // Newer writers keep the components in the colour's own space under NSComponents; the
    // classic keys, when there too, hold only a conversion.
    const bool componentForm = coder.containsValueForKey(QStringLiteral("NSComponents"));
    if (componentForm) {
        // Only the number of values matters here; they are read again below once the model is
        // known.
        const auto all = componentsOf(coder.decodeData(QStringLiteral("NSComponents")));
        if (coder.hasFailed())
            return {};
        space = componentFormSpace(coder, space, all.size());
        if (coder.hasFailed())
            return {};
    }
    // Anything not listed counts as calibrated, including a space taken from a profile. The
    // catalogue branch does not use this value.
    const auto space_ = (space == DeviceRgb || space == DeviceWhite || space == DeviceCmyk)
                            ? Color::Space::Device
                            : Color::Space::Calibrated;
    // Fetches the components from whichever key holds them and marks the coder failed when there
    // are fewer than least. In the component form the classic key passed in is ignored.
    auto components = [&](const char* key, std::size_t least) -> std::vector<double> {
        const QString from =
            componentForm ? QStringLiteral("NSComponents") : QString::fromLatin1(key);
        const auto v = componentsOf(coder.decodeData(from));
        if (v.size() < least && !coder.hasFailed())
            coder.fail(U::WrongKind,
                       QStringLiteral("A colour has too few components under %1").arg(from));
        return v;
    };
    switch (space) {
    case CalibratedRgb:
    case DeviceRgb: {
        const auto c = components("NSRGB", 3);
        if (coder.hasFailed())
            return {};
        // A fourth value is alpha; three values mean an opaque colour.
        return QVariant::fromValue(Color::rgb(c[0], c[1], c[2], c.size() > 3 ? c[3] : 1.0, space_));
    }
    case CalibratedWhite:
    case DeviceWhite: {
        const auto c = components("NSWhite", 1);
        if (coder.hasFailed())
            return {};
        return QVariant::fromValue(Color::white(c[0], c.size() > 1 ? c[1] : 1.0, space_));
    }
    case DeviceCmyk: {
        const auto c = components("NSCMYK", 4);
        if (coder.hasFailed())
            return {};
        // Plain conversion without a profile: each ink and black both dim the light. Cyan 0.2 with
        // black 0.5 gives red (1 - 0.2) * (1 - 0.5) = 0.4. Alpha is the fifth value, not the
        // fourth.
        const double k = 1.0 - c[3];
        return QVariant::fromValue(Color::rgb((1.0 - c[0]) * k, (1.0 - c[1]) * k, (1.0 - c[2]) * k,
                                              c.size() > 4 ? c[4] : 1.0, Color::Space::Device));
    }
    case NamedColor: {
        const QString catalogName = coder.decodeString(QStringLiteral("NSCatalogName"));
        const QString colorName = coder.decodeString(QStringLiteral("NSColorName"));
        // The nested colour is optional; without it the catalogue colour resolves to a default
        // Color. A value of another type under the key is an error, not an absence.
        const QVariant fallback = coder.decodeObject(QStringLiteral("NSColor"));
        if (coder.hasFailed())
            return {};
        if (fallback.isValid() && !holds<Color>(fallback)) {
            coder.fail(U::WrongKind, QStringLiteral("A catalogue colour stands for no colour"));
            return {};
        }
        return QVariant::fromValue(Color::catalog(
            catalogName, colorName, fallback.isValid() ? fallback.value<Color>() : Color()));
    }
    default:
        // An earlier failure is left as it is, so that the reader hears of the first cause and not
        // of the space number that resulted from it.
        if (!coder.hasFailed())
            coder.fail(U::WrongKind,
                       QStringLiteral("The colour space %1 is not supported").arg(space));
        return {};
    }
}

// ---- styled text: runs as pairs of variable-length numbers (length, attribute index)

void appendVarint(QByteArray& out, quint64 value) {
    // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes AC
    // 02. The loop tests at its end so that 0 still writes one byte.
    do {
        char byte = static_cast<char>(value & 0x7f);
        value >>= 7;
        if (value)
            byte = static_cast<char>(byte | 0x80);
        out.append(byte);
    } while (value);
}

bool readVarint(const QByteArray& data, qsizetype& pos, quint64& value) {
    value = 0;
    // At most ten bytes are read, with shifts from 0 to 63; a tenth byte that still asks for more
    // ends in failure. Running out of data fails as well. In both cases pos has already moved, so
    // callers have to give up rather than try again from there.
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= data.size())
            return false;
        const auto byte = static_cast<unsigned char>(data.at(pos++));
        value |= static_cast<quint64>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Has three forms. Text without runs is just the string, a single run stores its attributes as one
// dictionary, and several runs store a table of distinct dictionaries and the packed run list.
// decodeAttributedString() tells the last form from the others by the presence of NSAttributeInfo.
void encodeAttributedString(const AttributedString& text, KeyedArchiver& coder) {
    coder.encodeString(text.string(), QStringLiteral("NSString"));
    const auto& runs = text.runs();
    if (runs.isEmpty())
        return;
    if (runs.size() == 1) {
        coder.encodeObject(runs.first().attributes, QStringLiteral("NSAttributes"));
        return;
    }
    QVariantList distinct;
    QByteArray info;
    for (const auto& run : runs) {
        // Equal attributes share one table entry. Runs of 5 bold, 3 plain and 2 bold characters
        // give the table [bold, plain] and the bytes 05 00 03 01 02 00.
        qsizetype index = distinct.indexOf(run.attributes);
        if (index < 0) {
            index = distinct.size();
            distinct.append(run.attributes);
        }
        appendVarint(info, static_cast<quint64>(run.length));
        appendVarint(info, static_cast<quint64>(index));
    }
    coder.encodeObject(distinct, QStringLiteral("NSAttributes"));
    coder.encodeData(info, QStringLiteral("NSAttributeInfo"));
}

// Accepts either kind of dictionary, since the unarchiver may hand back the mutable one. An
// invalid variant passes as an empty map, which is how text without attributes arrives; a value of
// any other type clears ok.
QVariantMap asMap(const QVariant& v, bool* ok) {
    *ok = true;
    if (holds<MutableDictionary>(v))
        return v.value<MutableDictionary>().items;
    if (v.metaType().id() == QMetaType::QVariantMap)
        return v.toMap();
    *ok = !v.isValid();
    return {};
}

// Unlike asMap(), this refuses an invalid variant, so callers with an optional list must test for
// absence themselves.
QVariantList asList(const QVariant& v, bool* ok) {
    *ok = true;
    if (holds<MutableArray>(v))
        return v.value<MutableArray>().items;
    if (v.metaType().id() == QMetaType::QVariantList)
        return v.toList();
    *ok = false;
    return {};
}

// Reads the forms encodeAttributedString() writes and rebuilds the text by appending piece after
// piece. Damage of any sort ends the decoding; no partly styled text is returned.
QVariant decodeAttributedString(KeyedUnarchiver& coder) {
    const QString string = coder.decodeString(QStringLiteral("NSString"));
    const QVariant attributes = coder.decodeObject(QStringLiteral("NSAttributes"));
    if (coder.hasFailed())
        return {};
    AttributedString result;
    const auto wrong = [&](const QString& why) {
        coder.fail(U::CountMismatch, QStringLiteral("Styled text is damaged: %1").arg(why));
        return QVariant();
    };
    // Without a run list the attributes belong to the whole string, and they may be missing
    // altogether.
    if (!coder.containsValueForKey(QStringLiteral("NSAttributeInfo"))) {
        bool ok = false;
        const QVariantMap map = asMap(attributes, &ok);
        if (!ok)
            return wrong(QStringLiteral("its attributes are not a dictionary"));
        result.append(string, map);
        return QVariant::fromValue(result);
    }
    bool ok = false;
    const QVariantList table = asList(attributes, &ok);
    if (!ok)
        return wrong(QStringLiteral("its attributes are not a list"));
    const QByteArray info = coder.decodeData(QStringLiteral("NSAttributeInfo"));
    if (coder.hasFailed())
        return {};
    qsizetype pos = 0;
    qsizetype covered = 0;
    // Each turn consumes one length and index pair. covered counts the characters already given
    // out and never exceeds the string's size, so the subtraction below cannot go negative.
    while (pos < info.size()) {
        quint64 length = 0, index = 0;
        if (!readVarint(info, pos, length) || !readVarint(info, pos, index))
            return wrong(QStringLiteral("a run is cut short"));
        // Both numbers are compared as unsigned 64-bit values before being narrowed. Casting first
        // could turn a huge number into a negative one that passes the test.
        if (length > static_cast<quint64>(string.size() - covered))
            return wrong(QStringLiteral("its runs are longer than its text"));
        if (index >= static_cast<quint64>(table.size()))
            return wrong(QStringLiteral("a run names attributes it does not have"));
        const QVariantMap map = asMap(table.at(static_cast<qsizetype>(index)), &ok);
        if (!ok)
            return wrong(QStringLiteral("an attribute entry is not a dictionary"));
        result.append(string.mid(covered, static_cast<qsizetype>(length)), map);
        covered += static_cast<qsizetype>(length);
    }
    // Runs that stop early are refused like runs that go too far. With 10 characters and runs of 5
    // and 3, the last two would otherwise vanish from the result.
    if (covered != string.size())
        return wrong(QStringLiteral("its runs do not cover its text"));
    return QVariant::fromValue(result);
}

// ---- paths: elements as 17-byte records (kind, x, y as little-endian doubles)

constexpr int kElementBytes = 17;

// Packs the elements of the QPainterPath into one block of records and stores the stroke settings
// under keys of their own. The kind byte is Qt's own element number, so decodeBezierPath() depends
// on those numbers staying the same.
void encodeBezierPath(const BezierPath& path, KeyedArchiver& coder) {
    const QPainterPath& p = path.path();
    QByteArray elements;
    elements.reserve(p.elementCount() * kElementBytes);
    // A curve takes three elements in Qt: the first holds the first control point, and two data
    // elements hold the second control point and the end. One move and one curve thus make 4
    // records, or 68 bytes.
    for (int i = 0; i < p.elementCount(); ++i) {
        const QPainterPath::Element e = p.elementAt(i);
        char record[kElementBytes];
        record[0] = static_cast<char>(e.type);
        qToLittleEndian<double>(e.x, record + 1);
        qToLittleEndian<double>(e.y, record + 9);
        elements.append(record, kElementBytes);
    }
    coder.encodeData(elements, QStringLiteral("NSSegments"));
    coder.encodeDouble(path.lineWidth(), QStringLiteral("NSLineWidth"));
    coder.encodeInt(static_cast<int>(path.lineCapStyle()), QStringLiteral("NSLineCapStyle"));
    coder.encodeInt(static_cast<int>(path.lineJoinStyle()), QStringLiteral("NSLineJoinStyle"));
    coder.encodeDouble(path.miterLimit(), QStringLiteral("NSMiterLimit"));
    coder.encodeDouble(path.flatness(), QStringLiteral("NSFlatness"));
    coder.encodeInt(static_cast<int>(path.windingRule()), QStringLiteral("NSWindingRule"));
    // Both dash keys are left out for a solid line, and the reader sets a dash only when the
    // pattern key is there.
    if (!path.lineDash().isEmpty()) {
        QVariantList dash;
        for (qreal d : path.lineDash())
            dash.append(static_cast<double>(d));
        coder.encodeObject(dash, QStringLiteral("NSDashPattern"));
        coder.encodeDouble(path.lineDashPhase(), QStringLiteral("NSDashPhase"));
    }
}

QVariant decodeBezierPath(KeyedUnarchiver& coder) {
    const QByteArray elements = coder.decodeData(QStringLiteral("NSSegments"));
    if (coder.hasFailed())
        return {};
    const auto wrong = [&](const QString& why) {
        coder.fail(U::CountMismatch, QStringLiteral("A path is damaged: %1").arg(why));
        return QVariant();
    };
    // Records have no separators, so a remainder is the only sign of a cut, and it must be ruled
    // out before any record is addressed.
    if (elements.size() % kElementBytes != 0)
        return wrong(QStringLiteral("its elements are cut short"));
    BezierPath path;
    // A reference into the path object: the elements added through it are part of the value
    // returned at the end.
    QPainterPath& p = path.path();
    const qsizetype count = elements.size() / kElementBytes;
    auto pointAt = [&](qsizetype i) {
        const char* r = elements.constData() + i * kElementBytes;
        return QPointF(qFromLittleEndian<double>(r + 1), qFromLittleEndian<double>(r + 9));
    };
    auto kindAt = [&](qsizetype i) { return static_cast<int>(elements.at(i * kElementBytes)); };
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF pt = pointAt(i);
        // Checked before the point reaches QPainterPath, which would not report a bad coordinate
        // to this code.
        if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
            return wrong(QStringLiteral("a point is not a number"));
        switch (kindAt(i)) {
        case QPainterPath::MoveToElement:
            p.moveTo(pt);
            break;
        case QPainterPath::LineToElement:
            p.lineTo(pt);
            break;
        case QPainterPath::CurveToElement: {
            // Both data records must exist before their kinds are read, hence the bounds test
            // first. A data record met outside a curve lands in the default case and is refused.
            if (i + 2 >= count || kindAt(i + 1) != QPainterPath::CurveToDataElement ||
                kindAt(i + 2) != QPainterPath::CurveToDataElement)
                return wrong(QStringLiteral("a curve lacks its points"));
            const QPointF c2 = pointAt(i + 1), end = pointAt(i + 2);
            // One test covers four numbers, because an infinity or NaN in any of them leaves the
            // sum infinite or NaN.
            if (!std::isfinite(c2.x() + c2.y() + end.x() + end.y()))
                return wrong(QStringLiteral("a point is not a number"));
            p.cubicTo(pt, c2, end);
            // Skips the two data records just used; the loop itself steps over the first.
            i += 2;
            break;
        }
        default:
            return wrong(QStringLiteral("an element is of an unknown kind"));
        }
    }
    const int cap = coder.decodeInt(QStringLiteral("NSLineCapStyle"));
    const int join = coder.decodeInt(QStringLiteral("NSLineJoinStyle"));
    const int winding = coder.decodeInt(QStringLiteral("NSWindingRule"));
    // The numbers are cast to enumerations further down, so values outside them have to be stopped
    // here.
    if (cap < 0 || cap > 2 || join < 0 || join > 2 || winding < 0 || winding > 1)
        return wrong(QStringLiteral("a stroke style is out of range"));
    // The width, miter limit and flatness are set only when stored, so that an archive without
    // them keeps what a new BezierPath starts with.
    if (coder.containsValueForKey(QStringLiteral("NSLineWidth")))
        path.setLineWidth(coder.decodeDouble(QStringLiteral("NSLineWidth")));
    path.setLineCapStyle(static_cast<BezierPath::LineCap>(cap));
    path.setLineJoinStyle(static_cast<BezierPath::LineJoin>(join));
    if (coder.containsValueForKey(QStringLiteral("NSMiterLimit")))
        path.setMiterLimit(coder.decodeDouble(QStringLiteral("NSMiterLimit")));
    if (coder.containsValueForKey(QStringLiteral("NSFlatness")))
        path.setFlatness(coder.decodeDouble(QStringLiteral("NSFlatness")));
    path.setWindingRule(static_cast<BezierPath::WindingRule>(winding));
    if (coder.containsValueForKey(QStringLiteral("NSDashPattern"))) {
        bool ok = false;
        // If the value is not a list, dash is empty and the loop below does nothing; ok is looked
        // at after it.
        const QVariantList dash = asList(coder.decodeObject(QStringLiteral("NSDashPattern")), &ok);
        if (coder.hasFailed())
            return {};
        QVector<qreal> pattern;
        for (const QVariant& v : dash) {
            // QVariant regards a string as convertible to a number, so strings are excluded by
            // type.
            if (!v.canConvert<double>() || v.metaType().id() == QMetaType::QString)
                return wrong(QStringLiteral("a dash length is not a number"));
            pattern.append(v.toDouble());
        }
        if (!ok)
            return wrong(QStringLiteral("its dash is not a list"));
        path.setLineDash(pattern, coder.decodeDouble(QStringLiteral("NSDashPhase")));
    }
    if (coder.hasFailed())
        return {};
    return QVariant::fromValue(path);
}

// ---- bitmaps and images

void encodeBitmap(const Bitmap& bitmap, KeyedArchiver& coder) {
    // Two routes lead to the same keys. A TIFF that UncompressedTiff can lay out is streamed, and
    // everything else is encoded in memory by Qt's writer, as PNG unless the coder asks for TIFF.
    // The data key keeps its TIFF name for PNG too, so decodeBitmap() goes by the content.
    const bool tiff = coder.bitmapEncoding() == KeyedArchiver::BitmapEncoding::UncompressedTiff;
    // The same file Qt's writer makes, its rows written from the picture when the archive
    // is: a screen-sized capture then never holds its encoded copy as well.
    if (tiff && UncompressedTiff::handles(bitmap.image())) {
        const QImage image = bitmap.image();
        // The size is announced ahead of the bytes, so encodedSize() and write() have to agree.
        // The callback may run after this function has returned, so it captures the image by
        // value; QImage shares its pixels, which makes that cheap.
        coder.encodeStreamedData(
            UncompressedTiff::encodedSize(image),
            [image](QIODevice& out) { return UncompressedTiff::write(image, out); },
            QStringLiteral("NSTIFFRepresentation"));
        coder.encodeSize(bitmap.size(), QStringLiteral("NSSize"));
        return;
    }
    QByteArray encoded;
    // Uncompressed, the size is known: one allocation instead of a buffer that doubles.
    if (tiff)
        encoded.reserve(bitmap.image().sizeInBytes() + 4096);
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, tiff ? "tiff" : "png");
    if (tiff)
        writer.setCompression(0);
    // A null bitmap or a failed write marks the coder as failed and stores neither key.
    if (bitmap.isNull() || !writer.write(bitmap.image())) {
        coder.failWithError(Error{QString::fromLatin1(KeyedArchiver::kErrorDomain),
                                  3,
                                  tiff ? QStringLiteral("A bitmap could not be encoded as TIFF")
                                       : QStringLiteral("A bitmap could not be encoded as PNG"),
                                  {},
                                  {}});
        return;
    }
    coder.encodeData(encoded, QStringLiteral("NSTIFFRepresentation"));
    coder.encodeSize(bitmap.size(), QStringLiteral("NSSize"));
}

QVariant decodeBitmap(KeyedUnarchiver& coder) {
    // Works from cheap checks to costly ones: signature, dimensions, limits, the coder's pixel
    // budget, and only then the pixels. Keep that order, since it is what stops a small archive
    // from claiming a huge picture's memory.
    QByteArray data = coder.decodeData(QStringLiteral("NSTIFFRepresentation"));
    const bool hasSize = coder.containsValueForKey(QStringLiteral("NSSize"));
    QSizeF size = coder.decodeSize(QStringLiteral("NSSize"));
    if (coder.hasFailed())
        return {};
    // Archives hold PNG (ours) or TIFF (the platform's); no other decoder sees their bytes,
    // whatever the content looks like.
    const bool tiff =
        data.startsWith(QByteArrayView("II*\0", 4)) || data.startsWith(QByteArrayView("MM\0*", 4));
    // The TIFF marks hold a NUL byte, so their views need an explicit length; as plain C strings
    // they would end too early.
    const QByteArray format = data.startsWith("\x89PNG\r\n\x1a\n") ? "png" : tiff ? "tiff" : "";
    if (format.isEmpty()) {
        coder.fail(U::WrongKind, QStringLiteral("A bitmap is neither PNG nor TIFF"));
        return {};
    }
    // The uncompressed layout capture archives are written in is read here in one pass over
    // its rows; every other TIFF, and a damaged one, goes to the general decoder.
    const QSize direct = tiff ? UncompressedTiff::readableSize(data) : QSize();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // Together with the format named above, this keeps Qt from trying its other image plugins on
    // the bytes.
    reader.setAutoDetectImageFormat(false);
    // Both sources of the size read just the header. An invalid size is refused along with an
    // oversized one.
    const QSize pixels = direct.isValid() ? direct : reader.size();
    if (!pixels.isValid() || !Limits::imageSizeAllowed(pixels.width(), pixels.height())) {
        coder.fail(
            U::ImageTooLarge,
            QStringLiteral("A bitmap of %1 × %2 pixels is over the image limits or unreadable")
                .arg(pixels.width())
                .arg(pixels.height()));
        return {};
    }
    // Charged before decoding, so that many pictures that are each within the limits still count
    // together against the coder's allowance.
    if (!coder.chargeImagePixels(pixels.width(), pixels.height()))
        return {};
    // A null image from the direct reader is not yet an error: the general reader gets its turn,
    // and only its failure is reported.
    QImage image = direct.isValid() ? UncompressedTiff::read(data) : QImage();
    if (image.isNull() && !reader.read(&image)) {
        coder.fail(U::WrongKind,
                   QStringLiteral("A bitmap could not be decoded: %1").arg(reader.errorString()));
        return {};
    }
    // Tested after decoding but before use: a stored size may be any two doubles, NaN included,
    // which the comparisons with 0 alone would let through.
    if (!std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() < 0 ||
        size.height() < 0) {
        coder.fail(U::WrongKind, QStringLiteral("A bitmap has an impossible size under NSSize"));
        return {};
    }
    // The platform's writer leaves the size out when it is the pixel size at the file's
    // own resolution.
    if (!hasSize) {
        // The point size takes the file's resolution into account. If the properties cannot be
        // read, one pixel counts as one point.
        const auto properties = ImageCodecs::readProperties(data);
        size = properties ? properties->pointSize() : QSizeF(image.size());
    }
    return QVariant::fromValue(Bitmap(image, size));
}

// Stores each representation as a pair of 0 and the bitmap, the shape decodeImage() unpacks by
// taking the last item.
void encodeImage(const Image& image, KeyedArchiver& coder) {
    coder.encodeSize(image.size(), QStringLiteral("NSSize"));
    QVariantList reps;
    for (const Bitmap& rep : image.representations())
        reps.append(
            QVariant(QVariantList{QVariant::fromValue<qlonglong>(0), QVariant::fromValue(rep)}));
    coder.encodeObject(reps, QStringLiteral("NSReps"));
}

QVariant decodeImage(KeyedUnarchiver& coder) {
    const QSizeF size = coder.decodeSize(QStringLiteral("NSSize"));
    const QVariant repsValue = coder.decodeObject(QStringLiteral("NSReps"));
    if (coder.hasFailed())
        return {};
    bool ok = true;
    // Missing representations make an image with none, while a value that is not a list clears ok
    // and is refused below.
    const QVariantList reps = repsValue.isValid() ? asList(repsValue, &ok) : QVariantList();
    QVector<Bitmap> bitmaps;
    for (const QVariant& entry : reps) {
        // An entry may be a bare bitmap or a list ending in one. An empty list leaves rep invalid,
        // so it fails the type check like any other stranger.
        QVariant rep = entry;
        bool isList = false;
        const QVariantList pair = asList(entry, &isList);
        if (isList)
            rep = pair.isEmpty() ? QVariant() : pair.last();
        if (!holds<Bitmap>(rep)) {
            ok = false;
            break;
        }
        bitmaps.append(rep.value<Bitmap>());
    }
    if (!ok) {
        coder.fail(U::WrongKind,
                   QStringLiteral("An image holds a representation that is not a bitmap"));
        return {};
    }
    // Without a stored size an image is as large as its first representation.
    const bool hasSize = coder.containsValueForKey(QStringLiteral("NSSize"));
    // With neither a stored size nor a representation to borrow from, whatever decodeSize() gave
    // is used.
    return QVariant::fromValue(
        Image(hasSize || bitmaps.isEmpty() ? size : bitmaps.first().size(), bitmaps));
}

QVariant decodeCollection(const QString& name, KeyedUnarchiver& coder) {
    // The class name alone decides the result. A mutable array or dictionary keeps its wrapper
    // only if the coder asks for that; otherwise both forms come back as plain Qt containers.
    const bool mutableClass = name.startsWith(QLatin1String("NSMutable"));
    // Sets have no type of their own here and come back as lists, the mutable ones too. Writing
    // such a value again therefore produces an array.
    if (name.endsWith(QLatin1String("Array")) || name.endsWith(QLatin1String("Set"))) {
        const QVariantList items = coder.decodeArrayOfObjects(kObjects);
        if (coder.hasFailed())
            return {};
        if (mutableClass && name.endsWith(QLatin1String("Array")) && coder.preservesMutability())
            return QVariant::fromValue(MutableArray{items});
        return QVariant(items);
    }
    const QVariantList keys = coder.decodeArrayOfObjects(kKeys);
    const QVariantList values = coder.decodeArrayOfObjects(kObjects);
    if (coder.hasFailed())
        return {};
    // Keys and objects are parallel arrays matched by position, so unequal lengths leave no way to
    // pair them, and the loop below would index past the shorter one.
    if (keys.size() != values.size()) {
        coder.fail(U::CountMismatch, QStringLiteral("A dictionary has %1 keys and %2 objects")
                                         .arg(keys.size())
                                         .arg(values.size()));
        return {};
    }
    QVariantMap map;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // QVariantMap can only be keyed by strings. Other keys are refused instead of converted,
        // as the number 1 and the string "1" would otherwise become the same key.
        if (keys.at(i).metaType().id() != QMetaType::QString) {
            coder.fail(U::WrongKind, QStringLiteral("A dictionary has a key that is not a string"));
            return {};
        }
        // A repeated key replaces the earlier value, so the last one wins. The map sorts by key,
        // and the order in the archive is lost.
        map.insert(keys.at(i).toString(), values.at(i));
    }
    if (mutableClass && coder.preservesMutability())
        return QVariant::fromValue(MutableDictionary{map});
    return QVariant(map);
}

void encodeCollection(const QVariantList& items, KeyedArchiver& coder) {
    coder.encodeArrayOfObjects(items, kObjects);
}

// Splits the map into two arrays in one pass, so that item i of one belongs to item i of the
// other: {a: 1, b: 2} gives keys [a, b] and objects [1, 2].
void encodeDictionary(const QVariantMap& map, KeyedArchiver& coder) {
    QVariantList keys, values;
    keys.reserve(map.size());
    values.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        keys.append(it.key());
        values.append(it.value());
    }
    coder.encodeArrayOfObjects(keys, kKeys);
    coder.encodeArrayOfObjects(values, kObjects);
}

// NSValue kinds as "NS.special" numbers them.
enum ValueKind { PointValue = 1, SizeValue = 2, RectValue = 3 };

} // namespace

// Gives the class chain to archive a value under. Each type named here needs its branch in
// encode() and its name in classNames() and decode(); a type added in one place only would be
// written without fields or could not be read back.
QStringList classChainFor(const QVariant& v) {
    switch (v.metaType().id()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return kArray;
    case QMetaType::QVariantMap:
        return kDictionary;
    case QMetaType::QDateTime:
        return kDate;
    case QMetaType::QUuid:
        return kUuid;
    case QMetaType::QPointF:
    case QMetaType::QSizeF:
    case QMetaType::QRectF:
        return kValue;
    default:
        break;
    }
    // These types get their numbers at run time, so they cannot be case labels and are compared
    // one by one.
    if (holds<MutableArray>(v))
        return kMutableArray;
    if (holds<MutableDictionary>(v))
        return kMutableDictionary;
    if (holds<NullValue>(v))
        return kNull;
    if (holds<Color>(v))
        return kColor;
    if (holds<Shadow>(v))
        return kShadow;
    if (holds<FontDescriptor>(v))
        return kFont;
    if (holds<ParagraphStyle>(v))
        return kParagraphStyle;
    if (holds<AttributedString>(v))
        return kAttributedString;
    if (holds<BezierPath>(v))
        return kBezierPath;
    if (holds<Bitmap>(v))
        return kBitmap;
    if (holds<Image>(v))
        return kImage;
    if (holds<ArchivedColorSpace>(v))
        return kColorSpace;
    // An empty chain means that no class here stands for the value. Plain strings and byte arrays
    // end up here too, although decode() can read their class forms.
    return {};
}

// Writes the fields of a value into the object the coder has open; the class itself is not written
// here. The branches follow classChainFor(), and a type without a branch writes nothing.
void encode(const QVariant& v, KeyedArchiver& coder) {
    switch (v.metaType().id()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return encodeCollection(v.toList(), coder);
    case QMetaType::QVariantMap:
        return encodeDictionary(v.toMap(), coder);
    case QMetaType::QDateTime:
        // Whole milliseconds turned into seconds: half past midnight on the reference day is
        // 1800.0. Finer fractions do not exist in a QDateTime, and dates before the reference come
        // out negative.
        coder.encodeDouble(static_cast<double>(referenceDate().msecsTo(v.toDateTime())) / 1000.0,
                           QStringLiteral("NS.time"));
        return;
    case QMetaType::QUuid:
        coder.encodeData(v.toUuid().toRfc4122(), QStringLiteral("NS.uuidbytes"));
        return;
    // The number under NS.special has to match the key that follows, since decode() uses it to
    // choose which key to read.
    case QMetaType::QPointF:
        coder.encodeInt(PointValue, QStringLiteral("NS.special"));
        coder.encodePoint(v.toPointF(), QStringLiteral("NS.pointval"));
        return;
    case QMetaType::QSizeF:
        coder.encodeInt(SizeValue, QStringLiteral("NS.special"));
        coder.encodeSize(v.toSizeF(), QStringLiteral("NS.sizeval"));
        return;
    case QMetaType::QRectF:
        coder.encodeInt(RectValue, QStringLiteral("NS.special"));
        coder.encodeRect(v.toRectF(), QStringLiteral("NS.rectval"));
        return;
    default:
        break;
    }
    if (holds<MutableArray>(v))
        return encodeCollection(v.value<MutableArray>().items, coder);
    if (holds<MutableDictionary>(v))
        return encodeDictionary(v.value<MutableDictionary>().items, coder);
    // The class alone carries the meaning, so there is nothing to store.
    if (holds<NullValue>(v))
        return;
    if (holds<Color>(v))
        return encodeColor(v.value<Color>(), coder);
    if (holds<Shadow>(v)) {
        const Shadow s = v.value<Shadow>();
        coder.encodeDouble(s.offset().x(), QStringLiteral("NSShadowHoriz"));
        coder.encodeDouble(s.offset().y(), QStringLiteral("NSShadowVert"));
        coder.encodeDouble(s.blurRadius(), QStringLiteral("NSShadowBlurRadius"));
        // A shadow without a colour leaves the key out, and decode() then leaves the shadow's
        // colour as its constructor set it.
        if (s.color())
            coder.encodeObject(QVariant::fromValue(*s.color()), QStringLiteral("NSShadowColor"));
        return;
    }
    if (holds<FontDescriptor>(v)) {
        const FontDescriptor f = v.value<FontDescriptor>();
        coder.encodeString(f.name(), QStringLiteral("NSName"));
        coder.encodeDouble(f.pointSize(), QStringLiteral("NSSize"));
        return;
    }
    if (holds<ParagraphStyle>(v)) {
        // All fields are written, default values included, so a style reads back the same even if
        // the defaults change later.
        const ParagraphStyle p = v.value<ParagraphStyle>();
        coder.encodeInt(p.alignment, QStringLiteral("NSAlignment"));
        coder.encodeInt(p.lineBreakMode, QStringLiteral("NSLineBreakMode"));
        coder.encodeDouble(p.lineSpacing, QStringLiteral("NSLineSpacing"));
        coder.encodeDouble(p.paragraphSpacing, QStringLiteral("NSParagraphSpacing"));
        coder.encodeDouble(p.paragraphSpacingBefore, QStringLiteral("NSParagraphSpacingBefore"));
        coder.encodeDouble(p.firstLineHeadIndent, QStringLiteral("NSFirstLineHeadIndent"));
        coder.encodeDouble(p.headIndent, QStringLiteral("NSHeadIndent"));
        coder.encodeDouble(p.tailIndent, QStringLiteral("NSTailIndent"));
        coder.encodeDouble(p.minimumLineHeight, QStringLiteral("NSMinLineHeight"));
        coder.encodeDouble(p.maximumLineHeight, QStringLiteral("NSMaxLineHeight"));
        coder.encodeDouble(p.lineHeightMultiple, QStringLiteral("NSLineHeightMultiple"));
        return;
    }
    if (holds<AttributedString>(v))
        return encodeAttributedString(v.value<AttributedString>(), coder);
    if (holds<BezierPath>(v))
        return encodeBezierPath(v.value<BezierPath>(), coder);
    if (holds<Bitmap>(v))
        return encodeBitmap(v.value<Bitmap>(), coder);
    if (holds<Image>(v))
        return encodeImage(v.value<Image>(), coder);
    if (holds<ArchivedColorSpace>(v)) {
        const ArchivedColorSpace space = v.value<ArchivedColorSpace>();
        // The fields are independent: a space may have a number, a profile, both or neither.
        if (space.id)
            coder.encodeInt(space.id, QStringLiteral("NSID"));
        if (!space.icc.isEmpty())
            coder.encodeData(space.icc, QStringLiteral("NSICC"));
    }
}

// Collects each class that decode() understands: the read-only names and the first name of each
// chain. Ancestors such as NSObject stay out, because they cannot be rebuilt as values.
QSet<QString> classNames() {
    QSet<QString> names = kReadOnly;
    for (const QStringList* chain :
         {&kArray, &kMutableArray, &kDictionary, &kMutableDictionary, &kDate, &kNull, &kUuid,
          &kValue, &kColor, &kShadow, &kFont, &kParagraphStyle, &kAttributedString, &kBezierPath,
          &kBitmap, &kImage, &kColorSpace})
        names.insert(chain->first());
    return names;
}

bool isValueClass(const QString& className) {
    // Built once on the first call, since this question may come up for each object of an archive.
    static const QSet<QString> names = classNames();
    return names.contains(className);
}

// Rebuilds one value from the object the coder has open, going by its class name. Each branch
// reads the keys encode() writes for that class and returns an invalid QVariant once the coder has
// failed.
QVariant decode(const QString& name, KeyedUnarchiver& coder) {
    // Matching by ending covers the plain and mutable classes at once. Any new class whose name
    // ends in one of these words would be taken for a collection unless it is handled before this
    // test.
    if (name.endsWith(QLatin1String("Array")) || name.endsWith(QLatin1String("Dictionary")) ||
        name.endsWith(QLatin1String("Set")))
        return decodeCollection(name, coder);
    if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString")) {
        const QString s = coder.decodeString(QStringLiteral("NS.string"));
        return coder.hasFailed() ? QVariant() : QVariant(s);
    }
    if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData")) {
        const QByteArray b = coder.decodeData(QStringLiteral("NS.data"));
        return coder.hasFailed() ? QVariant() : QVariant(b);
    }
    if (name == QLatin1String("NSDate")) {
        // NaN and infinity must be ruled out before llround(), whose result is unspecified for
        // them. Within the limit the milliseconds reach at most 1e14, which a qint64 holds easily.
        const double seconds = coder.decodeDouble(QStringLiteral("NS.time"));
        // About ±3000 years: beyond that QDateTime arithmetic stops being exact.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e11) {
            coder.fail(U::WrongKind, QStringLiteral("A date is out of range"));
            return {};
        }
        // Rounding instead of truncating restores the millisecond that was written: a stored 0.29
        // may become 289.99999999999997 when multiplied, and would be cut to 289.
        return coder.hasFailed() ? QVariant()
                                 : QVariant(referenceDate().addMSecs(
                                       static_cast<qint64>(std::llround(seconds * 1000.0))));
    }
    if (name == QLatin1String("NSNull"))
        return QVariant::fromValue(NullValue{});
    if (name == QLatin1String("NSUUID")) {
        const QByteArray bytes = coder.decodeData(QStringLiteral("NS.uuidbytes"));
        if (coder.hasFailed())
            return {};
        // QUuid answers a wrong length with a null UUID, which would look like a real value, so
        // the length is checked first.
        if (bytes.size() != 16) {
            coder.fail(U::WrongKind, QStringLiteral("A UUID does not have 16 bytes"));
            return {};
        }
        return QVariant(QUuid::fromRfc4122(bytes));
    }
    if (name == QLatin1String("NSValue")) {
        // The kind decides which of the three keys is read; the others are ignored even if
        // present.
        const int kind = coder.decodeInt(QStringLiteral("NS.special"));
        QVariant result;
        if (kind == PointValue)
            result = coder.decodePoint(QStringLiteral("NS.pointval"));
        else if (kind == SizeValue)
            result = coder.decodeSize(QStringLiteral("NS.sizeval"));
        else if (kind == RectValue)
            result = coder.decodeRect(QStringLiteral("NS.rectval"));
        else if (!coder.hasFailed())
            coder.fail(U::WrongKind,
                       QStringLiteral("A value of kind %1 is not supported").arg(kind));
        return coder.hasFailed() ? QVariant() : result;
    }
    if (name == QLatin1String("NSColor"))
        return decodeColor(coder);
    if (name == QLatin1String("NSShadow")) {
        // Values are looked up by key, so it does not matter in which order the compiler evaluates
        // these arguments.
        Shadow s(QPointF(coder.decodeDouble(QStringLiteral("NSShadowHoriz")),
                         coder.decodeDouble(QStringLiteral("NSShadowVert"))),
                 coder.decodeDouble(QStringLiteral("NSShadowBlurRadius")));
        const QVariant color = coder.decodeObject(QStringLiteral("NSShadowColor"));
        // Only a colour of the wrong type is an error. A missing one is accepted, and an earlier
        // failure is not replaced.
        if (color.isValid() && !holds<Color>(color) && !coder.hasFailed())
            coder.fail(U::WrongKind, QStringLiteral("A shadow's colour is not a colour"));
        if (coder.hasFailed())
            return {};
        if (color.isValid())
            s.setColor(color.value<Color>());
        return QVariant::fromValue(s);
    }
    if (name == QLatin1String("NSFont")) {
        FontDescriptor f(coder.decodeString(QStringLiteral("NSName")),
                         coder.decodeDouble(QStringLiteral("NSSize")));
        return coder.hasFailed() ? QVariant() : QVariant::fromValue(f);
    }
    if (name == QLatin1String("NSParagraphStyle") ||
        name == QLatin1String("NSMutableParagraphStyle")) {
        ParagraphStyle p;
        // Overwrites a field only when its key is present, so that a style archived with few keys
        // keeps the defaults of ParagraphStyle for the rest.
        auto number = [&](const char* key, double& field) {
            const QString k = QString::fromLatin1(key);
            if (coder.containsValueForKey(k))
                field = coder.decodeDouble(k);
        };
        if (coder.containsValueForKey(QStringLiteral("NSAlignment")))
            p.alignment = coder.decodeInt(QStringLiteral("NSAlignment"));
        if (coder.containsValueForKey(QStringLiteral("NSLineBreakMode")))
            p.lineBreakMode = coder.decodeInt(QStringLiteral("NSLineBreakMode"));
        number("NSLineSpacing", p.lineSpacing);
        number("NSParagraphSpacing", p.paragraphSpacing);
        number("NSParagraphSpacingBefore", p.paragraphSpacingBefore);
        number("NSFirstLineHeadIndent", p.firstLineHeadIndent);
        number("NSHeadIndent", p.headIndent);
        number("NSTailIndent", p.tailIndent);
        number("NSMinLineHeight", p.minimumLineHeight);
        number("NSMaxLineHeight", p.maximumLineHeight);
        number("NSLineHeightMultiple", p.lineHeightMultiple);
        return coder.hasFailed() ? QVariant() : QVariant::fromValue(p);
    }
    if (name == QLatin1String("NSAttributedString") ||
        name == QLatin1String("NSMutableAttributedString"))
        return decodeAttributedString(coder);
    if (name == QLatin1String("NSBezierPath"))
        return decodeBezierPath(coder);
    if (name == QLatin1String("NSBitmapImageRep"))
        return decodeBitmap(coder);
    if (name == QLatin1String("NSImage"))
        return decodeImage(coder);
    if (name == QLatin1String("NSColorSpace")) {
        ArchivedColorSpace space;
        // This value serves decodeColor(), which meets it as the nested NSCustomColorSpace object.
        space.id = coder.decodeInt64(QStringLiteral("NSID"));
        space.icc = coder.decodeData(QStringLiteral("NSICC"));
        return coder.hasFailed() ? QVariant() : QVariant::fromValue(space);
    }
    // An unknown name gives an invalid QVariant without marking the coder as failed;
    // isValueClass() is the way to find out beforehand whether a name is known.
    return {};
}

} // namespace Platform::ValueCoders
