// Channels: DXF files written and read through numbered channels, checked
// with python3-ezdxf; buffers and positions; modes, companions and the
// close; redirection; filters and copies.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "testsupport/child.h"
#include "wyn/channels/Canaux.h"
#include "wyn/channels/Codes.h"
#include "wyn/host/Services.h"
#include "wyn/host/Wyn.h"
#include "wyn/tests/Aides.h"

namespace {

using wyntest::type;

std::string hote(const std::string& windows)
{
    std::string h = tavik::test::rootPath() + "/drives/c";
    for (size_t i = 2; i < windows.size(); ++i) h += windows[i] == '\\' ? '/' : windows[i];
    return h;
}

_UENT* ligne(double x1, double y1, double x2, double y2, const char* calque = "0")
{
    _UENT* r = e_alloc(1, nullptr);
    type(r, "LINE");
    std::string c = calque;
    e_write(r, 8, c.data());
    const double a[3] = {x1, y1, 0}, b[3] = {x2, y2, 0};
    e_write(r, 10, a);
    e_write(r, 11, b);
    return r;
}

TEST(Canaux, Smoke)
{
    sys::createDirectories("C:\\CANAUX");
    ASSERT_EQ(d_wopen(1, "C:\\CANAUX\\PLAN", "A", nullptr, 0), 1);
    _UENT* r = ligne(1, 2, 3, 4, "ROUTE");
    EXPECT_EQ(d_putes(r, 1), 1);
    EXPECT_EQ(d_wclose(1, 0), 1);
    std::printf("%s\n", tavik::test::readHostFile(hote("C:\\CANAUX\\PLAN.DXF")).c_str());
    char titre[200];
    ASSERT_EQ(d_ropen(2, "C:\\CANAUX\\PLAN.DXF", titre), 1);
    _UENT* l = nullptr;
    EXPECT_GT(DGETES(2, &l), 0);
    e_imp(l);
    EXPECT_EQ(DGETES(2, &l), -1);
    d_rclose(2);
    e_libere(&l);
    e_libere(&r);
}

}  // namespace
