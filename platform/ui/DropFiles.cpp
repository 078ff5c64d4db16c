/*
 * Keeps dropped-file records behind integer handles. makeDrop allocates a record and enters it in
 * one shared set, the two readers look it up there, and dragFinish takes it out and deletes it.
 */
#include "platform/ui/DropFiles.h"

#include <memory>
#include <set>

namespace ui {

namespace {

struct Drop {
    std::vector<std::string> files;
    Point at;
};

// Live drops: a handle is checked before it is read.
std::set<Drop*>& drops()
{
    static std::set<Drop*> s;
    return s;
}

// Compares the pointer value with the set and does not dereference it.
Drop* live(WParam h)
{
    auto* d = reinterpret_cast<Drop*>(h);
    return drops().count(d) ? d : nullptr;
}

}  // namespace

WParam makeDrop(std::vector<std::string> files, Point client)
{
    auto* d = new Drop{std::move(files), client};
    drops().insert(d);
    return reinterpret_cast<WParam>(d);
}

std::vector<std::string> droppedFiles(WParam drop)
{
    const Drop* d = live(drop);
    return d ? d->files : std::vector<std::string>{};
}

Point dropPoint(WParam drop)
{
    const Drop* d = live(drop);
    return d ? d->at : Point{};
}

void dragFinish(WParam drop)
{
    if (Drop* d = live(drop)) {
        drops().erase(d);
        delete d;
    }
}

}  // namespace ui
