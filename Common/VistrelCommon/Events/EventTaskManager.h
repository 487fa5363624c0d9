#pragma once

#include "Common/VistrelCommon/Events/EventTask.h"
#include "Platform/Core/ObserverToken.h"

#include <memory>
#include <vector>

// The process's list of event tasks, run in the order they were added before each input
// event the application dispatches (through Platform::EventHooks). Main thread only.
class EventTaskManager {
public:
    // The process's manager, made on first use and hooked to the application's events.
    static EventTaskManager& sharedEventTaskManager();

    EventTaskManager();
    EventTaskManager(const EventTaskManager&) = delete;
    EventTaskManager& operator=(const EventTaskManager&) = delete;

    // Appends the task; a task added twice runs twice.
    void addTask(std::shared_ptr<EventTask> task);
    // Removes every entry of the task; one that is not there is ignored.
    void removeTask(const EventTask* task);
    // Sends performEventTask to every task in list order. A task that adds or removes tasks
    // meanwhile changes the list from the next event on.
    void performEventTasks();

    int taskCount() const { return static_cast<int>(m_tasks.size()); }

private:
    std::vector<std::shared_ptr<EventTask>> m_tasks;
    std::vector<std::shared_ptr<EventTask>> m_running;
    bool m_performing = false;
    Platform::ObserverToken m_hook;
};
