// The plug-in's dispatcher with one function, BENCHSOMME: it walks its
// arguments and returns their sum and count as a pending list.
#include "platform/cad/Application.h"
#include "platform/cad/Lisp.h"
#include "wyn/host/Arguments.h"
#include "wyn/host/Lisp.h"
#include "wyn/host/Wyn.h"

namespace {

int benchSomme()
{
    double somme = 0;
    int16_t n = 0;
    void* v = nullptr;
    for (int t; (t = arg_suivant(&v)) != cad::RTNIL; ++n)
        somme += t == cad::RTREAL ? *static_cast<double*>(v) : t == cad::RTSHORT ? *static_cast<int16_t*>(v) : 0;
    res_ajoute(cad::RTREAL, &somme);
    res_ajoute(cad::RTSHORT, &n);
    return 1;
}

const lisp_fonc table[] = {{u"BENCHSOMME", benchSomme, nullptr, ""}, {u"", nullptr, nullptr, ""}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int message, void* packet)
{
    switch (message) {
    case cad::kInitAppMsg:
        cad::unlockApplication(packet);
        _print = print_acad;
        break;
    case cad::kLoadDwgMsg: lisp_definit_table(table); break;
    case cad::kInvkSubrMsg: lisp_dispatch_table(table, 1); break;
    case cad::kUnloadAppMsg: lisp_undefinit_table(table); break;
    default: break;
    }
    return 0;
}
