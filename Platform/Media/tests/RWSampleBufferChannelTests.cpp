// The pump between a reader and a writer: every sample in order, the completion once, a
// failure that ends the channel, a cancel that stops it without completing, and an input that
// is not ready holding the pump back.
#include "Platform/Media/RWSampleBufferChannel.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace Platform::Media;

namespace {

// Samples 0, 1, 2, ... of 1/10 s each; fails (no sample, an error) at `failAt`.
class CountingOutput : public SampleBufferReaderOutput {
public:
    // The default of -1 never fails a read, since m_next starts at 0 and only grows.
    CountingOutput(int count, int failAt = -1) : m_count(count), m_failAt(failAt) {}
    MediaType mediaType() const override { return MediaType::Audio; }
    std::optional<SampleBuffer> copyNextSampleBuffer() override {
        // Counted before the outcome is known, so the read that finds the end or the error counts
        // too: 25 samples take 26 reads.
        ++reads;
        // Tested before the end check, and m_next stays where it is, so a further read would fail
        // in the same way.
        if (m_next == m_failAt) {
            m_error = {QStringLiteral("test"), 7, QStringLiteral("unreadable sample"), {}, {}};
            return std::nullopt;
        }
        if (m_next >= m_count)
            return std::nullopt;
        SampleBuffer sample;
        sample.mediaType = MediaType::Audio;
        // The value is the sample's index (sample 7 starts at 7/10 s), which lets the tests
        // compare order and count using plain integers.
        sample.presentationTime = MediaTime::make(m_next++, 10);
        sample.duration = MediaTime::make(1, 10);
        return sample;
    }
    Platform::Error error() const override { return m_error; }
    std::atomic<int> reads{0};

private:
    int m_count;
    int m_failAt;
    int m_next = 0;
    Platform::Error m_error;
};

// Keeps the presentation value of each sample it is handed. The mutex guards that list and the
// switch of `ready` in setReady, as the test and the pump may be on different threads.
class RecordingInput : public SampleBufferWriterInput {
public:
    explicit RecordingInput(int failAppendAt = -1) : m_failAppendAt(failAppendAt) {}
    bool isReadyForMoreMediaData() const override { return ready; }
    bool waitUntilReadyForMoreMediaData(std::chrono::milliseconds timeout) override {
        // Counted before blocking, so a test that sees the count rise knows that the pump has
        // found the input not ready.
        ++waits;
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, timeout, [&] { return ready.load(); });
        return ready;
    }
    bool appendSampleBuffer(const SampleBuffer& sample) override {
        std::lock_guard lock(m_mutex);
        appended.push_back(sample.presentationTime.value);
        // The refused sample is recorded as well: with failAppendAt 3 the fourth append makes the
        // size 4, 4 - 1 equals 3, and the list keeps four values.
        return int(appended.size()) - 1 != m_failAppendAt;
    }
    void markAsFinished() override { ++finishedMarks; }
    void setReady(bool value) {
        {
            // Changing the flag under the lock keeps a waiter from testing the old value and then
            // going to sleep just after the notification went out.
            std::lock_guard lock(m_mutex);
            ready = value;
        }
        m_changed.notify_all();
    }
    std::vector<std::int64_t> appendedSoFar() {
        std::lock_guard lock(m_mutex);
        return appended;
    }

    // Atomic because isReadyForMoreMediaData reads it without the lock.
    std::atomic<bool> ready{true};
    std::atomic<int> waits{0};
    std::atomic<int> finishedMarks{0};

private:
    int m_failAppendAt;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::int64_t> appended;
};

// Hears every sample (and checks it comes before its append); cancels after `cancelAfter`.
class Listener : public RWSampleBufferChannelDelegate {
public:
    explicit Listener(RecordingInput& input, int cancelAfter = -1)
        : m_input(input), m_cancelAfter(cancelAfter) {}
    void sampleBufferChannelDidReadSampleBuffer(RWSampleBufferChannel&,
                                                const SampleBuffer& sample) override {
        // Sample n must be heard while exactly n samples are appended: sample 0 with an empty
        // list, sample 3 with three in it.
        if (m_input.appendedSoFar().size() != size_t(sample.presentationTime.value))
            heardAfterAppend = true;
        ++heard;
    }
    bool sampleBufferChannelCancelled() override {
        // Counts samples heard, not appended; the default of -1 leaves only the `cancel` flag to
        // stop the pump.
        return cancel || (m_cancelAfter >= 0 && heard >= m_cancelAfter);
    }
    std::atomic<int> heard{0};
    std::atomic<bool> cancel{false};
    bool heardAfterAppend = false;

private:
    RecordingInput& m_input;
    int m_cancelAfter;
};

// The values a recording must hold after `count` appends: upTo(3) is 0, 1, 2 and upTo(0) is empty.
std::vector<std::int64_t> upTo(int count) {
    std::vector<std::int64_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i);
    return values;
}

} // namespace

TEST(RWSampleBufferChannel, PumpsEverySampleInOrderAndCompletesOnceOrEndsAtAFailure) {
    struct Case {
        const char* name;
        int samples;
        int readFailsAt;
        int appendFailsAt;
        int expectedAppended;
        int expectedReads; // nothing is read after the end or a failure
        bool failed;
    };
    // An unreadable third sample leaves two appended after three reads. A refused fourth append
    // still shows in the recording, so it gives four of each, and a fifth read would mean the pump
    // went on after the refusal.
    const Case cases[] = {
        {"whole track", 25, -1, -1, 25, 26, false},
        {"empty track", 0, -1, -1, 0, 1, false},
        {"unreadable third sample", 25, 2, -1, 2, 3, true},
        {"refused fourth append", 25, -1, 3, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = std::make_shared<RecordingInput>(c.appendFailsAt);
        auto output = std::make_unique<CountingOutput>(c.samples, c.readFailsAt);
        // Taken before the output is moved into the channel, to read its counter later; it must
        // not be used once the channel has let the output go.
        CountingOutput* reader = output.get();
        Listener listener(*input);
        std::atomic<int> completions{0};
        // Declared after the listener and the counter it refers to, so it is destroyed before
        // them.
        RWSampleBufferChannel channel(std::move(output), input, QStringLiteral("test channel"));
        EXPECT_EQ(channel.queueLabel(), QStringLiteral("test channel serialization queue"));
        EXPECT_EQ(channel.mediaType(), MediaType::Audio);
        EXPECT_FALSE(channel.isFinished());
        channel.startWithDelegate(&listener, [&] { ++completions; });
        channel.waitUntilStopped();
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(channel.isFinished());
        EXPECT_EQ(channel.hasFailed(), c.failed);
        // The input is marked as finished after a failure too, not only at the end of the track.
        EXPECT_EQ(input->finishedMarks, 1);
        EXPECT_EQ(input->appendedSoFar(), upTo(c.expectedAppended));
        EXPECT_EQ(listener.heard, c.expectedAppended);
        EXPECT_FALSE(listener.heardAfterAppend);
        EXPECT_EQ(reader->reads, c.expectedReads);
        // Neither asking for the completion again nor a second start may run a handler or mark the
        // input once more.
        channel.callCompletionHandlerIfNecessary();
        channel.startWithDelegate(&listener, [&] { ++completions; });
        EXPECT_EQ(completions, 1) << "a channel completes and starts once";
        EXPECT_EQ(input->finishedMarks, 1);
    }
}

TEST(RWSampleBufferChannel, WaitsForItsInputAndACancelStopsItWithoutCompleting) {
    // An input that is not ready gets nothing until it is.
    {
        auto input = std::make_shared<RecordingInput>();
        input->ready = false;
        Listener listener(*input);
        std::atomic<int> completions{0};
        RWSampleBufferChannel channel(std::make_unique<CountingOutput>(10), input);
        channel.startWithDelegate(&listener, [&] { ++completions; });
        // A second wait shows that the pump tries again after a wait that timed out, instead of
        // taking it for the end.
        ASSERT_TRUE(
            TestSupport::waitUntil([&] { return input->waits >= 2; }, std::chrono::seconds(20)));
        EXPECT_TRUE(input->appendedSoFar().empty());
        input->setReady(true);
        channel.waitUntilStopped();
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(input->appendedSoFar(), upTo(10));
    }
    // A cancel part-way, and one while the pump waits for its input.
    for (const bool whileWaiting : {false, true}) {
        SCOPED_TRACE(whileWaiting ? "cancelled while waiting" : "cancelled part-way");
        auto input = std::make_shared<RecordingInput>();
        input->ready = !whileWaiting;
        // The part-way case cancels by count, from inside the pump's own calls; the waiting case
        // leaves the count off and uses the flag below.
        Listener listener(*input, whileWaiting ? -1 : 3);
        std::atomic<int> completions{0};
        RWSampleBufferChannel channel(std::make_unique<CountingOutput>(10), input);
        channel.startWithDelegate(&listener, [&] { ++completions; });
        if (whileWaiting) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return input->waits >= 1; },
                                               std::chrono::seconds(20)));
            // Nothing wakes the input here, so the pump has to notice the cancel by itself between
            // its timed waits.
            listener.cancel = true;
        }
        channel.waitUntilStopped();
        EXPECT_EQ(completions, 0);
        EXPECT_FALSE(channel.isFinished());
        EXPECT_EQ(input->finishedMarks, 0);
        // The third sample was heard before the cancel took effect, so it must still be appended,
        // and the fourth must not.
        EXPECT_EQ(input->appendedSoFar(), upTo(whileWaiting ? 0 : 3));
    }
}

TEST(RWSampleBufferChannel, InterleavingHoldsBackATrackThatRunsAheadUntilTheOthersCatchUpOrEnd) {
    // A track may be at most 1 s ahead of the slowest other track that has not ended.
    SampleBufferInterleaving interleaving(1.0);
    const int picture = interleaving.addTrack();
    const int sound = interleaving.addTrack();
    const int secondSound = interleaving.addTrack();
    interleaving.advance(sound, 3.0);
    EXPECT_FALSE(interleaving.isReady(sound)) << "3 s ahead of tracks at zero";
    EXPECT_TRUE(interleaving.isReady(picture));
    interleaving.advance(picture, 2.5);
    EXPECT_FALSE(interleaving.isReady(sound)) << "the second sound is still at zero";
    interleaving.advance(secondSound, 2.0);
    // The slowest other track is now at 2.0 s, and 3.0 - 2.0 is exactly the limit, which still
    // counts as ready.
    EXPECT_TRUE(interleaving.isReady(sound));
    interleaving.advance(sound, 10.0);
    // At 10 s against 2.0 s the track is held back again, and the timed wait must give up with
    // false instead of blocking.
    EXPECT_FALSE(interleaving.waitUntilReady(sound, std::chrono::milliseconds(1)));
    interleaving.finish(picture);
    interleaving.finish(secondSound);
    EXPECT_TRUE(interleaving.isReady(sound)) << "the tracks it waited for have ended";
    EXPECT_FALSE(interleaving.isReady(picture)) << "an ended track takes nothing more";
}
