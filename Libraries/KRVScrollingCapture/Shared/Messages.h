#pragma once

#include <functional>
#include <string>

namespace ScrollingCapture {

// Every line the stitching framework writes goes through here, so tests can read the exact
// texts and the stream each was meant for. The default sink writes the line and a new line
// to standard error or standard output and flushes.
enum class MessageStream { Error, Output };

class Messages {
public:
    using Sink = std::function<void(MessageStream stream, const std::string& line)>;

    static void write(MessageStream stream, const std::string& line);
    static void error(const std::string& line) { write(MessageStream::Error, line); }
    static void output(const std::string& line) { write(MessageStream::Output, line); }
    // Installs a sink and returns the one it replaced; an empty sink restores the streams.
    static Sink setSink(Sink sink);
};

} // namespace ScrollingCapture
