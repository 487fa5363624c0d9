/*
 * Sends object graphs through KeyedArchiver and KeyedUnarchiver and checks what comes back:
 * values, object identity, ownership, refusals and the bytes themselves. Archives come either from
 * the archiver or from handArchive, whose list positions are the numbers that uid() refers to, so
 * tables no archiver here would write can be read too. The tests share the process-wide class
 * registry, so a test that writes or reads a Node must first register it through nodeOptions or
 * graphOfEveryKind. What a read accepts is set per call by the options. The last test pins the
 * written bytes to digests stored beside the tests, which makes its sample values part of the
 * expected result.
 */
#include "ArchiveTestSupport.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Archive/NullValue.h"
#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/FontDescriptor.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/Shadow.h"
#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

using namespace Platform;
using ArchiveTest::classDict;
using ArchiveTest::handArchive;
using ArchiveTest::uid;

namespace {

// A model object with one key of every kind, children and a weak back reference.
class Node : public Object {
public:
    // The string must equal the name given in registerNode, since the archive's class entry and
    // the allowed set are both checked against "TestNode".
    QString className() const override { return QStringLiteral("TestNode"); }

    QString name;
    bool flag = false;
    qint64 count = 0;
    float ratio = 0;
    double weight = 0;
    QByteArray blob;
    QPointF origin;
    // Owns its members: objects are wrapped with toVariant, and plain strings or null variants may
    // stand beside them.
    QVariantList children;
    // Weak because children own downwards. A strong pointer from a child to the root would close a
    // ring of owners, and the graph would never be freed.
    std::weak_ptr<Node> parent;
    // Set by decode alone. The encoder writes no "optional" key, so this stays false after a round
    // trip and turns true just for a hand-made entry that holds the key.
    bool hadOptional = false;
};

// Registers Node under two names and maps a third onto the second. Its two callers each guard it
// with their own static, so it can run twice in one process; keep it repeatable, with the same
// contents each time.
void registerNode() {
    ArchiveClass nodeClass;
    nodeClass.name = QStringLiteral("TestNode");
    // The class itself comes first, then its ancestors. This list is written as "$classes", and
    // two tests compare it item by item, order included.
    nodeClass.classes = {QStringLiteral("TestNode"), QStringLiteral("TestBase"),
                         QStringLiteral("NSObject")};
    // Making the object and filling it are separate steps, so an object exists before its keys are
    // read. That is what a child's "parent" key can point to while the root is still being
    // decoded.
    nodeClass.make = [] { return std::make_shared<Node>(); };
    // The cast is unchecked. It holds because both classes registered with this function, Node and
    // the Line derived from it, are Nodes.
    nodeClass.encode = [](const Object& object, KeyedArchiver& coder) {
        const auto& node = static_cast<const Node&>(object);
        coder.encodeString(node.name, QStringLiteral("name"));
        coder.encodeBool(node.flag, QStringLiteral("flag"));
        coder.encodeInt(node.count, QStringLiteral("count"));
        coder.encodeFloat(node.ratio, QStringLiteral("ratio"));
        coder.encodeDouble(node.weight, QStringLiteral("weight"));
        coder.encodeData(node.blob, QStringLiteral("blob"));
        coder.encodePoint(node.origin, QStringLiteral("origin"));
        coder.encodeObject(node.children, QStringLiteral("children"));
        // An unset or expired parent leaves the key out altogether. The decoder then gets a null
        // pointer for "parent" and the weak reference stays empty, as for the root of each graph
        // here.
        if (auto parent = node.parent.lock())
            coder.encodeObject(toVariant(parent), QStringLiteral("parent"));
    };
    // Keys may be missing without failing the read: the legacy test's entry has just "name" and
    // "optional", and the other fields must come back without an error.
    nodeClass.decode = [](Object& object, KeyedUnarchiver& coder) {
        auto& node = static_cast<Node&>(object);
        node.name = coder.decodeString(QStringLiteral("name"));
        node.flag = coder.decodeBool(QStringLiteral("flag"));
        node.count = coder.decodeInt64(QStringLiteral("count"));
        node.ratio = coder.decodeFloat(QStringLiteral("ratio"));
        node.weight = coder.decodeDouble(QStringLiteral("weight"));
        node.blob = coder.decodeData(QStringLiteral("blob"));
        node.origin = coder.decodePoint(QStringLiteral("origin"));
        node.children = coder.decodeObject(QStringLiteral("children")).toList();
        // The decoded pointer is dropped at the end of this statement, so the parent lives on just
        // because something else owns it, here the root held by the caller.
        node.parent = coder.decodeObjectAs<Node>(QStringLiteral("parent"));
        node.hadOptional = coder.containsValueForKey(QStringLiteral("optional"));
        // Errors are gathered by the coder across the reads above and asked for once, so no single
        // read needs its own check.
        return !coder.hasFailed();
    };
    ArchiveClassRegistry::registerClass(nodeClass);

    // The legacy name of a class that the reader now knows under another.
    ArchiveClass line = nodeClass;
    // The copy keeps the encode and decode functions of TestNode. The name, the ancestor list and
    // the factory are replaced, so that nothing of TestNode's identity carries over.
    line.name = QStringLiteral("LineGraphic");
    line.classes = {};
    line.make = [] {
        // Deriving from Node keeps the casts in the shared encode and decode functions valid and
        // lets a caller ask for the result as a Node.
        struct Line : Node {
            QString className() const override { return QStringLiteral("LineGraphic"); }
        };
        return std::make_shared<Line>();
    };
    ArchiveClassRegistry::registerClass(line);
    // An archive that says "ArrowGraphic" is read as "LineGraphic". nodeOptions adds just the
    // second name to the allowed set, so the mapping has to be applied for such a read to pass.
    ArchiveClassRegistry::setClassNameMapping(QStringLiteral("ArrowGraphic"),
                                              QStringLiteral("LineGraphic"));
}

// Returns a fresh copy, so a test can remove classes or switch flags without touching other tests.
// The registration it triggers, by contrast, lasts for the whole process.
KeyedUnarchiver::Options nodeOptions() {
    // registerNode returns nothing, so the comma expression supplies the value for the static,
    // whose initialiser runs once however often this is called.
    static const bool registered = (registerNode(), true);
    (void)registered;
    auto options = ArchiveTest::valueOptions();
    options.allowedClasses.insert(QStringLiteral("TestNode"));
    options.allowedClasses.insert(QStringLiteral("LineGraphic"));
    return options;
}

std::shared_ptr<Node> node(const QString& name) {
    auto n = std::make_shared<Node>();
    n->name = name;
    return n;
}

} // namespace

TEST(KeyedArchive, GraphWithSharedReferencesAndABackReferenceRoundTrips) {
    const auto options = nodeOptions();
    // The graph: root holds left and right, left holds shared once, right holds it twice, and
    // shared points back to root. Four objects are thus reached by six references besides the top
    // one.
    auto root = node(QStringLiteral("root"));
    auto shared = node(QStringLiteral("shared"));
    auto left = node(QStringLiteral("left"));
    auto right = node(QStringLiteral("right"));
    root->flag = true;
    root->count = -7;
    root->ratio = 0.1f;
    // One third has no exact binary form, so the plain equality below would fail if the value
    // passed through a float or a shortened decimal text on its way.
    root->weight = 1.0 / 3.0;
    // The explicit length matters: the first byte is zero, and without the 2 the array would end
    // there and be empty.
    root->blob = QByteArray("\x00\xff", 2);
    root->origin = QPointF(12, 40.5);
    left->children = {toVariant(shared)};
    right->children = {toVariant(shared), toVariant(shared)};
    root->children = {toVariant(left), toVariant(right)};
    shared->parent = root; // refers back to the root while the root is still being read

    Error error;
    const QByteArray data = KeyedArchiver::archivedData(toVariant(root), &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    const auto back = KeyedUnarchiver::unarchivedObjectAs<Node>(data, options, &error);
    ASSERT_TRUE(back) << error.description().toStdString();

    EXPECT_EQ(back->name, "root");
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->count, -7);
    EXPECT_EQ(back->ratio, 0.1f);
    EXPECT_EQ(back->weight, 1.0 / 3.0);
    EXPECT_EQ(back->blob, QByteArray("\x00\xff", 2));
    EXPECT_EQ(back->origin, QPointF(12, 40.5));
    EXPECT_FALSE(back->hadOptional);
    ASSERT_EQ(back->children.size(), 2);
    const auto backLeft = objectFromVariantAs<Node>(back->children.at(0));
    const auto backRight = objectFromVariantAs<Node>(back->children.at(1));
    ASSERT_TRUE(backLeft && backRight);
    ASSERT_EQ(backRight->children.size(), 2);
    const auto backShared = objectFromVariantAs<Node>(backLeft->children.at(0));
    ASSERT_TRUE(backShared);
    EXPECT_EQ(backShared->name, "shared");
    // This compares pointers, not contents. Three equal copies of "shared" would have the right
    // names and still fail here.
    EXPECT_EQ(objectFromVariant(backRight->children.at(0)), backShared) << "one object, not copies";
    EXPECT_EQ(objectFromVariant(backRight->children.at(1)), backShared);
    EXPECT_EQ(backShared->parent.lock(), back);

    // Written once each: four nodes, one class dictionary for them.
    const QVariantList objects = PropertyList::parse(data)->toMap().value("$objects").toList();
    int nodes = 0, nodeClasses = 0;
    // Entries that are not dictionaries, such as "$null" and plain strings, convert to an empty
    // map and count as neither kind.
    for (const QVariant& o : objects) {
        const QVariantMap m = o.toMap();
        if (m.value("$classname") == "TestNode") {
            ++nodeClasses;
            EXPECT_EQ(m.value("$classes").toStringList(),
                      (QStringList{"TestNode", "TestBase", "NSObject"}));
        }
        // A "name" key marks a node's entry; class entries use "$classname" instead. Shared is
        // referred to three times but must add one to the count, which gives root, left, right and
        // shared.
        if (m.contains("name"))
            ++nodes;
    }
    EXPECT_EQ(nodes, 4);
    EXPECT_EQ(nodeClasses, 1);
}

TEST(KeyedArchive, TopLevelHasThePublishedShape) {
    const QByteArray data = KeyedArchiver::archivedData(QStringLiteral("hello"));
    ASSERT_TRUE(data.startsWith("bplist00"));
    const QVariantMap archive = PropertyList::parse(data)->toMap();
    EXPECT_EQ(archive.value("$archiver"), "NSKeyedArchiver");
    EXPECT_EQ(archive.value("$version").toLongLong(), 100000);
    // Entry 0 of the table is the "$null" string, so the first real object, here the string
    // itself, gets number 1.
    EXPECT_EQ(archive.value("$top").toMap().value("root").value<PropertyListUid>().value, 1u);
    EXPECT_EQ(archive.value("$objects").toList(), (QVariantList{"$null", "hello"}));
    // Together with the four lookups above, this shows that the top level has no further keys.
    EXPECT_EQ(archive.size(), 4);
}

TEST(KeyedArchive, LegacyClassNamesAreReadAsTheirSuccessors) {
    const auto options = nodeOptions();
    // Entry 1 is the object, entry 2 its class and entry 3 the text "arrow". The table is built by
    // hand because the encoder writes neither the old class name nor an "optional" key.
    const QByteArray data = handArchive(
        {"$null", QVariantMap{{"$class", uid(2)}, {"name", uid(3)}, {"optional", true}},
         classDict("ArrowGraphic", {"ArrowGraphic", "ShapeGraphic", "NSObject"}), "arrow"});
    Error error;
    const auto line = KeyedUnarchiver::unarchivedObjectAs<Node>(data, options, &error);
    ASSERT_TRUE(line) << error.description().toStdString();
    EXPECT_EQ(line->className(), "LineGraphic");
    EXPECT_EQ(line->name, "arrow");
    EXPECT_TRUE(line->hadOptional);
}

TEST(KeyedArchive, ClassesOutsideTheAllowedSetFailOrBecomePlaceholders) {
    auto options = nodeOptions();
    // TestNode stays registered and is merely no longer allowed, while QuorbitMystery is not
    // registered at all. The two cases must give different error codes, ClassNotAllowed and
    // UnknownClass.
    options.allowedClasses.remove(QStringLiteral("TestNode"));
    // Writing takes no options, so the allowed set has no say in it. The list around the node
    // gives both archives the same shape, an array with the doubtful object first, and one loop
    // can check them.
    const QByteArray refused =
        KeyedArchiver::archivedData(QVariantList{toVariant(node(QStringLiteral("n")))});
    const QByteArray unknown =
        handArchive({"$null", QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{uid(3)}}},
                     classDict("NSArray"), QVariantMap{{"$class", uid(4)}, {"secret", 1}},
                     classDict("QuorbitMystery")});

    Error error;
    EXPECT_FALSE(ArchiveTest::decode(refused, options, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::ClassNotAllowed);
    EXPECT_TRUE(error.message.contains("TestNode")) << error.message.toStdString();
    EXPECT_FALSE(ArchiveTest::decode(unknown, options, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::UnknownClass);
    EXPECT_TRUE(error.message.contains("QuorbitMystery")) << error.message.toStdString();

    // Both refusals now turn into a placeholder. Keeping the contents is not asked for, so the
    // placeholder knows its class name but cannot be written, and the write error has to name that
    // class.
    options.placeholdersForUnknownClasses = true;
    for (const QByteArray& data : {refused, unknown}) {
        const auto value = ArchiveTest::decode(data, options, &error);
        ASSERT_TRUE(value);
        const auto placeholder = objectFromVariantAs<ArchivePlaceholder>(value->toList().value(0));
        ASSERT_TRUE(placeholder);
        EXPECT_TRUE(placeholder->archivedClassName() == "TestNode" ||
                    placeholder->archivedClassName() == "QuorbitMystery");
        // Never written back with its contents lost.
        EXPECT_TRUE(KeyedArchiver::archivedData(*value, &error).isEmpty());
        EXPECT_TRUE(error.message.contains(placeholder->archivedClassName()));
    }
}

// Asked to, a read refuses a class outside the allowed set wherever the table names it, also
// where nothing refers to it; placeholders still stand for allowed classes it cannot read.
TEST(KeyedArchive, AClassOutsideTheAllowedSetAnywhereInTheTableCanRefuseTheRead) {
    auto options = nodeOptions();
    options.placeholdersForUnknownClasses = true;
    // Allowed but never registered: the reader has no way to build the object, so a placeholder
    // has to stand for it even when the whole table is checked.
    options.allowedClasses.insert(QStringLiteral("QuorbitMystery"));
    const QVariantList objects{
        "$null", QVariantMap{{"$class", uid(2)}, {"NS.objects", QVariantList{uid(3)}}},
        classDict("NSArray"), QVariantMap{{"$class", uid(4)}, {"secret", 1}},
        classDict("QuorbitMystery")};
    QVariantMap badName = classDict("NSTask");
    // insert replaces the value under an existing key, so the class entry keeps its shape but
    // carries a number where a string belongs.
    badName.insert(QStringLiteral("$classname"), 7);
    const struct {
        const char* name;
        QVariantList extra;
        bool wholeTable;
        // Empty means that the read must succeed and yield the placeholder; otherwise it holds the
        // expected error code.
        std::optional<KeyedUnarchiver::ErrorCode> refusal;
    } cases[] = {
        {"allowed classes only", {}, true, std::nullopt},
        {"a stray class, objects read checked", {classDict("NSTask")}, false, std::nullopt},
        {"a stray class, whole table checked",
         {classDict("NSTask")},
         true,
         KeyedUnarchiver::ClassNotAllowed},
        {"a class name that is no string", {badName}, true, KeyedUnarchiver::WrongKind},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto asked = options;
        asked.refusesClassesOutsideAllowed = c.wholeTable;
        Error error;
        // The extra entry goes to the end, as number 5, so the references among entries 1 to 4
        // keep their meaning and nothing points to the new one.
        const auto value = ArchiveTest::decode(handArchive(objects + c.extra), asked, &error);
        if (c.refusal) {
            EXPECT_FALSE(value);
            EXPECT_EQ(error.code, *c.refusal);
            if (*c.refusal == KeyedUnarchiver::ClassNotAllowed) {
                EXPECT_TRUE(error.message.contains("NSTask")) << error.message.toStdString();
            }
            continue;
        }
        ASSERT_TRUE(value) << error.description().toStdString();
        const auto placeholder = objectFromVariantAs<ArchivePlaceholder>(value->toList().value(0));
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->archivedClassName(), "QuorbitMystery");
    }
}

// A project that holds objects this build cannot read must still save: placeholders that
// kept their entry write every key back, graphs and back references included, and a class
// reader allowed later reads exactly what was first written.
TEST(KeyedArchive, PlaceholdersThatKeptTheirEntryAreWrittenBackUnchanged) {
    auto options = nodeOptions();
    auto root = node(QStringLiteral("root"));
    auto shared = node(QStringLiteral("shared"));
    root->flag = true;
    root->count = -7;
    root->ratio = 0.25f;
    root->weight = 1.0 / 3.0;
    root->blob = QByteArray("\x00\xff", 2);
    root->origin = QPointF(12, 40.5);
    root->children = {toVariant(shared), toVariant(shared), QStringLiteral("text")};
    shared->parent = root;
    const QByteArray original = KeyedArchiver::archivedData(toVariant(root));
    ASSERT_FALSE(original.isEmpty());

    // Two readers take part from here on: this one stands for a build that cannot read TestNode,
    // while options still can.
    auto refusing = options;
    refusing.allowedClasses.remove(QStringLiteral("TestNode"));
    refusing.placeholdersForUnknownClasses = true;
    refusing.keepsPlaceholderContents = true;
    Error error;
    const auto kept = ArchiveTest::decode(original, refusing, &error);
    ASSERT_TRUE(kept) << error.description().toStdString();
    const auto placeholder = objectFromVariantAs<ArchivePlaceholder>(*kept);
    // contents() is null for a placeholder whose entry was not kept, so it is checked before it is
    // used.
    ASSERT_TRUE(placeholder && placeholder->contents());
    EXPECT_EQ(placeholder->contents()->classes, QStringList({"TestNode", "TestBase", "NSObject"}));
    // The result is not compared with the original bytes, just with what a reader gets from it.
    // From this first rewriting on, the bytes themselves have to stay the same.
    const QByteArray rewritten = KeyedArchiver::archivedData(*kept, &error);
    ASSERT_FALSE(rewritten.isEmpty()) << error.description().toStdString();

    const auto back = KeyedUnarchiver::unarchivedObjectAs<Node>(rewritten, options, &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    EXPECT_EQ(back->name, "root");
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->count, -7);
    EXPECT_EQ(back->ratio, 0.25f);
    EXPECT_EQ(back->weight, 1.0 / 3.0);
    EXPECT_EQ(back->blob, QByteArray("\x00\xff", 2));
    EXPECT_EQ(back->origin, QPointF(12, 40.5));
    ASSERT_EQ(back->children.size(), 3);
    const auto child = objectFromVariantAs<Node>(back->children.at(0));
    ASSERT_TRUE(child);
    EXPECT_EQ(child, objectFromVariantAs<Node>(back->children.at(1))); // still one object
    EXPECT_EQ(child->parent.lock(), back);                             // and its back reference
    EXPECT_EQ(back->children.at(2).toString(), "text");
    // Reading and writing again changes nothing more; the back reference is weak, so the
    // placeholders go when the last holder lets them go.
    std::weak_ptr<Object> watched;
    {
        // The inner scope ends the last strong reference before the expiry check. The earlier
        // placeholders come from a separate read, so they do not keep these alive.
        const auto again = ArchiveTest::decode(rewritten, refusing, &error);
        ASSERT_TRUE(again);
        EXPECT_EQ(KeyedArchiver::archivedData(*again), rewritten);
        watched = objectFromVariant(*again);
    }
    EXPECT_TRUE(watched.expired());

    // An unknown class whose entry holds references in a form no archiver writes (inside an
    // inline dictionary) is not kept whole, so it still refuses to be written.
    const QByteArray odd = handArchive(
        {"$null", QVariantMap{{"$class", uid(2)}, {"inner", QVariantMap{{"x", uid(3)}}}},
         classDict("QuorbitMystery"), "value"});
    // Reading still succeeds, since a placeholder can stand for the object; what is missing is
    // contents(), and with it the ability to write.
    const auto partial = ArchiveTest::decode(odd, refusing, &error);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(objectFromVariantAs<ArchivePlaceholder>(*partial)->contents());
    EXPECT_TRUE(KeyedArchiver::archivedData(*partial, &error).isEmpty());
    // Members of a kept entry meet the same checks as everything else.
    const QByteArray dangling = handArchive(
        {"$null", QVariantMap{{"$class", uid(2)}, {"next", uid(9)}}, classDict("QuorbitMystery")});
    // The table has entries 0 to 2, so reference 9 lies past its end. Being inside a kept entry
    // does not excuse it, although placeholders are switched on.
    EXPECT_FALSE(ArchiveTest::decode(dangling, refusing, &error));
    EXPECT_EQ(error.code, KeyedUnarchiver::BadReference);
}

// Two objects of unknown classes that hold each other through arrays of references, as
// collections keep their members: the placeholders must not keep each other alive, and
// must write the cycle back.
TEST(KeyedArchive, PlaceholdersInACycleThroughArraysAreFreedAndWrittenBack) {
    // Entry 1, the outer object, holds entry 3; entry 3, the inner one, holds entry 1 and itself.
    // The value options suffice for reading, as neither class is registered.
    const QByteArray cycle = handArchive(
        {"$null",
         QVariantMap{{"$class", uid(2)}, {"name", "outer"}, {"members", QVariantList{uid(3)}}},
         classDict("QuorbitOuter"),
         QVariantMap{{"$class", uid(4)}, {"members", QVariantList{uid(1), uid(3)}}},
         classDict("QuorbitInner")});
    KeyedUnarchiver::Options options = ArchiveTest::valueOptions();
    options.placeholdersForUnknownClasses = true;
    options.keepsPlaceholderContents = true;
    Error error;
    // Weak, and declared outside the scope, so they can tell after its end whether the pair was
    // freed without having kept it alive themselves.
    std::weak_ptr<Object> outerWatched, innerWatched;
    QByteArray rewritten;
    {
        const auto value = ArchiveTest::decode(cycle, options, &error);
        ASSERT_TRUE(value) << error.description().toStdString();
        const auto outer = objectFromVariantAs<ArchivePlaceholder>(*value);
        ASSERT_TRUE(outer && outer->contents());
        // Kept keys form a list of key and value records, not a map, so "members" has to be
        // searched for.
        const auto& members = outer->contents()->values;
        const auto it = std::find_if(members.cbegin(), members.cend(),
                                     [](const auto& v) { return v.key == "members"; });
        ASSERT_NE(it, members.cend());
        const auto inner = objectFromVariantAs<ArchivePlaceholder>(it->value.toList().value(0));
        ASSERT_TRUE(inner && inner->contents());
        outerWatched = outer;
        innerWatched = inner;
        // Written while value still owns the graph: the weak references that close the cycle can
        // be followed just as long as their targets live.
        rewritten = KeyedArchiver::archivedData(*value, &error);
        ASSERT_FALSE(rewritten.isEmpty()) << error.description().toStdString();
    }
    EXPECT_TRUE(outerWatched.expired());
    EXPECT_TRUE(innerWatched.expired());

    // The written archive holds the same graph: the inner object's first member is the outer
    // one again, its second itself.
    const auto back = ArchiveTest::decode(rewritten, options, &error);
    ASSERT_TRUE(back) << error.description().toStdString();
    const auto outer = objectFromVariantAs<ArchivePlaceholder>(*back);
    ASSERT_TRUE(outer && outer->contents());
    std::shared_ptr<ArchivePlaceholder> inner;
    for (const auto& v : outer->contents()->values)
        if (v.key == "members")
            inner = objectFromVariantAs<ArchivePlaceholder>(v.value.toList().value(0));
    ASSERT_TRUE(inner && inner->contents());
    EXPECT_EQ(inner->archivedClassName(), "QuorbitInner");
    for (const auto& v : inner->contents()->values) {
        if (v.key != "members")
            continue;
        // The outer object's member is the first way to the inner one and sits in value, where it
        // owns it. Both inner members lead back to objects already begun, so they are found in
        // weakMembers, in the order of the array.
        ASSERT_EQ(v.weakMembers.size(), 2);
        EXPECT_EQ(v.weakMembers[0].lock(), outer);
        // A strong reference here would make the object its own owner, and it would never be
        // freed.
        EXPECT_EQ(v.weakMembers[1].lock(), inner);
    }
    EXPECT_EQ(KeyedArchiver::archivedData(*back), rewritten);
}

TEST(KeyedArchive, UnregisteredObjectsAndForeignValuesAreNotWritten) {
    // Local to the test and never registered, so the archiver finds no way to encode it. The write
    // must give no bytes at all rather than an archive with a gap.
    class Stranger : public Object {
        QString className() const override { return QStringLiteral("Stranger"); }
    };
    Error error;
    EXPECT_TRUE(
        KeyedArchiver::archivedData(toVariant(std::make_shared<Stranger>()), &error).isEmpty());
    EXPECT_TRUE(error.message.contains("Stranger"));
    // QColor is Qt's type, not the Color class used for colours elsewhere in these tests. A value
    // of an unsupported type must be named in the error, not skipped.
    EXPECT_TRUE(KeyedArchiver::archivedData(QVariant(QColor(Qt::red)), &error).isEmpty());
    EXPECT_TRUE(error.message.contains("QColor"));
}

TEST(KeyedArchive, PythonsPlistlibReadsTheArchiveFieldByField) {
    // Called for its side effect: without the registration, the graphic below would be refused
    // like the unregistered class in the previous test when this test runs alone.
    const auto options = nodeOptions();
    (void)options;
    auto graphic = node(QStringLiteral("line"));
    graphic->count = 3;
    graphic->origin = QPointF(0.5, -2);
    MutableDictionary root;
    root.items.insert("version", 2.3);
    root.items.insert("size", QStringLiteral("{1440, 900}"));
    root.items.insert("shouldAutoZoomToFit", true);
    root.items.insert("graphics", QVariant::fromValue(MutableArray{{toVariant(graphic)}}));
    // The colour is archived on its own and stored as data, so this value is a complete archive
    // within the archive.
    root.items.insert("backgroundColor",
                      KeyedArchiver::archivedData(QVariant::fromValue(Color::rgb(1, 0.5, 0))));
    root.items.insert("backgroundShadow", QVariant::fromValue(Shadow(QPointF(3, -4), 5)));
    root.items.insert("imageRepData", QByteArray("\x89PNG", 4));

    TestSupport::TemporaryFolder folder;
    const QString file = folder.file("project.vistproj");
    Error error;
    const QByteArray data = KeyedArchiver::archivedData(QVariant::fromValue(root), &error);
    ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
    TestSupport::writeFile(file, data);

    QProcess python;
    python.start("python3", {QStringLiteral(VISTREL_ARCHIVE_TEST_DIR "/check_archive.py"), file});
    // Returns false after 30 seconds and also if python3 could not be started, so a machine
    // without it fails here instead of passing unnoticed.
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The exit code alone would accept a script that stops early without an error; the exact text
    // is asked for as well.
    EXPECT_EQ(python.readAllStandardOutput().trimmed(), "archive ok");
}

namespace {

// Writes its value through an object made only for the moment of its encoding.
class Wrapper : public Object {
public:
    QString className() const override { return QStringLiteral("TestWrapper"); }
    QString value;
    // Kept apart from value, which decode leaves alone, so a name found here must have come
    // through the archive.
    QString unwrapped;
};

} // namespace

TEST(KeyedArchive, ObjectsMadeWhileEncodingNeverStandForOneAnother) {
    auto options = nodeOptions();
    ArchiveClass wrapper;
    wrapper.name = QStringLiteral("TestWrapper");
    wrapper.make = [] { return std::make_shared<Wrapper>(); };
    wrapper.encode = [](const Object& object, KeyedArchiver& coder) {
        // This object dies when the function returns, and the next one may get the same address.
        // An archiver that knew objects by address without holding on to them would take the
        // second for the first and write "first" three times.
        auto inner = std::make_shared<Node>();
        inner->name = static_cast<const Wrapper&>(object).value;
        coder.encodeObject(toVariant(inner), QStringLiteral("inner"));
    };
    wrapper.decode = [](Object& object, KeyedUnarchiver& coder) {
        if (const auto inner = coder.decodeObjectAs<Node>(QStringLiteral("inner")))
            static_cast<Wrapper&>(object).unwrapped = inner->name;
        return !coder.hasFailed();
    };
    // Needed before the write as well as the read. Node, the type of the inner object, is already
    // registered by nodeOptions above.
    ArchiveClassRegistry::registerClass(wrapper);
    options.allowedClasses.insert(QStringLiteral("TestWrapper"));

    QVariantList wrappers;
    for (const char* value : {"first", "second", "third"}) {
        auto w = std::make_shared<Wrapper>();
        w->value = QString::fromLatin1(value);
        wrappers << toVariant(w);
    }
    const auto read =
        KeyedUnarchiver::unarchivedObject(KeyedArchiver::archivedData(wrappers), options);
    ASSERT_TRUE(read);
    QStringList values;
    for (const QVariant& v : read->toList())
        values << objectFromVariantAs<Wrapper>(v)->unwrapped;
    EXPECT_EQ(values, (QStringList{"first", "second", "third"}));
}

namespace {

// A graph that reaches every kind of value a coder writes, objects shared between places
// and a back reference through the root.
QVariant graphOfEveryKind() {
    // Has its own guard because the byte test builds this graph before anything in it has called
    // nodeOptions. The values below feed two of the recorded digests, so changing one changes the
    // expected bytes.
    static const bool registered = (registerNode(), true);
    (void)registered;
    auto root = node(QStringLiteral("root"));
    auto shared = node(QStringLiteral("shared \u00fcber \U0001F600"));
    auto left = node(QStringLiteral("left"));
    root->flag = true;
    root->count = -7;
    root->ratio = 0.1f;
    root->weight = 1.0 / 3.0;
    root->blob = QByteArray("\x00\xff", 2);
    root->origin = QPointF(12, 40.5);
    // Sizes chosen to cross field widths: 2 to the 40th needs more than 32 bits, and a length of
    // 70000 does not fit into two bytes, whose limit is 65535.
    left->count = 1LL << 40;
    left->blob = QByteArray(70000, 'b');
    // A null string and an invalid variant are different values to Qt, and the list holds one of
    // each beside the object.
    left->children = {toVariant(shared), QString(), QVariant()};
    shared->parent = root;
    shared->count = 70000;
    root->children = {toVariant(left), toVariant(shared), toVariant(shared)};
    // The returned variant owns the root and, through it, the graph. It must outlive the write, or
    // shared's weak parent would be expired and its key left out.
    return toVariant(root);
}

// Computes each pixel from its position, so the picture is the same on every run. Pixel (6, 4)
// gets red 240, green 280 % 256 = 24, blue 10 and alpha 134. Alpha runs from 128 to 255, so no
// pixel is fully transparent.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 40 % 256, y * 70 % 256, (x + y) % 256, 128 + x % 128));
    return image;
}

// Returns an empty array if the read fails. A fatal assertion cannot be used in a function that
// returns a value, so the caller's check for an empty archive reports the failure.
QByteArray placeholderRewritten() {
    auto refusing = nodeOptions();
    refusing.allowedClasses.remove(QStringLiteral("TestNode"));
    refusing.placeholdersForUnknownClasses = true;
    refusing.keepsPlaceholderContents = true;
    const auto kept =
        ArchiveTest::decode(KeyedArchiver::archivedData(graphOfEveryKind()), refusing);
    return kept ? KeyedArchiver::archivedData(*kept) : QByteArray();
}

} // namespace

// Stored files (themes, projects, presets, queues) rely on the archive's exact bytes: each
// case matches the digest of what the archiver wrote when these were recorded, and the
// generic property-list writer, given the archive read back, writes the same bytes.
// VISTREL_WRITE_GOLDEN=1 records the digests anew (a change of the file format, to review).
TEST(KeyedArchive, ArchivesKeepTheirBytes) {
    const QString qualifiedText = QStringLiteral("the same text in two places");
    QString copiedText = qualifiedText;
    // Gives the copy its own storage: equal text at another address. The digest then covers how
    // the archiver treats two strings that are equal but do not share a buffer.
    copiedText.detach();
    QStringList manyStrings;
    // 70000 different strings, so none can share an entry. Two-byte references reach 65536
    // entries, and this table needs more.
    for (int i = 0; i < 70000; ++i)
        manyStrings << QString::number(i);
    const Bitmap bitmap(gradient(7, 5), QSizeF(3.5, 2.5));
    // Takes the path that writes to a device instead of returning bytes. The check inside is
    // non-fatal since the lambda returns a value; after a failed write the buffer's contents still
    // go on to the digest comparison.
    auto streamed = [&](const QVariant& value) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        Error error;
        EXPECT_TRUE(KeyedArchiver::writeArchive(
            value, KeyedArchiver::BitmapEncoding::UncompressedTiff, buffer, &error))
            << error.description().toStdString();
        return buffer.data();
    };
    // The top holds what is encoded at it, as any object its keys.
    KeyedArchiver topOutOfOrder;
    // "zeta" is written first and again at the end with another value, around "alpha" and "beta".
    // The digest pins the resulting key order and what becomes of the repeated key.
    // finishEncoding, called in the table below, has to come after all of these.
    topOutOfOrder.encodeInt(7, QStringLiteral("zeta"));
    topOutOfOrder.encodeObject(QStringLiteral("text"), QStringLiteral("alpha"));
    topOutOfOrder.encodeBool(true, QStringLiteral("beta"));
    topOutOfOrder.encodeInt(8, QStringLiteral("zeta"));
    // The archives are all built while this table is initialised, before the first comparison.
    // Several samples sit on either side of a size limit: 255 and 256, 65535 and 65536, and a text
    // of exactly 15 characters, the first length that a binary property list cannot hold in its
    // marker byte.
    const struct {
        // Also the key into the digest file, so a renamed case finds no digest until they are
        // recorded anew.
        const char* name;
        QByteArray archive;
    } cases[] = {
        {"a lone string", KeyedArchiver::archivedData(QStringLiteral("hello"))},
        {"a lone number", KeyedArchiver::archivedData(QVariant(qlonglong(-3)))},
        {"numbers", KeyedArchiver::archivedData(QVariantList{0, 14, 15, 255, 256, 65535, 65536,
                                                             qlonglong(1) << 32, -1,
                                                             std::numeric_limits<qlonglong>::min(),
                                                             std::numeric_limits<qulonglong>::max(),
                                                             0.1, -0.0, 1e300, 0.1f, true, false})},
        {"strings",
         KeyedArchiver::archivedData(QVariantList{
             QString(), QStringLiteral("a"), QStringLiteral("fifteen letters"),
             QString(300, QLatin1Char('x')), QStringLiteral("Gr\u00fc\u00dfe \u2713 \U0001F600"),
             qualifiedText, copiedText, QStringLiteral("$null"), QStringLiteral("$class")})},
        {"nested containers",
         KeyedArchiver::archivedData(QVariantList{
             QVariantMap{{"b", QVariantList{1, 2}}, {"a", QVariantMap{{"c", false}}}, {"", 3}},
             QVariantList{QVariantList{}, QVariantMap{}},
             QVariant::fromValue(MutableArray{{1, QStringLiteral("x")}}),
             QVariant::fromValue(MutableDictionary{{{"k", QVariantList{QStringLiteral("v")}}}}),
             QVariant(QStringList{QStringLiteral("one"), QStringLiteral("two")})})},
        {"shared objects and a back reference", KeyedArchiver::archivedData(graphOfEveryKind())},
        {"value classes",
         KeyedArchiver::archivedData(QVariantList{
             QVariant(QDateTime(QDate(2019, 6, 1), QTime(12, 30, 15, 250), Qt::UTC)),
             QVariant::fromValue(NullValue{}),
             QVariant(QUuid::fromString(QStringLiteral("{6f1c5f0e-8a3b-4c47-9a77-0d3a2c1e9b55}"))),
             QVariant(QPointF(12, 40.5)), QVariant(QSizeF(1440, 900)),
             QVariant(QRectF(1, 2, 3, 4.25)), QVariant::fromValue(Color::rgb(0.2, 0.4, 0.6)),
             QVariant::fromValue(Color::white(0.25, 0.75)),
             QVariant::fromValue(Shadow(QPointF(3, -4), 5, Color::rgb(0, 0, 0, 0.5))),
             QVariant::fromValue(FontDescriptor("Helvetica-Bold", 18.5)),
             QVariant::fromValue(AttributedString(QStringLiteral("plain"))),
             QVariant::fromValue(BezierPath())})},
        {"data and pictures",
         KeyedArchiver::archivedData(QVariantList{
             QByteArray(), QByteArray("\0\1\2", 3), QByteArray(20, 'd'),
             QVariant::fromValue(Image(QSizeF(3.5, 2.5), {bitmap, Bitmap(gradient(14, 10))}))})},
        {"a streamed picture", streamed(QVariant::fromValue(bitmap))},
        {"more objects than two-byte references reach", KeyedArchiver::archivedData(manyStrings)},
        {"a placeholder written back", placeholderRewritten()},
        {"keys written at the top out of order, one twice", topOutOfOrder.finishEncoding()},
    };
    const QString goldenPath = QStringLiteral(VISTREL_ARCHIVE_TEST_DIR "/golden/archives.sha256");
    QMap<QString, QByteArray> golden;
    QFile goldenFile(goldenPath);
    // Each line is a digest, a space and the case name. Names contain spaces themselves, so the
    // split is at the first one: "ab12 a lone string" gives "ab12" under "a lone string". The
    // empty piece after the last line break has no space and is skipped. Without the file the map
    // stays empty and each digest comparison fails.
    if (goldenFile.open(QIODevice::ReadOnly))
        for (const QByteArray& line : goldenFile.readAll().split('\n'))
            if (const qsizetype space = line.indexOf(' '); space > 0)
                golden.insert(QString::fromUtf8(line.mid(space + 1)), line.left(space));
    QByteArray recorded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.archive.isEmpty());
        const QByteArray digest =
            QCryptographicHash::hash(c.archive, QCryptographicHash::Sha256).toHex();
        recorded += digest + ' ' + c.name + '\n';
        // Non-fatal, so the loop goes on and collects the remaining digests even when this one
        // differs; recording depends on that. The fatal checks around it leave the test before the
        // file is written.
        EXPECT_EQ(digest, golden.value(QString::fromLatin1(c.name)))
            << "the archive's bytes changed";
        const auto tree = PropertyList::parse(c.archive);
        ASSERT_TRUE(tree);
        // Compares inside EXPECT_TRUE, so a mismatch prints the short message and not two
        // archives, some of which hold tens of thousands of entries.
        EXPECT_TRUE(PropertyList::serialize(*tree, PropertyListFormat::Binary) == c.archive)
            << "the generic writer writes the archive read back differently";
    }
    // Comes after the loop, so a recording run still fails for the digests that changed: it
    // compared them with the old file. The next run reads the new one. Opening for writing empties
    // the file first, so digests of cases no longer in the table disappear.
    if (qEnvironmentVariableIntValue("VISTREL_WRITE_GOLDEN") == 1) {
        QFile out(goldenPath);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(recorded);
    }
}
