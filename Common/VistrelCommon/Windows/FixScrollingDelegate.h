#pragma once

// Asked by the scrolling-capture walk-through to make the capture helper trusted for the
// input access that scrolling capture needs.
class FixScrollingDelegate {
public:
    virtual ~FixScrollingDelegate();
    virtual void fixScrollingCapturePermissions() = 0;
};
