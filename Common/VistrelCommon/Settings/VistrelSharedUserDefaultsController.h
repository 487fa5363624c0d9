#pragma once

#include "Platform/Core/Object.h"

class VistrelSharedUserDefaults;

// The bindings controller of the preference panes over the shared store: its key "values"
// is an object whose keys are the store's keys, so a control binds to "values.muteAudio" and
// follows changes of either process. One per process; main thread.
class VistrelSharedUserDefaultsController : public Platform::Object {
public:
    // The one controller, made on first use over VistrelSharedUserDefaults::standardUserDefaults().
    static std::shared_ptr<VistrelSharedUserDefaultsController> sharedUserDefaultsController();

    // A controller over another store; for tests and tools.
    explicit VistrelSharedUserDefaultsController(VistrelSharedUserDefaults& defaults);
    ~VistrelSharedUserDefaultsController() override;

    QString className() const override;
    const Platform::PropertyTable& propertyTable() const override;

    VistrelSharedUserDefaults& defaults() const { return m_defaults; }
    Platform::ObjectRef values() const { return m_values; }

private:
    VistrelSharedUserDefaults& m_defaults;
    Platform::ObjectRef m_values;
};
