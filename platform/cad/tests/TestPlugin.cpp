// A plug-in for the host's tests: it reports each application message,
// registers commands and LISP functions, and answers them.
#include "platform/cad/Application.h"
#include "platform/cad/Commands.h"
#include "platform/cad/Database.h"
#include "platform/cad/Editor.h"
#include "platform/cad/Entities.h"
#include "platform/cad/Lisp.h"
#include "platform/cad/SymbolTables.h"
#include "platform/sys/keystate.h"

#include <thread>

namespace {

void describe(const cad::ResBuf* rb)
{
    for (; rb; rb = rb->rbnext) {
        switch (rb->restype) {
        case cad::RTSHORT: cad::printOut(" short:%d", rb->resval.rint); break;
        case cad::RTLONG: cad::printOut(" long:%d", rb->resval.rlong); break;
        case cad::RTREAL: cad::printOut(" real:%.3f", rb->resval.rreal); break;
        case cad::RTSTR: cad::printText(u" str:" + std::u16string(rb->resval.rstring)); break;
        case cad::RTPOINT: case cad::RT3DPOINT:
            cad::printOut(" point%d:%.1f,%.1f,%.1f", rb->restype == cad::RTPOINT ? 2 : 3, rb->resval.rpoint[0],
                          rb->resval.rpoint[1], rb->resval.rpoint[2]);
            break;
        case cad::RTENAME: cad::printOut(" ename"); break;
        case cad::RTPICKS: cad::printOut(" picks"); break;
        case cad::RTLB: cad::printOut(" ("); break;
        case cad::RTLE: cad::printOut(" )"); break;
        case cad::RTDOTE: cad::printOut(" ."); break;
        case cad::RTNIL: cad::printOut(" nil"); break;
        case cad::RTT: cad::printOut(" T"); break;
        default: cad::printOut(" code:%d", rb->restype);
        }
    }
}

void tstCmd()
{
    int i = 0;
    cad::Point3 p;
    std::u16string kw;
    if (cad::getInt(u"\nEntier : ", i) != cad::RTNORM) return;
    if (cad::getPoint(nullptr, u"\nPoint : ", p) != cad::RTNORM) return;
    cad::initGet(0, u"Oui Non _Yes No");
    if (cad::getKword(u"\nOui/Non : ", kw) != cad::RTNORM) return;
    cad::printOut("\nTSTCMD %d %.1f,%.1f ", i, p.x, p.y);
    cad::printText(kw);
}

void tstSend()
{
    cad::sendStringToExecute(cad::curDocument(), u"(princ \"apres\") ");
    cad::printOut("\npendant");
}

// Adds a line, then asks a number: a bad answer fails the command.
void tstBad()
{
    auto* l = new cad::Line({0, 0, 0}, {1, 1, 0});
    cad::ObjectPtr<cad::BlockTableRecord> ms(cad::workingDatabase()->modelSpaceId(), cad::OpenMode::Write);
    ms->appendEntity(l);
    ms->close();
    int n;
    cad::getInt(u"\nNombre : ", n);
}

void onIdle() { cad::printOut("\nIDLE"); }

// What a worker thread watching the abort keys would see.
void abortKeys()
{
    int seen = 0;
    std::thread([&] {
        const bool brk = sys::getAsyncKeyState(sys::VK_CANCEL) & 1, alt = sys::getAsyncKeyState(sys::VK_MENU) & 1;
        seen = brk && alt;
    }).join();
    seen ? cad::retT() : cad::retNil();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int acrxEntryPoint(int msg, void* pkt)
{
    cad::printOut("\nMSG %d", msg);
    switch (msg) {
    case cad::kInitAppMsg:
        cad::unlockApplication(pkt);
        cad::registerAppMDIAware(pkt);
        cad::registerOnIdle(onIdle);
        cad::addCommand(u"TSTGRP", u"TSTCMD", u"TSTCMD", cad::kCmdModal, tstCmd);
        cad::addCommand(u"TSTGRP", u"TSTSEND", u"TSTSEND", cad::kCmdModal, tstSend);
        cad::addCommand(u"TSTGRP", u"TSTBAD", u"TSTBAD", cad::kCmdModal, tstBad);
        cad::setFunHelp(u"TSTCMD", u"C:\\TAVIK_32\\aide.chm", u"tstcmd", 0);
        break;
    case cad::kLoadDwgMsg:
        cad::defun(u"TSTECHO", 0);
        cad::defun(u"TSTSUM", 1);
        cad::defun(u"TSTABORT", 2);
        break;
    case cad::kInvkSubrMsg:
        if (cad::getFunCode() == 2) {
            abortKeys();
        } else if (cad::getFunCode() == 0) {
            cad::printOut("\nARGS");
            describe(cad::getArgs());
            cad::retList(cad::getArgs());
        } else {
            double s = 0;
            for (auto* r = cad::getArgs(); r; r = r->rbnext)
                s += r->restype == cad::RTSHORT ? r->resval.rint : r->restype == cad::RTREAL ? r->resval.rreal : 0;
            cad::retReal(s);
        }
        break;
    case cad::kUnloadAppMsg:
        cad::removeGroup(u"TSTGRP");
        cad::undef(u"TSTECHO", 0);
        cad::undef(u"TSTSUM", 1);
        break;
    default: break;
    }
    return 0;
}
