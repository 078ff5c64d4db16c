// SEXPORT run in the CAD host with the plug-in, its dialog answered as a
// user would (bench/exports_peers.py makes the drawing and the table and
// runs ezdxf beside it):
//   bench_exports PLUGIN SOURCE.DXF TABLE.WAU OUTPUT_PATTERN ERRORS.DWG
// Mode A, the WAU treatment with the default "Ex=", the conversion to
// LWPOLYLINE, the purges, DXF 2000. Prints "SEXPORT_MS n" (the command
// alone, timed in the host) and the process's peak memory.
//   bench_exports --zuzu PLUGIN SOURCE.DXF TABLE.WAU OUTPUT_PATTERN
// SEXPELYX of the same drawing: mode A, the table and its user EXP, no
// error drawing. Prints "SEXPELYX_MS n" and the peak memory.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "bench/Mesure.h"
#include "platform/cad/console/Console.h"
#include "platform/sys/window.h"
#include "platform/ui/Driver.h"

namespace {

// The script's "<tag> n" line (not its echo of the expression), or "".
std::string ligne(const std::string& t, const std::string& tag)
{
    const std::string cle = "\n" + tag + " ";
    size_t p = t.find(cle);
    while (p != std::string::npos && !(p + cle.size() < t.size() && t[p + cle.size()] >= '0' && t[p + cle.size()] <= '9'))
        p = t.find(cle, p + 1);
    if (p == std::string::npos) return {};
    ++p;
    return t.substr(p, t.find('\n', p) - p);
}

int zuzu(char** argv)
{
    const std::string script = std::string(argv[3]) + ".zuzu.scr";
    {
        std::ofstream s(script);
        s << "(setq t0 (S_CLOCK))\nSEXPELYX\n"
             "(princ (strcat \"\\nSEXPELYX_MS \" (rtos (- (S_CLOCK) t0) 2 1) \"\\n\"))\n";
    }
    ui::Driver d;
    d.select(1064, "A").type(1062, argv[5]).type(1032, argv[4]).type(1033, "EXP").type(1067, "").close(ui::IDOK);
    std::istringstream in;
    std::ostringstream out;
    const int r = cad::runConsole({"-s", script, "-l", argv[2], "-i", argv[3]}, in, out, out);
    const std::string t = out.str(), l = ligne(t, "SEXPELYX_MS");
    if (l.empty()) {
        std::fprintf(stderr, "%s\n", t.substr(t.size() > 3000 ? t.size() - 3000 : 0).c_str());
        return 1;
    }
    std::printf("%s  peak %ld kB  status %d\n", l.c_str(), bench::peakKb(), r);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--zuzu") return zuzu(argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_exports PLUGIN SOURCE.DXF TABLE.WAU OUTPUT_PATTERN ERRORS.DWG\n"
                             "       bench_exports --zuzu PLUGIN SOURCE.DXF TABLE.WAU OUTPUT_PATTERN\n");
        return 2;
    }
    const std::string script = std::string(argv[2]) + ".scr";
    {
        std::ofstream s(script);
        s << "(setq t0 (S_CLOCK))\nSEXPORT\n"
             "(princ (strcat \"\\nSEXPORT_MS \" (rtos (- (S_CLOCK) t0) 2 1) \"\\n\"))\n";
    }
    ui::Driver d;
    d.select(1064, "A")
        .type(1062, argv[4])
        .select(1065, "DXF Version -2000")
        .check(1069, true)
        .type(1032, argv[3])
        .type(1033, "EXP")
        .type(1272, "Ex=")
        .type(1067, argv[5])
        .answer(sys::IDNO)
        .close(ui::IDOK);
    std::istringstream in;
    std::ostringstream out;
    const int r = cad::runConsole({"-s", script, "-l", argv[1], "-i", argv[2]}, in, out, out);
    const std::string t = out.str();
    // The line printed, not the script's echo of the expression.
    size_t p = t.find("\nSEXPORT_MS ");
    while (p != std::string::npos && !(p + 12 < t.size() && t[p + 12] >= '0' && t[p + 12] <= '9'))
        p = t.find("\nSEXPORT_MS ", p + 1);
    if (p != std::string::npos) ++p;
    if (p == std::string::npos) {
        std::fprintf(stderr, "%s\n", t.substr(t.size() > 3000 ? t.size() - 3000 : 0).c_str());
        return 1;
    }
    std::printf("%s  peak %ld kB  status %d\n", t.substr(p, t.find('\n', p) - p).c_str(), bench::peakKb(), r);
    return 0;
}
