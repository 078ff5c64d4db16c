// The fixture of the DMPC tests: the installation's project file of the
// DMPC projects, found along the project folders, and drawings written by
// ezdxf.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "fundal/settings/settings.h"
#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "testsupport/child.h"
#include "wyn/tests/Python.h"

struct InstallationDMPC : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(sys::createDirectories("C:\\TAVIK_32"));
        ASSERT_TRUE(sys::copyFile(sys::windowsPath(std::string(TAVIK_SOURCE_DIR) + "/samples/TAVIK_32/PARCELLAIRE.CHT"),
                                  "C:\\TAVIK_32\\PARCELLAIRE.CHT", false));
        sets_ini("TAVIK", "General", "L", "DirCht", "C:\\TAVIK_32\\");
    }
    void TearDown() override { sets_ini("TAVIK", "General", "L", "DirCht", nullptr); }

    // A drawing written by ezdxf from the body of a script (d the
    // document, m its model space), its path.
    std::string dessin(const std::string& nom, const std::string& corps)
    {
        const std::string chemin = tavik::test::rootPath() + "/" + nom + ".dxf";
        python("import sys, math, ezdxf\nd = ezdxf.new('R2010')\nd.appids.new('WYN')\nm = d.modelspace()\n" + corps +
                   "d.saveas(sys.argv[1])\n",
               chemin);
        return chemin;
    }
};
