#include "Libraries/KRVScrollingCapture/Shared/Messages.h"

#include <iostream>
#include <mutex>

namespace ScrollingCapture {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

Messages::Sink& currentSink() {
    static Messages::Sink sink;
    return sink;
}

} // namespace

void Messages::write(MessageStream stream, const std::string& line) {
    // Workers of the translation detector write too; one line at a time keeps them whole.
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (currentSink()) {
        currentSink()(stream, line);
        return;
    }
    std::ostream& out = stream == MessageStream::Output ? std::cout : std::cerr;
    out << line << std::endl;
}

Messages::Sink Messages::setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace ScrollingCapture
