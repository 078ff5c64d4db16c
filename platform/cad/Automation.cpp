// The host's automation objects (Automation.h) over the documents, plots,
// menus and profiles of the host.
#include "platform/cad/Automation.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/cad/Application.h"
#include "platform/cad/LinkTemplates.h"
#include "platform/cad/ResBuf.h"
#include "platform/cad/Menus.h"
#include "platform/cad/Plot.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/SysVars.h"
#include "platform/com/Classes.h"
#include "platform/com/Variant.h"
#include "platform/sys/files.h"
#include "platform/sys/encoding.h"

namespace cad {

// Menus.cpp: loadMenuGroup without its command-line lines.
MenuGroup* loadMenuGroupQuietly(std::u16string_view file, bool baseMenu);

namespace {

using com::Object;
using com::Ptr;
using com::Variant;

// Thrown when the menu, toolbar, document or link template behind an automation object can no
// longer be found. The noreturn attribute lets functions such as liveDocument and index() end on
// this call without a return value.
[[noreturn]] void gone() { throw com::Error(com::E_FAIL, "objet supprimé"); }
[[noreturn]] void badIndex() { throw com::Error(com::DISP_E_BADINDEX); }

// The value a property is set to.
bool boolOf(const Variant& v)
{
    // A value that does not convert leaves with the converter's own result code, so the caller
    // sees why the conversion failed. intOf and wideOf below work the same way. The setters
    // convert before they store, so a refused value leaves the old one in place.
    bool b = false;
    if (const com::HResult h = com::toBool(v, b); com::failed(h)) throw com::Error(h);
    return b;
}
int intOf(const Variant& v)
{
    std::int32_t i = 0;
    if (const com::HResult h = com::toInt32(v, i); com::failed(h)) throw com::Error(h);
    return i;
}
std::u16string wideOf(const Variant& v)
{
    std::u16string s;
    if (const com::HResult h = com::toWide(v, s); com::failed(h)) throw com::Error(h);
    return s;
}

// Builds an automation object and wraps it in a Variant. adopt takes over the reference the new
// object is born with, and p drops it on return, so from then on the Variant is what keeps the
// object alive.
template <class T, class... A>
Variant make(A&&... a)
{
    Ptr<com::Dispatch> p = Ptr<com::Dispatch>::adopt(new T(std::forward<A>(a)...));
    return Variant(p.get());
}

// Case-insensitive comparison, made on the converted narrow forms because sys::compareNoCase works
// on those. Item lookups by label, column and title go through it.
bool sameName(std::u16string_view a, std::u16string_view b)
{
    return sys::compareNoCase(sys::fromUtf16(a), sys::fromUtf16(b)) == 0;
}

// An Item argument: a position from 0 (below count), or a name (-1 then,
// with the name).
int itemIndex(Object::Call& c, int count, std::u16string& name)
{
    const Variant& v = c.arg(0);
    if (v.vt() == com::VT_BSTR) {
        name = v.str();
        return -1;
    }
    // Since -1 is the answer that means "look at name", a bad position must throw here and not be
    // returned. With a count of 3, positions 0 to 2 pass, while -1 and 3 raise DISP_E_BADINDEX.
    const int i = c.int32(0, -1);
    if (i < 0 || i >= count) badIndex();
    return i;
}

// A script may keep an automation object after its document has closed, so the stored pointer may
// dangle. It is only compared with the open documents here and not dereferenced. Go through this
// function before using a kept Document pointer.
Document* liveDocument(Document* d)
{
    for (Document* x : documents())
        if (x == d) return d;
    gone();
}

class PopupMenuObject;

// Script view of one entry of a popup menu. It owns neither the menu nor the item: both belong to
// the menu group and can vanish while a script still holds this object, so each handler starts
// with it() or index(), which prove that both still exist.
class MenuItemObject : public Object {
public:
    MenuItemObject(PopupMenu* menu, MenuItem* item) : Object(u"IAcadPopupMenuItem"), menu_(menu), item_(item)
    {
        property(u"Label", 1, [this](Call&) { return Variant(it()->label); },
                 [this](Call&, const Variant& v) { it()->label = wideOf(v); });
        property(u"Macro", 2, [this](Call&) { return Variant(it()->macro); },
                 [this](Call&, const Variant& v) { it()->macro = wideOf(v); });
        property(u"TagString", 3, [this](Call&) { return Variant(it()->tag); });
        property(u"Type", 4, [this](Call&) { return Variant(static_cast<int>(it()->type)); });
        // The call to it() validates item_ before subMenu() uses it directly. An entry without a
        // submenu raises an error instead of returning an empty object.
        property(u"SubMenu", 5, [this](Call&) {
            if (!it()->subMenu) throw com::Error(com::E_FAIL, "pas de sous-menu");
            return subMenu();
        });
        property(u"Enable", 6, [this](Call&) { return Variant(it()->enabled); },
                 [this](Call&, const Variant& v) { it()->enabled = boolOf(v); });
        property(u"Check", 7, [this](Call&) { return Variant(it()->checked); },
                 [this](Call&, const Variant& v) { it()->checked = boolOf(v); });
        property(u"Index", 8, [this](Call&) { return Variant(index()); });
        // The position is worked out at the moment of deletion. Afterwards the item is no longer
        // found in the menu, so later calls on this object end in gone().
        method(u"Delete", 9, 0, 0, [this](Call&) {
            menu_->removeItem(index());
            return Variant();
        });
    }

private:
    // Finds the item's present position by pointer comparison, without reading through item_. The
    // menu is checked first because its item list may only be walked while it is loaded. The
    // position is not stored, since other edits shift it: an item at 2 is at 1 once item 0 is
    // deleted.
    int index()
    {
        if (!menuLoaded(menu_)) gone();
        for (int k = 0; k < menu_->count(); ++k)
            if (menu_->item(k) == item_) return k;
        gone();
    }
    // index() is called only for its checks and its result is dropped. Once it returns, item_ may
    // be dereferenced.
    MenuItem* it()
    {
        index();
        return item_;
    }
    // Defined after PopupMenuObject, because make needs the complete type to construct it.
    Variant subMenu();
    // Borrowed pointers, usable only after index() or it() has succeeded in the same call.
    PopupMenu* menu_;
    MenuItem* item_;
};

// Script view of one popup menu, whether it stands in a group or is the submenu of an item.
// Handlers reach the menu through m(), which checks on each call that it is still loaded. The item
// objects made here receive the same menu pointer and repeat that check themselves.
class PopupMenuObject : public Object {
public:
    explicit PopupMenuObject(PopupMenu* menu) : Object(u"IAcadPopupMenu"), menu_(menu)
    {
        property(u"Name", 1, [this](Call&) { return Variant(m()->name()); });
        // Works on a copy, so the menu keeps its mnemonic marks: "&File" is returned as "File"
        // while Name still gives "&File".
        property(u"NameNoMnemonic", 2, [this](Call&) {
            std::u16string n = m()->name();
            std::erase(n, u'&');
            return Variant(n);
        });
        property(u"TagString", 3, [this](Call&) { return Variant(m()->tag()); });
        property(u"Count", 4, [this](Call&) { return Variant(m()->count()); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [this](Call& c) {
            std::u16string name;
            const int i = itemIndex(c, m()->count(), name);
            // A negative result means a name was given. It is compared with the label as stored,
            // mnemonic marks included, and the first matching item wins when labels repeat.
            if (i < 0) {
                for (int k = 0; k < m()->count(); ++k)
                    if (sameName(m()->item(k)->label, name)) return make<MenuItemObject>(menu_, m()->item(k));
                badIndex();
            }
            return make<MenuItemObject>(menu_, m()->item(i));
        });
        method(u"AddMenuItem", 5, 3, 0, [this](Call& c) {
            MenuItem* it = m()->addMenuItem(position(c), c.wide(1), c.wide(2));
            return make<MenuItemObject>(menu_, it);
        });
        // Returns the new submenu itself and not the entry that opens it, so a script can fill it
        // at once. The entry can be reached through Item on the parent menu.
        method(u"AddSubMenu", 6, 2, 0, [this](Call& c) {
            PopupMenu* sub = m()->addSubMenu(position(c), c.wide(1));
            return make<PopupMenuObject>(sub);
        });
        method(u"AddSeparator", 7, 1, 0, [this](Call& c) {
            MenuItem* it = m()->addSeparator(position(c));
            return make<MenuItemObject>(menu_, it);
        });
        method(u"InsertInMenuBar", 8, 1, 0, [this](Call& c) {
            if (!m()->insertInMenuBar(position(c))) throw com::Error(com::E_FAIL, "menu non placé");
            return Variant();
        });
        method(u"RemoveFromMenuBar", 9, 0, 0, [this](Call&) {
            if (!m()->removeFromMenuBar()) throw com::Error(com::E_FAIL, "menu absent de la barre");
            return Variant();
        });
        property(u"OnMenuBar", 10, [this](Call&) { return Variant(m()->onMenuBar()); });
        property(u"ShortcutMenu", 11, [this](Call&) { return Variant(m()->isShortcutMenu()); });
    }

private:
    // menu_ must not be dereferenced before menuLoaded has accepted it, as the group that owns it
    // may have been unloaded since this object was made.
    PopupMenu* m()
    {
        if (!menuLoaded(menu_)) gone();
        return menu_;
    }
    // An insertion position: from 0, past the end appends.
    static int position(Call& c)
    {
        // Only the lower bound is checked. A position beyond the last entry goes on unchanged to
        // the menu call, whereas Item refuses it.
        const int i = c.int32(0, 0);
        if (i < 0) badIndex();
        return i;
    }
    PopupMenu* menu_;
};

// Uses item_ without a check of its own, so it may only be called after it(), as the SubMenu
// property does.
Variant MenuItemObject::subMenu() { return make<PopupMenuObject>(item_->subMenu); }

// A menu group by name: looked up at each call.
MenuGroup* groupNamed(const std::u16string& name)
{
    // The group objects below keep a name instead of a pointer, so unloading a group leaves
    // nothing dangling in them. If a group of the same name is loaded again, the objects a script
    // already holds work on the new one.
    MenuGroup* g = menuGroup(name);
    if (!g) gone();
    return g;
}

// The popup menus of one group. It stores the group's name and resolves it through g() on each
// use, and find() turns a script argument into a menu of that group.
class PopupMenusObject : public Object {
public:
    explicit PopupMenusObject(std::u16string group) : Object(u"IAcadPopupMenus"), group_(std::move(group))
    {
        property(u"Count", 1, [this](Call&) { return Variant(g()->menuCount()); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [this](Call& c) { return make<PopupMenuObject>(find(c, 0)); });
        method(u"Add", 2, 1, 0, [this](Call& c) { return make<PopupMenuObject>(g()->addMenu(c.wide(0))); });
        // Argument 0 picks the menu within the group and argument 1 the place on the bar. The menu
        // is resolved first, so an unknown menu gives DISP_E_BADINDEX, while a negative or refused
        // place gives E_FAIL.
        method(u"InsertMenuInMenuBar", 3, 2, 0, [this](Call& c) {
            PopupMenu* m = find(c, 0);
            const int at = c.int32(1, 0);
            if (at < 0 || !m->insertInMenuBar(at)) throw com::Error(com::E_FAIL, "menu non placé");
            return Variant();
        });
        method(u"RemoveMenuFromMenuBar", 4, 1, 0, [this](Call& c) {
            // This position counts along the menu bar, not within the group: 0 is the first menu
            // on the bar, whatever its position in Item.
            const int at = c.int32(0, -1);
            PopupMenu* m = at >= 0 && at < menuBarCount() ? menuBarItem(at) : nullptr;
            if (!m) badIndex();
            m->removeFromMenuBar();
            return Variant();
        });
        property(u"Name", 5, [this](Call&) { return Variant(g()->name()); });
    }

private:
    MenuGroup* g() { return groupNamed(group_); }
    // Accepts a name or a position in the argument numbered arg. Both ways leave m null when
    // nothing matches, so a single test covers an unknown name, a negative position and one at or
    // past the count. The result is not null.
    PopupMenu* find(Call& c, size_t arg)
    {
        const Variant& v = c.arg(arg);
        PopupMenu* m = nullptr;
        if (v.vt() == com::VT_BSTR) {
            m = g()->menu(v.str());
        } else {
            const int i = c.int32(arg, -1);
            m = i >= 0 && i < g()->menuCount() ? g()->menu(i) : nullptr;
        }
        if (!m) badIndex();
        return m;
    }
    std::u16string group_;
};

// Script view of one toolbar. It keeps the group's name along with the toolbar pointer, because
// t() proves the pointer valid by finding it among the toolbars of that group.
class ToolbarObject : public Object {
public:
    ToolbarObject(std::u16string group, Toolbar* bar) : Object(u"IAcadToolbar"), group_(std::move(group)), bar_(bar)
    {
        property(u"Name", 1, [this](Call&) { return Variant(t()->name()); });
        property(u"TagString", 2, [this](Call&) { return Variant(t()->tag()); });
        property(u"Visible", 3, [this](Call&) { return Variant(t()->visible()); },
                 [this](Call&, const Variant& v) { t()->setVisible(boolOf(v)); });
        property(u"DockStatus", 4, [this](Call&) { return Variant(static_cast<int>(t()->dockStatus())); });
        method(u"Dock", 5, 1, 0, [this](Call& c) {
            const int side = c.int32(0, 0);
            // The range is checked before the cast, so that dock receives only values from Top to
            // Right. It relies on the sides being numbered without gaps between those two.
            if (side < Toolbar::Top || side > Toolbar::Right) throw com::Error(com::E_INVALIDARG, "côté inconnu");
            t()->dock(static_cast<Toolbar::Dock>(side));
            return Variant();
        });
        method(u"Float", 6, 3, 3, [this](Call&) {
            t()->floatAt();
            return Variant();
        });
        property(u"Count", 7, [this](Call&) { return Variant(t()->count()); });
    }

private:
    // Looks the group up by name, then searches it for the stored pointer, which is compared and
    // not read through. Either an unloaded group or a toolbar missing from it ends in gone().
    Toolbar* t()
    {
        MenuGroup* g = groupNamed(group_);
        for (int k = 0; k < g->toolbarCount(); ++k)
            if (g->toolbar(k) == bar_) return bar_;
        gone();
    }
    std::u16string group_;
    Toolbar* bar_;
};

class ToolbarsObject : public Object {
public:
    explicit ToolbarsObject(std::u16string group) : Object(u"IAcadToolbars"), group_(std::move(group))
    {
        property(u"Count", 1, [this](Call&) { return Variant(g()->toolbarCount()); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [this](Call& c) {
            std::u16string name;
            const int i = itemIndex(c, g()->toolbarCount(), name);
            // A position is already checked by itemIndex, so the null test below mainly serves the
            // lookup by name.
            Toolbar* bar = i >= 0 ? g()->toolbar(i) : g()->toolbar(name);
            if (!bar) badIndex();
            return make<ToolbarObject>(group_, bar);
        });
        method(u"Add", 2, 1, 0, [this](Call& c) { return make<ToolbarObject>(group_, g()->addToolbar(c.wide(0))); });
    }

private:
    MenuGroup* g() { return groupNamed(group_); }
    std::u16string group_;
};

class MenuGroupObject : public Object {
public:
    explicit MenuGroupObject(std::u16string name) : Object(u"IAcadMenuGroup"), name_(std::move(name))
    {
        property(u"Name", 1, [this](Call&) { return Variant(groupNamed(name_)->name()); });
        property(u"MenuFileName", 2, [this](Call&) { return Variant(groupNamed(name_)->menuFileName()); });
        // groupNamed is called for its check alone: the collection only stores the name, so
        // without it a script would get a collection for an unloaded group and fail later. Menus
        // and PopupMenus share this handler.
        auto menus = [this](Call&) {
            groupNamed(name_);
            return make<PopupMenusObject>(name_);
        };
        property(u"Menus", 3, menus);
        property(u"PopupMenus", 4, menus);
        property(u"Toolbars", 5, [this](Call&) {
            groupNamed(name_);
            return make<ToolbarsObject>(name_);
        });
        // After a successful unload this object stays alive but its calls end in gone(), unless a
        // group of the same name is loaded again.
        method(u"Unload", 6, 0, 0, [this](Call&) {
            if (!unloadMenuGroup(groupNamed(name_)->name())) gone();
            return Variant();
        });
    }

private:
    std::u16string name_;
};

class MenuGroupsObject : public Object {
public:
    MenuGroupsObject() : Object(u"IAcadMenuGroups")
    {
        property(u"Count", 1, [](Call&) { return Variant(menuGroupCount()); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [](Call& c) {
            std::u16string name;
            const int i = itemIndex(c, menuGroupCount(), name);
            MenuGroup* g = i >= 0 ? menuGroup(i) : menuGroup(name);
            if (!g) badIndex();
            // The object is given the group's own name, not the script's argument, which may have
            // been a position.
            return make<MenuGroupObject>(g->name());
        });
        method(u"Load", 2, 2, 1, [](Call& c) {
            // The quiet loader is used because the failure is reported to the script as an error
            // that names the file, so no line is wanted on the command line.
            MenuGroup* g = loadMenuGroupQuietly(c.wide(0), c.boolean(1));
            if (!g) throw com::Error(com::E_FAIL, "menu non chargé : " + c.text(0));
            return make<MenuGroupObject>(g->name());
        });
    }
};

class MenuBarObject : public Object {
public:
    MenuBarObject() : Object(u"IAcadMenuBar")
    {
        property(u"Count", 1, [](Call&) { return Variant(menuBarCount()); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [](Call& c) {
            std::u16string name;
            return make<PopupMenuObject>(menuBarItem(itemIndex(c, menuBarCount(), name)));
        });
    }
};

class PlotObject : public Object {
public:
    explicit PlotObject(Document* doc) : Object(u"IAcadPlot"), doc_(doc)
    {
        method(u"PlotToFile", 1, 2, 1, [this](Call& c) {
            const std::string path = sys::fromUtf16(c.wide(0));
            // The plot object can outlive the document it came from, so the document is checked
            // again at each plot. Failure is thrown, which means that a returned value is true.
            if (plotToFile(liveDocument(doc_), path, c.wide(1)) != RTNORM)
                throw com::Error(com::E_FAIL, "tracé impossible : " + c.text(0));
            return Variant(true);
        });
    }

private:
    Document* doc_;
};

// Script view of one open document. It stores a borrowed pointer that d() checks against the open
// documents on each call, so an object kept after Close reports that its target is gone instead of
// touching freed memory.
class DocumentObject : public Object {
public:
    explicit DocumentObject(Document* doc) : Object(u"IAcadDocument"), doc_(doc)
    {
        property(u"Name", 1, [this](Call&) { return Variant(sys::toUtf16(d()->title())); });
        property(u"FullName", 2, [this](Call&) { return Variant(sys::toUtf16(d()->fileName())); });
        // The part before the last backslash: "C:\Dwg\plan.dwg" gives "C:\Dwg", without a trailing
        // backslash. A drawing that was never saved has an empty file name, so no backslash is
        // found and the path is empty too.
        property(u"Path", 3, [this](Call&) {
            const std::string& f = d()->fileName();
            const size_t slash = f.find_last_of('\\');
            return Variant(sys::toUtf16(slash == std::string::npos ? std::string() : f.substr(0, slash)));
        });
        property(u"Plot", 4, [this](Call&) { return make<PlotObject>(d()); });
        method(u"SendCommand", 5, 1, 0, [this](Call& c) {
            // The text is queued and runs after the current command, so its effect may not be
            // visible yet when this returns. The error covers only a refusal to queue it.
            if (sendStringToExecute(d(), c.wide(0)) != RTNORM) throw com::Error(com::E_FAIL, "commande refusée");
            return Variant();
        });
        method(u"Save", 6, 0, 0, [this](Call&) {
            if (saveDocument(d()) != RTNORM) throw com::Error(com::E_FAIL, "dessin non enregistré");
            return Variant();
        });
        method(u"SaveAs", 7, 2, 1, [this](Call& c) {
            const std::string path = sys::fromUtf16(c.wide(0));
            if (saveDocumentAs(d(), path, c.int32(1, kNative)) != RTNORM)
                throw com::Error(com::E_FAIL, "dessin non enregistré : " + c.text(0));
            return Variant();
        });
        method(u"Close", 8, 2, 2, [this](Call& c) {
            Document* closing = d();
            // Argument 0 asks for a save first. Argument 1, if given, is the path to save under;
            // otherwise the drawing keeps its name. A failed save throws before closeDocument is
            // reached, so the drawing stays open and its changes are not lost.
            if (c.boolean(0)) {
                const int r = c.given(1) ? saveDocumentAs(closing, sys::fromUtf16(c.wide(1))) : saveDocument(closing);
                if (r != RTNORM) throw com::Error(com::E_FAIL, "dessin non enregistré");
            }
            closeDocument(closing);
            return Variant();
        });
        method(u"Activate", 9, 0, 0, [this](Call&) {
            activateDocument(d());
            return Variant();
        });
    }

    // For handlers that receive a document object as an argument, such as GetLinkTemplates. It
    // throws if the document has closed, so the result is an open document.
    Document* document() { return d(); }

private:
    Document* d() { return liveDocument(doc_); }
    Document* doc_;
};

// Turns a null document into an error, so callers can pass on the result of curDocument or
// newDocument untested.
Variant documentVariant(Document* d)
{
    if (!d) throw com::Error(com::E_FAIL, "aucun dessin");
    return make<DocumentObject>(d);
}

// dbConnect: key descriptions (a list of their own until a template takes
// a copy), link templates of a document.
using KeyList = std::shared_ptr<std::vector<KeyDescription>>;

// Holds a share of the list and a position, not a reference to the element, because a later Add
// may reallocate the vector. The position stays right since entries are only appended, and the
// share keeps the list alive after the collection object is released.
class KeyDescriptionObject : public Object {
public:
    KeyDescriptionObject(KeyList keys, size_t i) : Object(u"IAcadKeyDescription"), keys_(std::move(keys)), i_(i)
    {
        property(u"FieldName", 1, [this](Call&) { return Variant(k().column); });
        property(u"DataType", 2, [this](Call&) { return Variant(k().dataType); });
        property(u"ColumnSize", 3, [this](Call&) { return Variant(k().size); });
        property(u"Flags", 4, [this](Call&) { return Variant(k().flags); });
    }

private:
    KeyDescription& k() { return (*keys_)[i_]; }
    KeyList keys_;
    size_t i_;
};

// A list of key columns that scripts fill before handing it to the Add method of
// LinkTemplatesObject. Built without an argument, it starts with a new empty list of its own,
// which is how the registered class creates it.
class KeyDescriptionsObject : public Object {
public:
    explicit KeyDescriptionsObject(KeyList keys = std::make_shared<std::vector<KeyDescription>>())
        : Object(u"IAcadKeyDescriptions"), keys_(std::move(keys))
    {
        property(u"Count", 1, [this](Call&) { return Variant(static_cast<int>(keys_->size())); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [this](Call& c) {
            std::u16string name;
            const int i = itemIndex(c, static_cast<int>(keys_->size()), name);
            if (i >= 0) return make<KeyDescriptionObject>(keys_, static_cast<size_t>(i));
            for (size_t k = 0; k < keys_->size(); ++k)
                if (sameName((*keys_)[k].column, name)) return make<KeyDescriptionObject>(keys_, k);
            badIndex();
        });
        method(u"Add", 2, 4, 2, [this](Call& c) {
            KeyDescription k;
            k.column = c.wide(0);
            if (k.column.empty()) throw com::Error(com::E_INVALIDARG, "colonne sans nom");
            k.dataType = c.int32(1, 0);
            k.size = c.int32(2, 0);
            k.flags = c.int32(3, 0);
            // Appended only after each argument has been read, so a value that does not convert
            // leaves the list as it was. The returned object refers to the last position, 0 for
            // the first column added.
            keys_->push_back(k);
            return make<KeyDescriptionObject>(keys_, keys_->size() - 1);
        });
    }
    const std::vector<KeyDescription>& keys() const { return *keys_; }

private:
    KeyList keys_;
};

Database* documentDatabase(Document* d)
{
    if (!d->database()) throw com::Error(com::E_FAIL, "aucun dessin");
    return d->database();
}

// Script view of one link template, identified by document and name. It keeps no copy of the
// template: t() reads it again from the document's database for each property, so a removed
// template is noticed at the next access.
class LinkTemplateObject : public Object {
public:
    LinkTemplateObject(Document* doc, std::u16string name) : Object(u"IAcadLinkTemplate"), doc_(doc), name_(std::move(name))
    {
        property(u"Name", 1, [this](Call&) { return Variant(t().name); });
        property(u"DataSource", 2, [this](Call&) { return Variant(t().dataSource); });
        property(u"Catalog", 3, [this](Call&) { return Variant(t().catalog); });
        property(u"Schema", 4, [this](Call&) { return Variant(t().schema); });
        property(u"Table", 5, [this](Call&) { return Variant(t().table); });
        property(u"KeyDescriptions", 6, [this](Call&) {
            // The keys are copied into a new list, so adding to the returned collection does not
            // change the stored template.
            return make<KeyDescriptionsObject>(std::make_shared<std::vector<KeyDescription>>(t().keys));
        });
        property(u"LinkCount", 7, [this](Call&) {
            // Called for its checks only. It proves that the document is open and the template
            // exists before the next line uses doc_ directly.
            t();
            return Variant(linkCount(documentDatabase(doc_), name_));
        });
    }

private:
    // Two checks in order: the document must still be open before its database is asked for, then
    // the template must still be in it. The template is returned by value, so the caller holds a
    // snapshot.
    LinkTemplate t()
    {
        LinkTemplate lt;
        if (getLinkTemplate(documentDatabase(liveDocument(doc_)), name_, lt) != eOk) gone();
        return lt;
    }
    Document* doc_;
    std::u16string name_;
};

// The link templates of one document. The database is fetched through db() at each call, which
// first checks that the document is still open.
class LinkTemplatesObject : public Object {
public:
    explicit LinkTemplatesObject(Document* doc) : Object(u"IAcadLinkTemplates"), doc_(doc)
    {
        property(u"Count", 1, [this](Call&) { return Variant(static_cast<int>(linkTemplateNames(db()).size())); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [this](Call& c) {
            const std::vector<std::u16string> names = linkTemplateNames(db());
            std::u16string name;
            const int i = itemIndex(c, static_cast<int>(names.size()), name);
            if (i >= 0) return make<LinkTemplateObject>(doc_, names[static_cast<size_t>(i)]);
            LinkTemplate t;
            if (getLinkTemplate(db(), name, t) != eOk) badIndex();
            // Takes the name the lookup filled in rather than the one the script passed.
            return make<LinkTemplateObject>(doc_, t.name);
        });
        method(u"Add", 2, 6, 0, [this](Call& c) {
            LinkTemplate t;
            t.dataSource = c.wide(0);
            t.catalog = c.wide(1);
            t.schema = c.wide(2);
            t.table = c.wide(3);
            t.name = c.wide(4);
            auto* keys = dynamic_cast<KeyDescriptionsObject*>(c.arg(5).deref().object());
            // dynamic_cast gives null both for an absent object and for one of another class, so
            // either is refused as a type mismatch before the keys are read.
            if (!keys) throw com::Error(com::DISP_E_TYPEMISMATCH);
            t.keys = keys->keys();
            const ErrorStatus es = addLinkTemplate(db(), t);
            // A name already in use is told apart from the other failures: it gives E_FAIL, while
            // the rest are reported as an invalid argument.
            if (es == eDuplicateKey) throw com::Error(com::E_FAIL, "modèle de lien existant : " + c.text(4));
            if (es != eOk) throw com::Error(com::E_INVALIDARG, "modèle de lien incomplet : " + c.text(4));
            return make<LinkTemplateObject>(doc_, t.name);
        });
        method(u"Remove", 3, 1, 0, [this](Call& c) {
            const ErrorStatus es = removeLinkTemplate(db(), c.wide(0));
            // An unknown name is an index error, as in Item. Other refusals are reported as a
            // template still in use.
            if (es == eKeyNotFound) badIndex();
            if (es != eOk) throw com::Error(com::E_FAIL, "modèle de lien utilisé : " + c.text(0));
            return Variant();
        });
    }

private:
    Database* db() { return documentDatabase(liveDocument(doc_)); }
    Document* doc_;
};

// One setting shared by the DbConnect objects of the process. A function-local static is built at
// first use, and callers change it through the returned reference.
std::u16string& dataLinkFolder()
{
    static std::u16string folder = u"C:\\TAVIK_32\\Data Links";
    return folder;
}

class DbConnectObject : public Object {
public:
    DbConnectObject() : Object(u"IAcadDbConnect")
    {
        property(u"DataLinkFolder", 1,
                 [](Call&) {
                     // Reading the property creates the folder, so a script can write to the path
                     // it receives. Setting the property only stores the path.
                     sys::createDirectories(sys::fromUtf16(dataLinkFolder()));
                     return Variant(dataLinkFolder());
                 },
                 [](Call&, const Variant& v) { dataLinkFolder() = wideOf(v); });
        method(u"GetLinkTemplates", 2, 1, 1, [](Call& c) {
            Document* doc = nullptr;
            // The conditional yields a temporary Variant, whose life is extended by the reference
            // to the end of the handler. An omitted argument becomes an empty Variant and so falls
            // through to the current document.
            const Variant& v = c.given(0) ? c.arg(0).deref() : Variant();
            // An argument that holds no object also selects the current document. An object that
            // is not a document of this host is a type mismatch, not a reason to fall back.
            if (v.vt() == com::VT_DISPATCH && v.object()) {
                auto* o = dynamic_cast<DocumentObject*>(v.object());
                if (!o) throw com::Error(com::DISP_E_TYPEMISMATCH);
                doc = o->document();
            } else {
                doc = curDocument();
            }
            if (!doc) throw com::Error(com::E_FAIL, "aucun dessin");
            return make<LinkTemplatesObject>(doc);
        });
    }
};

// The dbConnect classes, entered in the registry at the first request.
void registerDbConnect()
{
    // The static's initializer runs once, so repeated requests do not register twice. If a
    // registration throws, the static stays uninitialized and the next request tries again. The
    // same ClassInfo serves both classes, so each field set for the first must be set again for
    // the second.
    static const bool done = [] {
        com::ClassInfo c;
        c.clsid = "{6D1C2A40-5B7E-4C31-9E0A-2F4B8C7D1E01}";
        c.progId = "CAO.DBConnect.16";
        c.versionIndependentProgId = "CAO.DBConnect";
        c.typeName = "DBConnect Class";
        c.factory = [] { return Ptr<com::Dispatch>::adopt(new DbConnectObject()); };
        com::registerClass(c);
        c.clsid = "{6D1C2A40-5B7E-4C31-9E0A-2F4B8C7D1E02}";
        c.progId = "CAO.KeyDescriptions.16";
        c.versionIndependentProgId = "CAO.KeyDescriptions";
        c.typeName = "KeyDescriptions Class";
        c.factory = [] { return Ptr<com::Dispatch>::adopt(new KeyDescriptionsObject()); };
        com::registerClass(c);
        return true;
    }();
    (void)done;
}

class DocumentsObject : public Object {
public:
    DocumentsObject() : Object(u"IAcadDocuments")
    {
        property(u"Count", 1, [](Call&) { return Variant(static_cast<int>(documents().size())); });
        method(u"Item", com::DISPID_VALUE, 1, 0, [](Call& c) {
            const std::vector<Document*> docs = documents();
            std::u16string name;
            const int i = itemIndex(c, static_cast<int>(docs.size()), name);
            if (i >= 0) return documentVariant(docs[static_cast<size_t>(i)]);
            // Names are matched against the title, the same text the document's Name property
            // returns, and not against the full path.
            for (Document* d : docs)
                if (sameName(sys::toUtf16(d->title()), name)) return documentVariant(d);
            badIndex();
        });
        method(u"Add", 2, 1, 1, [](Call&) { return documentVariant(newDocument()); });
        method(u"Open", 3, 2, 1, [](Call& c) {
            // Passing why makes openDocument hand over its reason instead of printing it, so it
            // can travel in the error. When no reason comes back, a general message naming the
            // file takes its place.
            std::string why;
            Document* d = openDocument(sys::fromUtf16(c.wide(0)), &why);
            if (!d) throw com::Error(com::E_FAIL, why.empty() ? "dessin illisible : " + c.text(0) : why);
            return documentVariant(d);
        });
    }
};

class FilesObject : public Object {
public:
    FilesObject() : Object(u"IAcadPreferencesFiles")
    {
        property(u"SupportPath", 1, [](Call&) {
            std::string path;
            // The separator goes in front of each folder but the first, so none trails at the end:
            // C:\A and C:\B give "C:\A;C:\B".
            for (const std::string& f : supportFolders()) path += (path.empty() ? "" : ";") + f;
            return Variant(sys::toUtf16(path));
        });
    }
};

class ProfilesObject : public Object {
public:
    ProfilesObject() : Object(u"IAcadPreferencesProfiles")
    {
        property(u"ActiveProfile", 1, [](Call&) { return Variant(currentProfile()); },
                 [](Call&, const Variant& v) {
                     if (setCurrentProfile(wideOf(v)) != eOk) throw com::Error(com::E_INVALIDARG, "profil inconnu");
                 });
        method(u"GetAllProfileNames", 2, 1, 0, [](Call& c) {
            const std::vector<std::u16string> names = profileNames();
            // One dimension with as many elements as there are profiles and a lower bound of 0, so
            // the script's indexes match k. The array goes back through argument 0, not as the
            // return value.
            com::SafeArray a(com::VT_BSTR, {{static_cast<std::uint32_t>(names.size()), 0}});
            for (size_t k = 0; k < names.size(); ++k) a.put(k, Variant(names[k]));
            c.setOut(0, Variant(std::move(a)));
            return Variant();
        });
    }
};

class PreferencesObject : public Object {
public:
    PreferencesObject() : Object(u"IAcadPreferences")
    {
        property(u"Files", 1, [](Call&) { return make<FilesObject>(); });
        property(u"Profiles", 2, [](Call&) { return make<ProfilesObject>(); });
    }
};

// The main window's state as the application object shows it.
struct WindowFacts {
    bool visible = true;
    int state = 1;
};
// Kept outside ApplicationObject because applicationObject() creates a new object at each call.
// Through this single instance, a value set on one of them is read back from the others.
WindowFacts& windowFacts()
{
    static WindowFacts w;
    return w;
}

// The root of the automation objects: scripts reach documents, menus and preferences from here. It
// has no fields of its own, as the handlers read the host's state or windowFacts() at each call.
class ApplicationObject : public Object {
public:
    ApplicationObject() : Object(u"IAcadApplication", "{070AA05D-DFC1-4E64-8379-432269B48B07}")
    {
        property(u"ActiveDocument", 1, [](Call&) { return documentVariant(curDocument()); },
                 [](Call&, const Variant& v) {
                     auto* o = dynamic_cast<DocumentObject*>(v.deref().object());
                     if (!o) throw com::Error(com::DISP_E_TYPEMISMATCH);
                     // Activate is a handler registered inside the document object, so it is
                     // invoked by name. That way the check for a closed document applies here too.
                     com::call(o, u"Activate");
                 });
        property(u"Documents", 2, [](Call&) { return make<DocumentsObject>(); });
        property(u"MenuGroups", 3, [](Call&) { return make<MenuGroupsObject>(); });
        property(u"MenuBar", 4, [](Call&) { return make<MenuBarObject>(); });
        property(u"Preferences", 5, [](Call&) { return make<PreferencesObject>(); });
        property(u"Visible", 6, [](Call&) { return Variant(windowFacts().visible); },
                 [](Call&, const Variant& v) { windowFacts().visible = boolOf(v); });
        property(u"WindowState", 7, [](Call&) { return Variant(windowFacts().state); },
                 [](Call&, const Variant& v) {
                     const int s = intOf(v);
                     // Checked before it is stored, so a refused value leaves the state unchanged:
                     // 1 to 3 pass, 0 and 4 throw.
                     if (s < 1 || s > 3) throw com::Error(com::E_INVALIDARG, "état de fenêtre inconnu");
                     windowFacts().state = s;
                 });
        property(u"Name", 8, [](Call&) { return Variant(u"cadconsole"); });
        property(u"Version", 9, [](Call&) {
            std::u16string v;
            getVarString(u"ACADVER", v);
            return Variant(v);
        });
        method(u"GetInterfaceObject", 10, 1, 0, [](Call& c) {
            // Must come before createObject, which finds classes by their registered identifiers.
            // Otherwise the first request for "CAO.DBConnect" could precede its registration.
            registerDbConnect();
            com::Ptr<com::Dispatch> o;
            const com::HResult h = com::createObject(c.text(0), o);
            if (com::failed(h)) throw com::Error(h, "classe inconnue : " + c.text(0));
            return Variant(o.get());
        });
    }
};

}  // namespace

com::Ptr<com::Dispatch> applicationObject() { return Ptr<com::Dispatch>::adopt(new ApplicationObject()); }

}  // namespace cad
