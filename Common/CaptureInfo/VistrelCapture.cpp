/*
 * Guards the metadata and task lists with the one mutex that subclasses also lock for their own
 * fields. It isn't recursive, so code holding it must not call these accessors. Getters return
 * copies, but the metadata copy is a pointer to the same shared object.
 */
#include "Common/CaptureInfo/VistrelCapture.h"

std::shared_ptr<CaptureMetadata> VistrelCapture::captureMetadata() const {
    std::lock_guard lock(m_mutex);
    return m_metadata;
}

void VistrelCapture::setCaptureMetadata(const std::shared_ptr<CaptureMetadata>& metadata) {
    std::lock_guard lock(m_mutex);
    m_metadata = metadata;
}

CaptureTaskList VistrelCapture::captureTasks() const {
    std::lock_guard lock(m_mutex);
    return m_tasks;
}

void VistrelCapture::setCaptureTasks(const CaptureTaskList& tasks) {
    std::lock_guard lock(m_mutex);
    m_tasks = tasks;
}

CaptureTaskList VistrelCapture::captureEffectTasks() const {
    std::lock_guard lock(m_mutex);
    return m_effectTasks;
}

void VistrelCapture::setCaptureEffectTasks(const CaptureTaskList& tasks) {
    std::lock_guard lock(m_mutex);
    m_effectTasks = tasks;
}
