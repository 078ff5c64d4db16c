#include "platform/sys/screen.h"

#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/paths.h"
#include "testsupport/child.h"

using tavik::test::PlatformIni;
using tavik::test::rootPath;
using tavik::test::writeHostFile;

namespace {


::testing::AssertionResult sameRect(const sys::Rect& r, int left, int top, int right, int bottom)
{
    if (r.left == left && r.top == top && r.right == right && r.bottom == bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.left << ',' << r.top << ',' << r.right << ','
                                         << r.bottom << " instead of " << left << ',' << top
                                         << ',' << right << ',' << bottom;
}

}  // namespace

TEST(Screen, PlatformIniIsTheRootsFileInWindowsForm)
{
    const std::string ini = sys::platformIni();
    EXPECT_EQ(sys::hostPath(ini), sys::rootHostPath() + "/platform.ini") << ini;
    EXPECT_NE(ini.find(":\\"), std::string::npos) << ini;
}

TEST(Screen, WithoutTheFileOneMonitorOf1920By1080)
{
    const auto list = sys::monitors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(sameRect(list[0].bounds, 0, 0, 1920, 1080));
    EXPECT_TRUE(sameRect(list[0].work, 0, 0, 1920, 1080));
    EXPECT_TRUE(sameRect(sys::virtualScreen(), 0, 0, 1920, 1080));
}

TEST(Screen, TwoMonitorsAndTheirBoundingRectangle)
{
    PlatformIni ini(
        "[SCREEN]\r\nMonitors=2\r\nMonitor1=0,0,1920,1080\r\nWorkArea1=0,0,1920,1040\r\n"
        "Monitor2=-1280, -200, 1280, 1024\r\n");
    const auto list = sys::monitors();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(sameRect(list[0].bounds, 0, 0, 1920, 1080));
    EXPECT_TRUE(sameRect(list[0].work, 0, 0, 1920, 1040));
    EXPECT_TRUE(sameRect(list[1].bounds, -1280, -200, 0, 824));
    EXPECT_TRUE(sameRect(list[1].work, -1280, -200, 0, 824));
    EXPECT_TRUE(sameRect(sys::virtualScreen(), -1280, -200, 1920, 1080));
}

TEST(Screen, MalformedEntriesAreLeftOut)
{
    const struct {
        const char* text;
        size_t count;
        sys::Rect screen;
    } kCases[] = {
        // Without Monitors, Monitor1 alone counts.
        {"[SCREEN]\nMonitor1=10,20,800,600\nMonitor2=0,0,1,1\n", 1, {10, 20, 810, 620}},
        // A missing or malformed monitor is skipped, the others kept.
        {"[SCREEN]\nMonitors=3\nMonitor1=0,0,100,100\nMonitor3=100,0,50,50\n", 2,
         {0, 0, 150, 100}},
        {"[SCREEN]\nMonitors=2\nMonitor1=0,0,100\nMonitor2=5,5,10,10\n", 1, {5, 5, 15, 15}},
        {"[SCREEN]\nMonitors=2\nMonitor1=0,0,0,100\nMonitor2=0,0,10,x\n", 1, {0, 0, 1920, 1080}},
        {"[SCREEN]\nMonitors=2\nMonitor1=0,0,100,100,5\nMonitor2=1.5,0,10,10\n", 1,
         {0, 0, 1920, 1080}},
        // No monitor at all, or a count that is not a number: the default.
        {"[SCREEN]\nMonitors=0\nMonitor1=0,0,100,100\n", 1, {0, 0, 1920, 1080}},
        {"[SCREEN]\nMonitors=deux\nMonitor1=0,0,100,100\n", 1, {0, 0, 100, 100}},
        {"[AUTRE]\nMonitor1=0,0,100,100\n", 1, {0, 0, 1920, 1080}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        PlatformIni ini(c.text);
        EXPECT_EQ(sys::monitors().size(), c.count);
        EXPECT_TRUE(sameRect(sys::virtualScreen(), c.screen.left, c.screen.top, c.screen.right,
                             c.screen.bottom));
    }
}

TEST(Screen, AMalformedWorkAreaGivesTheMonitorsRectangle)
{
    PlatformIni ini("[SCREEN]\nMonitors=1\nMonitor1=0,0,800,600\nWorkArea1=0,0,-5,10\n");
    const auto list = sys::monitors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(sameRect(list[0].work, 0, 0, 800, 600));
}
