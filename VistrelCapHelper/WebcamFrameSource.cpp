/*
 * Gives both interfaces' virtual destructors a single place of definition.
 */
#include "VistrelCapHelper/WebcamFrameSource.h"

WebcamFrame::~WebcamFrame() = default;
WebcamFrameSource::~WebcamFrameSource() = default;
