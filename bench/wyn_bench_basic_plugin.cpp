// The plug-in's code with one LISP function for bench_basic: (benchdwrite
// n path) puts n entities in the model space (half lines, half 10-vertex
// lightweight polylines), opens write channel 1 on the path and writes
// them all with S_DWRITE (a_dwrite, given the channel and the selection of
// every entity), then closes the channel; "DWRITE <seconds> <result>"
// for the write and the close.
#include <chrono>
#include <cstring>
#include <string>

#include "platform/cad/Application.h"
#include "platform/cad/Database.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/Object.h"
#include "platform/cad/Selection.h"
#include "platform/cad/SymbolTables.h"
#include "wyn/channels/Canaux.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"
#include "wyn/script/LispCanaux.h"

namespace {

int benchDwrite()
{
    void* v = nullptr;
    int n = 0;
    const int t = arg_suivant(&v);
    if (t == cad::RTSHORT && v) n = *static_cast<int16_t*>(v);
    else if (t == cad::RTLONG && v) n = *static_cast<int32_t*>(v);
    std::string chemin;
    if (arg_suivant(&v) == cad::RTSTR && v) chemin = static_cast<const char*>(v);
    cad::Database* db = cad::workingDatabase();
    if (!db || n < 1 || chemin.empty()) return cad::retNil();
    {
        cad::ObjectPtr<cad::BlockTableRecord> espace(db->modelSpaceId(), cad::OpenMode::Write);
        for (int i = 0; i < n; ++i) {
            const double x = i % 1000, y = i / 1000;
            cad::Entity* e;
            if (i % 2 == 0) {
                e = new cad::Line({x, y, 0}, {x + 0.5, y + 0.25, 0});
            } else {
                auto* p = new cad::LwPolyline;
                for (int k = 0; k < 10; ++k) p->addVertexAt(k, x + 0.05 * k, y + (k % 2) * 0.1);
                e = p;
            }
            cad::ObjectId id;
            espace->appendEntity(id, e);
            e->close();
        }
    }
    if (d_wopen(1, chemin.c_str(), "A", nullptr, 0) == 0) return cad::retNil();
    cad::AdsName ss = {0, 0};
    if (cad::ssGet(u"X", nullptr, nullptr, nullptr, nullptr, ss) != cad::RTNORM) return cad::retNil();
    cad::ResBuf canal{}, jeu{};
    canal.restype = cad::RTSHORT;
    canal.resval.rint = 1;
    canal.rbnext = &jeu;
    jeu.restype = cad::RTPICKS;
    jeu.resval.rlname[0] = ss[0];
    jeu.resval.rlname[1] = ss[1];
    arg_debut(&canal);
    const auto t0 = std::chrono::steady_clock::now();
    a_dwrite();
    d_wclose(1, 0);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    _print("\nDWRITE %.4f", s);
    return 1;
}

const lisp_fonc table[] = {{u"BENCHDWRITE", benchDwrite, nullptr, ""}, {u"", nullptr, nullptr, ""}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void* packet)
{
    switch (message) {
    case cad::kInitAppMsg:
        cad::unlockApplication(packet);
        _print = print_acad;
        mode_acad = 1;
        break;
    case cad::kLoadDwgMsg: lisp_definit_table(table); break;
    case cad::kInvkSubrMsg: lisp_dispatch_table(table, 1); break;
    case cad::kUnloadAppMsg: lisp_undefinit_table(table); break;
    default: break;
    }
    return 0;
}
