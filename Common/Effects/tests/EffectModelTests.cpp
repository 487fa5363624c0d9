/*
 * Checks how border and shadow effects resize a canvas, scale, compare and survive archiving. The
 * geometry tests apply an effect to a RecordingTarget, which logs the rectangles it is asked for
 * and the undo state at that moment. It takes each new size with its origin at (0, 0), so a later
 * rectangle is relative to the result of the one before and the steps of such a test depend on
 * their order. The archive tests write through the class registry and read with the effects'
 * allow-list, so the classes are registered before the first test runs.
 */
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/EffectKinds.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/ShadowEffect.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Model/UndoManager.h"

#include <gtest/gtest.h>

namespace {

// A canvas that records what effects ask of it and moves its origin back to (0, 0).
class RecordingTarget : public EffectTargetProtocol {
public:
    explicit RecordingTarget(QSizeF size) : size(size) {}
    void addEffect(const Platform::ObjectRef& effect) override { effects.append(effect); }
    void removeEffect(const Platform::ObjectRef& effect) override { effects.removeAll(effect); }
    // `rect` is in the coordinates of the canvas as it was before the call. Only its size is kept:
    // after (-2, -2, 104, 84) the canvas is (0, 0, 104, 84) and the old content starts at (2, 2).
    void adjustCanvasRect(const QRectF& rect) override {
        adjusted.append(rect);
        // Sampled during the call, because registration is expected to be on again once the effect
        // returns, and a later look would miss that it was off.
        undoWasOn.append(undo.isUndoRegistrationEnabled());
        size = rect.size();
    }
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef&) const override { return {}; }
    Platform::UndoManager* undoManager() const override { return &undo; }
    QList<Platform::ObjectRef> appliedEffects() const override { return effects; }
    QRectF currentTargetRect() const override { return QRectF(QPointF(), size); }
    void setShadow(const std::optional<Platform::Shadow>& s) override { shadow = s; }
    void flattenAll() override {}
    bool isReal() const override { return true; }

    QSizeF size;
    QList<QRectF> adjusted;
    QList<bool> undoWasOn;
    QList<Platform::ObjectRef> effects;
    std::optional<Platform::Shadow> shadow;
    mutable Platform::UndoManager undo;
};

// Archives the effect and reads it back through the allow-list, giving null when the reader
// refuses the data. `error` is overwritten on success as well as on failure.
Platform::ObjectRef roundTrip(const Platform::ObjectRef& effect, QString* error = nullptr) {
    const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(effect));
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Effects::allowedArchiveClasses();
    Platform::Error failure;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, &failure);
    if (error)
        *error = failure.description();
    return root ? Platform::objectFromVariant(*root) : nullptr;
}

class EffectModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Effects::registerAll(); }
};

} // namespace

TEST_F(EffectModel, BorderGrowsTheCanvasByItsWidthAndGivesItBackWithUndoOff) {
    auto target = std::make_shared<RecordingTarget>(QSizeF(100, 80));
    auto border = std::make_shared<BorderEffect>();
    border->setTargetRect(QRectF(0, 0, 100, 80));
    border->applyEffectToTarget(target);
    ASSERT_EQ(target->adjusted.size(), 1);
    // The default width 2 is added on all four sides: 100 + 2 * 2 = 104 and 80 + 2 * 2 = 84.
    EXPECT_EQ(target->adjusted[0], QRectF(-2, -2, 104, 84));
    EXPECT_EQ(target->effects.size(), 1);

    border->setBorderWidth(3.7f); // whole points: one more on every side
    EXPECT_EQ(border->borderWidth(), 3.0f);
    // The canvas already holds 2 points a side, so only the difference 3 - 2 = 1 is asked for, and
    // 104 by 84 becomes 106 by 86.
    EXPECT_EQ(target->adjusted.last(), QRectF(-1, -1, 106, 86));
    border->setBorderWidth(3.0f);
    EXPECT_EQ(target->adjusted.size(), 2);

    border->unApplyEffectToTarget(target);
    // The content now lies 3 points in from each edge of the 106 by 86 canvas, so removing the
    // border cuts back to (3, 3) with the first size.
    EXPECT_EQ(target->adjusted.last(), QRectF(3, 3, 100, 80));
    EXPECT_TRUE(target->effects.isEmpty());
    for (bool on : target->undoWasOn)
        EXPECT_FALSE(on);
    EXPECT_TRUE(target->undo.isUndoRegistrationEnabled());
}

TEST_F(EffectModel, BorderOpacityAndScaling) {
    BorderEffect border;
    border.setBorderOpacity(50);
    EXPECT_DOUBLE_EQ(border.effectColor().alpha(), 0.5);
    // The expected width is the default 2 times the mean of the two factors: 2 * (1 + 3) / 2 = 4
    // and 2 * (0.5 + 0.75) / 2 = 1.25. Scaling keeps the fraction, which setBorderWidth cuts off.
    const struct { float x, y, width; } rows[] = {{1, 3, 4}, {0.5f, 0.75f, 1.25f}};
    for (const auto& row : rows) {
        BorderEffect scaled;
        scaled.scaleByXbyY(row.x, row.y);
        EXPECT_FLOAT_EQ(scaled.borderWidth(), row.width) << row.x << " " << row.y;
    }
}

TEST_F(EffectModel, ShadowReachFollowsItsOffsetAndBlur) {
    auto target = std::make_shared<RecordingTarget>(QSizeF(100, 80));
    auto shadow = std::make_shared<ShadowEffect>();
    shadow->applyEffectToTarget(target);
    // Direction (1, -1) times distance 5 moves the shadow by (5, -5), and the blur adds 5 on each
    // side. The shadow spans x from 0 to 110 and y from -10 to 80, which also covers the content.
    EXPECT_EQ(target->adjusted.last(), QRectF(0, -10, 110, 90));
    ASSERT_TRUE(target->shadow);
    EXPECT_EQ(target->shadow->offset(), QPointF(5, -5));

    shadow->setShadowEffectBlurRadius(8);
    // The content now starts at (0, 10) in the 110 by 90 canvas. With blur 8 the shadow spans x
    // from 5 - 8 = -3 to 113 and y from 10 - 5 - 8 = -3 to 93, hence 116 by 96.
    EXPECT_EQ(target->adjusted.last(), QRectF(-3, -3, 116, 96));

    const qsizetype moves = target->adjusted.size();
    shadow->setShadowEffectOpacity(40); // only the shadow changes
    // The loop may run zero times: a colour change need not ask for a canvas, but if it does, the
    // origin and size have to stay as they are.
    for (qsizetype i = moves; i < target->adjusted.size(); ++i)
        EXPECT_EQ(target->adjusted[i], QRectF(0, 0, 116, 96));
    EXPECT_NEAR(target->shadow->effectiveColor().alpha(), 0.4, 1e-6);

    shadow->unApplyEffectToTarget(target);
    EXPECT_EQ(target->adjusted.last().size(), QSizeF(100, 80));
    EXPECT_FALSE(target->shadow);

    // In the first row a zero direction cancels the distance and leaves the blur of 5 on each
    // side, giving 110 by 90. In the second the shadow moves one point right without blur, so only
    // the right edge moves out, to 101.
    const struct {
        QSizeF offset;
        int distance;
        float blur;
        QRectF grown;
    } rows[] = {
        {{0, 0}, 5, 5, {-5, -5, 110, 90}}, // all around
        {{1, 0}, 1, 0, {0, 0, 101, 80}},
    };
    for (const auto& row : rows) {
        ShadowEffect s;
        s.setShadowEffectOffset(row.offset);
        s.setShadowEffectOffsetMultiplier(row.distance);
        s.setShadowEffectBlurRadius(row.blur);
        EXPECT_EQ(ShadowEffect::shadowRect(QRectF(0, 0, 100, 80), std::nullopt, s.shadow()),
                  row.grown);
    }
    // Truncated, not rounded.
    EXPECT_EQ(ShadowEffect::shadowRect(QRectF(0, 0, 100, 80), std::nullopt,
                                       Platform::Shadow(QPointF(2.5, 0), 0)),
              QRectF(0, 0, 102, 80));
}

TEST_F(EffectModel, OpacityFollowsTheColourAndDirectionNoneIsAllAround) {
    ShadowEffect shadow;
    QStringList changed;
    auto token =
        shadow.observe(QStringLiteral("shadowEffectOpacity"), Platform::KeyValueObservingNew,
                       [&](const Platform::KeyValueChange& c) { changed.append(c.keyPath); });
    // The observed key is not set here: its notification has to come from the colour, whose alpha
    // 0.5 reads as 50 percent. Exactly one is expected, so a change may not be announced twice.
    shadow.setEffectColor(Platform::Color::rgb(1, 0, 0, 0.5));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FLOAT_EQ(shadow.shadowEffectOpacity(), 50);
    shadow.setEffectShadowControlShadow(QVariant());
    EXPECT_EQ(shadow.shadowEffectOffset(), QSizeF(0, 0));
    ShadowEffect scaled;
    scaled.scaleByXbyY(0.5, 0.5);
    // The distance is an integer, so 5 * 0.5 = 2.5 is cut to 2, while the blur keeps its 2.5.
    EXPECT_EQ(scaled.shadowEffectOffsetMultiplier(), 2);
    EXPECT_FLOAT_EQ(scaled.shadowEffectBlurRadius(), 2.5f);
}

TEST_F(EffectModel, EqualityIsKindAndSettings) {
    BorderEffect a, b;
    b.setTargetRect(QRectF(0, 0, 5, 5)); // the rectangle takes no part
    EXPECT_TRUE(a.isEqualTo(b));
    b.setBorderWidth(4);
    EXPECT_FALSE(a.isEqualTo(b));
    ShadowEffect s;
    EXPECT_FALSE(a.isEqualTo(s));
    const auto copy = s.copyEffect();
    EXPECT_TRUE(s.isEqualTo(*copy));
}

namespace {

// Values unlike `value`, of its own kind, for a setter to take (setters clamp and round).
QVariantList valuesUnlike(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return {!value.toBool()};
    case QMetaType::QString:
        return {value.toString() + QStringLiteral("x")};
    case QMetaType::QSizeF:
        return {QVariant(value.toSizeF() + QSizeF(3, 2)), QVariant(QSizeF(0.5, -0.5)),
                QVariant(QSizeF(-0.5, 0.5))};
    default:
        break;
    }
    // The shadow's control shadow: another one, or none.
    if (!value.isValid() || value.metaType() == QMetaType::fromType<Platform::Shadow>())
        return {QVariant::fromValue(
                    Platform::Shadow(QPointF(0.5, -0.5), 4, Platform::Color::rgb(0, 0, 1, 0.5))),
                QVariant()};
    if (value.metaType() == QMetaType::fromType<Platform::Color>())
        return {QVariant::fromValue(Platform::Color::rgb(0.2, 0.4, 0.6, 0.8)),
                QVariant::fromValue(Platform::Color::rgb(0.9, 0.1, 0.3))};
    QVariantList unlike;
    for (const double delta : {1.0, -1.0, 5.0, -5.0, 0.5}) {
        QVariant other(value.toDouble() + delta);
        if (other.convert(value.metaType()))
            unlike.append(other);
    }
    return unlike;
}

} // namespace

// Each kind compares its settings itself; it must answer as comparing every modifiable key's
// value does, for a copy and for each key changed alone.
TEST_F(EffectModel, EachKindsEqualityAnswersAsItsModifiableKeysValues) {
    for (const EffectKindRecord& kind : kEffectKinds) {
        const EffectRef effect = kind.make();
        const QString name = effect->className();
        const EffectRef copy = effect->copyEffect();
        copy->setTargetRect(QRectF(3, 4, 50, 60)); // takes no part
        EXPECT_TRUE(effect->isEqualTo(*copy)) << name.toStdString();
        EXPECT_TRUE(effect->hasEqualModifiableKeyValues(*copy)) << name.toStdString();
        for (const QString& key : effect->effectModifiableKeys()) {
            const QVariant before = effect->valueForKey(key);
            const EffectRef changed = effect->copyEffect();
            bool differs = false;
            for (const QVariant& value : valuesUnlike(before)) {
                changed->setValue(value, key);
                if ((differs = changed->valueForKey(key) != before))
                    break;
            }
            // Stops the test when no candidate was taken, because the inequality checks below
            // would then say nothing about this key.
            ASSERT_TRUE(differs) << name.toStdString() << " " << key.toStdString();
            SCOPED_TRACE(name.toStdString() + " " + key.toStdString());
            EXPECT_FALSE(changed->hasEqualModifiableKeyValues(*effect));
            EXPECT_FALSE(effect->isEqualTo(*changed));
            EXPECT_FALSE(changed->isEqualTo(*effect));
            // Putting one key back need not restore the rest, as the control shadow's setter also
            // changes the offset. So the two comparisons only have to agree with each other here,
            // whether they answer equal or not.
            changed->setValue(before, key);
            EXPECT_EQ(changed->isEqualTo(*effect), changed->hasEqualModifiableKeyValues(*effect));
        }
    }
}

TEST_F(EffectModel, ArchivesRoundTripAndRefuseWhatDoesNotFit) {
    auto border = std::make_shared<BorderEffect>();
    border->setBorderWidth(10);
    border->setEffectColor(Platform::Color::rgb(1, 0, 0));
    border->setTargetRect(QRectF(1, 2, 30, 40));
    auto shadow = std::make_shared<ShadowEffect>();
    shadow->setShadowEffectBlurRadius(9);
    for (const EffectRef& effect : {EffectRef(border), EffectRef(shadow)}) {
        const auto back = effectFromObject(roundTrip(effect));
        ASSERT_TRUE(back) << effect->className().toStdString();
        EXPECT_TRUE(back->isEqualTo(*effect));
        // Checked on its own, because isEqualTo leaves the target rectangle out.
        EXPECT_EQ(back->targetRect(), effect->targetRect());
    }
    const double bad[] = {std::nan(""), INFINITY, -5, 1e9};
    for (double value : bad) {
        BorderEffect refused;
        refused.setTargetRect(QRectF(0, 0, value, 10));
        // A refused value leaves the former one standing, here the empty rectangle and the width
        // 2, instead of being clamped to the nearest limit.
        EXPECT_EQ(refused.targetRect(), QRectF()) << value;
        refused.setBorderWidth(float(value));
        EXPECT_EQ(refused.borderWidth(), 2.0f) << value;
    }
    // The abstract kind and unknown kinds are not effects an archive may hold.
    EXPECT_FALSE(Effects::allowedArchiveClasses().contains(QStringLiteral("BaseEffect")));
}

TEST_F(EffectModel, AnArchivedBorderOrShadowOutOfRangeIsRefusedAndTheAbstractKindIsNoEffect) {
    const double bad[] = {std::nan(""), INFINITY, -5, 1e9};
    for (const char* name : {BorderEffect::kClassName, ShadowEffect::kClassName}) {
        const Platform::ArchiveClass real =
            *Platform::ArchiveClassRegistry::lookup(QString::fromLatin1(name));
        for (double value : bad) {
            // A writer of the same class that puts the value where the setters never would.
            Platform::ArchiveClass forged = real;
            const bool border = QLatin1String(name) == QLatin1String(BorderEffect::kClassName);
            // Only the writer is replaced; decoding stays the real one. The rectangle's width is
            // the one value out of range, so a refusal can be put down to it.
            forged.encode = [border, value](const Platform::Object&,
                                            Platform::KeyedArchiver& coder) {
                coder.encodeRect(QRectF(0, 0, value, 10), QStringLiteral("_targetRect"));
                coder.encodeObject(QVariant::fromValue(Platform::Color::white(0)),
                                   QStringLiteral("_effectColor"));
                if (border) {
                    coder.encodeFloat(2, QStringLiteral("_borderWidth"));
                } else {
                    coder.encodeInt(5, QStringLiteral("_shadowEffectOffsetMultiplierFloat"));
                    coder.encodeSize(QSizeF(1, -1), QStringLiteral("_shadowEffectOffset"));
                    coder.encodeFloat(5, QStringLiteral("_shadowEffectBlurRadius"));
                }
            };
            // The forged writer is in force for this one archive. The registry is shared by the
            // whole process, so the real entry, held as a copy, goes back before anything else is
            // written or read.
            Platform::ArchiveClassRegistry::registerClass(forged);
            const QByteArray data = Platform::KeyedArchiver::archivedData(Platform::toVariant(
                Platform::ObjectRef(QLatin1String(name) == QLatin1String(BorderEffect::kClassName)
                                        ? EffectRef(std::make_shared<BorderEffect>())
                                        : EffectRef(std::make_shared<ShadowEffect>()))));
            Platform::ArchiveClassRegistry::registerClass(real);
            Platform::KeyedUnarchiver::Options options;
            options.allowedClasses = Effects::allowedArchiveClasses();
            Platform::Error error;
            const auto read = Platform::KeyedUnarchiver::unarchivedObject(data, options, &error);
            const EffectRef effect =
                read ? effectFromObject(Platform::objectFromVariant(*read)) : nullptr;
            if (std::isfinite(value)) {
                EXPECT_FALSE(effect) << name << " " << value;
            } else if (effect) {
                // The archive's own reader reads no non-finite number: what comes is in range.
                EXPECT_TRUE(BaseEffect::isAcceptableRect(effect->targetRect()))
                    << name << " " << value;
            }
        }
    }
    // An archive naming a class outside the allow-list is refused with its name.
    Platform::ArchiveClass abstract;
    abstract.name = QStringLiteral("BaseEffect");
    abstract.make = [] { return std::make_shared<BorderEffect>(); };
    abstract.encode = [](const Platform::Object&, Platform::KeyedArchiver&) {};
    // Decoding accepts anything and `make` gives a working border, so it is left to the allow-list
    // to refuse this class.
    abstract.decode = [](Platform::Object&, Platform::KeyedUnarchiver&) { return true; };
    Platform::ArchiveClassRegistry::registerClass(abstract);
    class Abstract : public BorderEffect {
    public:
        QString className() const override { return QStringLiteral("BaseEffect"); }
    };
    const QByteArray data = Platform::KeyedArchiver::archivedData(
        Platform::toVariant(Platform::ObjectRef(std::make_shared<Abstract>())));
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Effects::allowedArchiveClasses();
    Platform::Error error;
    const auto read = Platform::KeyedUnarchiver::unarchivedObject(data, options, &error);
    EXPECT_FALSE(read && effectFromObject(Platform::objectFromVariant(*read)));
    EXPECT_TRUE(error.description().contains(QStringLiteral("BaseEffect")))
        << error.description().toStdString();
}
