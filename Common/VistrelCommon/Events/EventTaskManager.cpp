#include "Common/VistrelCommon/Events/EventTaskManager.h"

#include "Platform/Core/EventHooks.h"

#include <algorithm>

EventTask::~EventTask() = default;

EventTaskManager& EventTaskManager::sharedEventTaskManager() {
    static EventTaskManager* shared = [] {
        auto* manager = new EventTaskManager; // lives as long as the process
        manager->m_hook = Platform::EventHooks::instance().addBeforeEvent(
            [manager](const QEvent&) { manager->performEventTasks(); });
        return manager;
    }();
    return *shared;
}

EventTaskManager::EventTaskManager() = default;

void EventTaskManager::addTask(std::shared_ptr<EventTask> task) {
    if (task)
        m_tasks.push_back(std::move(task));
}

void EventTaskManager::removeTask(const EventTask* task) {
    std::erase_if(m_tasks,
                  [task](const std::shared_ptr<EventTask>& entry) { return entry.get() == task; });
}

void EventTaskManager::performEventTasks() {
    if (m_tasks.empty() || m_performing)
        return;
    // The tasks of this event stay alive and in place even when one of them changes the
    // list; the copy reuses its storage, so an ordinary event allocates nothing.
    m_performing = true;
    m_running.assign(m_tasks.begin(), m_tasks.end());
    for (const auto& task : m_running)
        task->performEventTask();
    m_running.clear();
    m_performing = false;
}
