#include "Libraries/KRVCapture/SoundServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Under the test's own sound server the null sink's monitor is there; with the server's
// address taken away it is not.
TEST(SoundServer, TellsWhetherTheDefaultSinkHasAMonitor) {
    EXPECT_TRUE(KRVCapture::SoundServer::hasMonitorSource());
    setenv("PULSE_SERVER", "unix:/nonexistent/native", 1);
    EXPECT_FALSE(KRVCapture::SoundServer::hasMonitorSource());
}
