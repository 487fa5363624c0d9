#pragma once

#include <QString>

#include <functional>

// Where the canvas and its tools report a user action to the in-app message queue by trigger
// name ("Editor: Shape Tool", "Editor: Normal Selection", "Sharing: Copy"). The program sets the
// handler at launch; without one a report goes nowhere. Main thread.
namespace CanvasInAppTriggers {

using Handler = std::function<void(const QString& trigger)>;
// Answers the handler it replaces.
Handler setHandler(Handler handler);
void report(const QString& trigger);

} // namespace CanvasInAppTriggers
