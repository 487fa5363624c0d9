#include "AnnotationTestSupport.h"

#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/LaidOutTextCache.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QThread>

#include <functional>

using Platform::AttributedString;
using Platform::Color;
using Platform::Shadow;

namespace {

std::shared_ptr<TextGraphic>
sampleText(const QString& text = QStringLiteral("Callout 12\nsecond line "
                                                "that wraps")) {
    loadLiberationFonts();
    auto t = std::make_shared<TextGraphic>();
    t->updatePointsForRect(QRectF(10, 10, 150, 90));
    t->setFontName(QStringLiteral("Liberation Sans"));
    t->setFontSize(16);
    t->setFontColor(Color::rgb(0.1, 0.2, 0.6));
    t->setFontStrokeColor(Color::rgb(1, 0.8, 0));
    t->setFontStrokeWidth(2);
    t->setCurrentText(AttributedString(text, t->currentTextAttributesFromGraphicProperties()));
    return t;
}

// At `scale`, as a zoomed canvas draws.
QImage drawn(TextGraphic& t, double scale = 1) {
    QImage image(480, 320, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    DrawingContext context(image);
    DrawingContext::Scope scope(context);
    const QVariantMap info = context.contextInfo(QRectF(0, 0, 480, 320), QRectF(0, 0, 480, 320));
    context.concat(QTransform::fromScale(scale, scale));
    t.drawer()->drawWithContextInfo(info);
    return image;
}

// The object drawn as a copy with nothing kept: its text laid out afresh.
QImage drawnAfresh(const TextGraphic& t, double scale = 1) {
    LaidOutTextCache::clearOnThisThread();
    return drawn(*t.copyAs<TextGraphic>(), scale);
}

} // namespace

// A redraw takes the document laid out before, and shows the very pixels of a first drawing;
// every change of what the layout depends on gives a new document, so a changed object draws
// as one made afresh in its new state.
TEST(LaidOutText, ARedrawReusesTheLayoutAndAChangeDropsIt) {
    struct Change {
        const char* name;
        std::function<void(TextGraphic&)> apply;
    };
    const auto withRuns = [](TextGraphic& t, const QString& key, const QVariant& value) {
        QVariantMap attributes = t.currentTextAttributesFromGraphicProperties();
        AttributedString text(QStringLiteral("Callout "), attributes);
        attributes.insert(key, value);
        text.append(QStringLiteral("12\nsecond line that wraps"), attributes);
        t.setCurrentText(text);
    };
    const Change changes[] = {
        {"text",
         [](TextGraphic& t) {
             t.setCurrentText(AttributedString(QStringLiteral("Other words\nhere"),
                                               t.currentTextAttributesFromGraphicProperties()));
         }},
        {"same length, one letter",
         [](TextGraphic& t) {
             t.setCurrentText(AttributedString(QStringLiteral("Callout 13\nsecond line that wraps"),
                                               t.currentTextAttributesFromGraphicProperties()));
         }},
        {"colour of a run",
         [&](TextGraphic& t) {
             withRuns(t, TextGraphicBase::kForegroundColorAttribute,
                      QVariant::fromValue(Color::rgb(0.9, 0.1, 0.1)));
         }},
        {"font size", [](TextGraphic& t) { t.applyFontChange(24, std::nullopt); }},
        {"font", [](TextGraphic& t) { t.applyFontChange(std::nullopt, "Liberation Serif"); }},
        {"underline", [](TextGraphic& t) { t.setFontUnderline(1); }},
        {"alignment", [](TextGraphic& t) { t.setHorizontalTextAlignment(1); }},
        {"outline width", [](TextGraphic& t) { t.setFontStrokeWidth(4); }},
        {"opacity", [](TextGraphic& t) { t.setVisibleOpacity(50); }},
        {"turned", [](TextGraphic& t) { t.setRotation(20); }},
        {"narrower box", [](TextGraphic& t) { t.updatePointsForRect(QRectF(10, 10, 70, 90)); }},
        {"wider box", [](TextGraphic& t) { t.updatePointsForRect(QRectF(10, 10, 220, 90)); }},
        {"emptied",
         [](TextGraphic& t) {
             t.setCurrentText(
                 AttributedString(QString(), t.currentTextAttributesFromGraphicProperties()));
         }},
        {"two shadows",
         [&](TextGraphic& t) {
             withRuns(t, TextGraphicBase::kShadowAttribute,
                      QVariant::fromValue(Shadow(QPointF(2, -2), 2)));
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const auto t = sampleText();
        const QImage first = drawn(*t);
        const auto kept = t->laidOutTextStorage();
        EXPECT_EQ(drawn(*t), first);
        EXPECT_EQ(t->laidOutTextStorage(), kept);

        change.apply(*t);
        const QImage changed = drawn(*t);
        EXPECT_NE(changed, first);
        EXPECT_EQ(changed, drawnAfresh(*t));
        EXPECT_EQ(drawn(*t), changed); // and kept again in its new state
    }
}

// A kept layout is the same whatever the device transform (a zoom step, a move by part of a
// pixel): each drawing shows the pixels of one with nothing kept, outline parts included.
TEST(LaidOutText, AKeptLayoutDrawsAsAFreshOneAtEveryScale) {
    // Letters apart, so that a line's outline comes in several parts.
    const auto t = sampleText(QStringLiteral("i  i  l  i\nl  i  i"));
    for (const double scale : {1.0, 2.0, 0.5, 0.15, 1.37, 1.0}) {
        SCOPED_TRACE(scale);
        const QImage kept = drawn(*t, scale);
        EXPECT_EQ(drawn(*t, scale), kept);
        EXPECT_EQ(kept, drawnAfresh(*t, scale));
    }
    // Moved by part of a pixel.
    const QImage before = drawn(*t);
    t->moveBy(QPointF(0.25, 0.5));
    const QImage moved = drawn(*t);
    EXPECT_NE(moved, before);
    EXPECT_EQ(moved, drawnAfresh(*t));
}

// Copies (undo, duplicate, paste) keep documents of their own: a change to one never shows in
// the other, nor does the other's drawing show in it.
TEST(LaidOutText, CopiesDoNotShareALayout) {
    const auto original = sampleText();
    const QImage before = drawn(*original);
    const auto copy = original->copyAs<TextGraphic>();
    EXPECT_NE(copy->layoutOwner(), original->layoutOwner());
    EXPECT_EQ(drawn(*copy), before);

    copy->setCurrentText(AttributedString(QStringLiteral("Changed copy"),
                                          copy->currentTextAttributesFromGraphicProperties()));
    const QImage changedCopy = drawn(*copy);
    EXPECT_EQ(changedCopy, drawnAfresh(*copy));
    EXPECT_EQ(drawn(*original), before);
    EXPECT_EQ(drawn(*copy), changedCopy);
}

// Every thread lays out and keeps its own documents (a document holds its thread's font
// engines): another thread draws the same pixels, keeps its documents apart and frees them as it
// ends.
TEST(LaidOutText, EachThreadKeepsItsOwn) {
    const auto t = sampleText();
    const QImage here = drawn(*t);
    const void* keptHere = t->laidOutTextStorage().get();
    QImage there, againThere;
    LaidOutTextCache::Usage usage;
    const void* keptThere = nullptr;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        LaidOutTextCache::clearOnThisThread();
        there = drawn(*t);
        againThere = drawn(*t);
        keptThere = t->laidOutTextStorage().get();
        usage = LaidOutTextCache::usageOnThisThread();
    }));
    thread->start();
    ASSERT_TRUE(thread->wait());
    EXPECT_EQ(there, here);
    EXPECT_EQ(againThere, here);
    EXPECT_EQ(usage.entries, 1);
    EXPECT_NE(keptThere, keptHere);
    EXPECT_EQ(t->laidOutTextStorage().get(), keptHere);
}

// What a thread keeps is bounded by the number of documents and by their characters, and so is
// what all threads keep; the least recently used go first, and a text longer than the whole
// bound is never kept.
TEST(LaidOutText, WhatAThreadKeepsIsBounded) {
    loadLiberationFonts();
    LaidOutTextCache::clearOnThisThread();
    // Unbounded lines: long texts lay out quickly.
    const auto layOut = [](quint64 owner, const QString& text) {
        return LaidOutTextCache::document(owner, 0, AttributedString(text, {}), 0);
    };
    const quint64 first = LaidOutTextCache::newOwner();
    const auto oldest = layOut(first, QStringLiteral("x"));
    const quint64 favouriteOwner = LaidOutTextCache::newOwner();
    const auto favourite = layOut(favouriteOwner, QStringLiteral("kept"));
    for (qsizetype i = 0; i < LaidOutTextCache::kMaxEntries; ++i) {
        layOut(LaidOutTextCache::newOwner(), QStringLiteral("t"));
        layOut(favouriteOwner, QStringLiteral("kept")); // used all along
    }
    EXPECT_EQ(LaidOutTextCache::usageOnThisThread().entries, LaidOutTextCache::kMaxEntries);
    EXPECT_NE(layOut(first, QStringLiteral("x")), oldest);
    EXPECT_EQ(layOut(favouriteOwner, QStringLiteral("kept")), favourite);

    LaidOutTextCache::clearOnThisThread();
    const QString half(LaidOutTextCache::kMaxCharacters / 2, QLatin1Char('w'));
    layOut(LaidOutTextCache::newOwner(), half);
    layOut(LaidOutTextCache::newOwner(), half);
    layOut(LaidOutTextCache::newOwner(), QStringLiteral("one more"));
    EXPECT_EQ(LaidOutTextCache::usageOnThisThread().entries, 2);
    EXPECT_LE(LaidOutTextCache::usageOnThisThread().characters, LaidOutTextCache::kMaxCharacters);

    // All threads together keep at most twice a thread's bound; a thread that finds the rest
    // taken by others keeps nothing, and what a thread kept goes when it ends.
    LaidOutTextCache::clearOnThisThread();
    const auto fill = [&] {
        for (qsizetype i = 0; i < LaidOutTextCache::kMaxEntries; ++i)
            layOut(LaidOutTextCache::newOwner(), QStringLiteral("t"));
        return LaidOutTextCache::usageOnThisThread().entries;
    };
    EXPECT_EQ(fill(), LaidOutTextCache::kMaxEntries);
    qsizetype second = 0, third = 0;
    LaidOutTextCache::Usage inAll;
    std::unique_ptr<QThread> filler(QThread::create([&] {
        second = fill();
        inAll = LaidOutTextCache::usageOfAllThreads();
        std::unique_ptr<QThread> late(QThread::create([&] { third = fill(); }));
        late->start();
        late->wait();
    }));
    filler->start();
    ASSERT_TRUE(filler->wait());
    EXPECT_GT(second, 0);
    EXPECT_EQ(inAll.entries, LaidOutTextCache::kMaxEntriesInAll);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(LaidOutTextCache::usageOfAllThreads().entries, inAll.entries - second);

    LaidOutTextCache::clearOnThisThread();
    const quint64 huge = LaidOutTextCache::newOwner();
    const QString tooLong(LaidOutTextCache::kMaxCharacters + 1, QLatin1Char('w'));
    EXPECT_NE(layOut(huge, tooLong), layOut(huge, tooLong));
    EXPECT_EQ(LaidOutTextCache::usageOnThisThread().entries, 0);
}

// A document depends on the installed fonts and the application font: a change of either
// drops every kept one.
TEST(LaidOutText, FontChangesDropTheLayouts) {
    const auto t = sampleText();
    const auto before = t->laidOutTextStorage();
    EXPECT_EQ(t->laidOutTextStorage(), before);

    const QFont applicationFont = QGuiApplication::font();
    QFont other = applicationFont;
    other.setPointSizeF(applicationFont.pointSizeF() + 3);
    QGuiApplication::setFont(other);
    const auto underOtherFont = t->laidOutTextStorage();
    EXPECT_NE(underOtherFont, before);
    QGuiApplication::setFont(applicationFont);
    const auto restored = t->laidOutTextStorage();
    EXPECT_NE(restored, underOtherFont);

    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf"));
    ASSERT_GE(id, 0);
    EXPECT_NE(t->laidOutTextStorage(), restored);
    QFontDatabase::removeApplicationFont(id);
}
