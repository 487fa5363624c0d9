#pragma once

// Work that runs before every input event of the application: it must return at once
// (test a flag, look up a cached answer).
class EventTask {
public:
    virtual ~EventTask();
    virtual void performEventTask() = 0;
};
