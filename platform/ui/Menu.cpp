#include "platform/ui/Menu.h"

#include "platform/ui/Driver.h"
#include "platform/ui/internal.h"

namespace ui {

bool Menu::appendItem(unsigned flags, int id, std::string_view text)
{
    Item item;
    item.flags = flags & ~MF_POPUP;
    item.id = (flags & MF_SEPARATOR) ? 0 : id;
    item.text.assign(text);
    items_.push_back(std::move(item));
    return true;
}

bool Menu::appendPopup(std::string_view text, const Menu& popup, unsigned flags)
{
    Item item;
    item.flags = (flags & ~MF_SEPARATOR) | MF_POPUP;
    item.text.assign(text);
    item.popup = std::make_shared<Menu>(popup);
    items_.push_back(std::move(item));
    return true;
}

bool Menu::insertItem(int position, unsigned flags, int id, std::string_view text)
{
    Item item;
    item.flags = flags & ~MF_POPUP;
    item.id = (flags & MF_SEPARATOR) ? 0 : id;
    item.text.assign(text);
    if (position < 0 || position > itemCount()) position = itemCount();
    items_.insert(items_.begin() + position, std::move(item));
    return true;
}

bool Menu::removeItem(int item, unsigned by)
{
    if (by & MF_BYPOSITION) {
        if (item < 0 || item >= itemCount()) return false;
        items_.erase(items_.begin() + item);
        return true;
    }
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (!(it->flags & (MF_POPUP | MF_SEPARATOR)) && it->id == item) {
            items_.erase(it);
            return true;
        }
        if (it->popup && it->popup->removeItem(item, by)) return true;
    }
    return false;
}

const Menu::Item* Menu::itemAt(int position) const
{
    return position >= 0 && position < itemCount() ? &items_[static_cast<std::size_t>(position)] : nullptr;
}

Menu::Item* Menu::findItem(int id)
{
    for (Item& i : items_) {
        if (i.popup) {
            if (Item* in = i.popup->findItem(id)) return in;
        } else if (!(i.flags & MF_SEPARATOR) && i.id == id) {
            return &i;
        }
    }
    return nullptr;
}

const Menu::Item* Menu::find(int id) const
{
    return const_cast<Menu*>(this)->findItem(id);
}

int Menu::checkItem(int id, bool on)
{
    Item* i = findItem(id);
    if (!i) return -1;
    const int old = static_cast<int>(i->flags & MF_CHECKED);
    i->flags = on ? (i->flags | MF_CHECKED) : (i->flags & ~MF_CHECKED);
    return old;
}

int Menu::enableItem(int id, bool on)
{
    Item* i = findItem(id);
    if (!i) return -1;
    const int old = static_cast<int>(i->flags & (MF_GRAYED | MF_DISABLED));
    i->flags = on ? (i->flags & ~(MF_GRAYED | MF_DISABLED)) : (i->flags | MF_GRAYED);
    return old;
}

bool Menu::setItemTextAt(int position, std::string_view text)
{
    if (position < 0 || position >= itemCount()) return false;
    items_[static_cast<std::size_t>(position)].text.assign(text);
    return true;
}

bool Menu::setItemText(int id, std::string_view text)
{
    Item* i = findItem(id);
    if (!i) return false;
    i->text.assign(text);
    return true;
}

std::string Menu::itemText(int id) const
{
    const Item* i = find(id);
    return i ? i->text : std::string();
}

std::string Menu::dump(const std::string& indent) const
{
    std::string out;
    for (const Item& i : items_) {
        if (i.flags & MF_SEPARATOR) {
            out += indent + "--\n";
            continue;
        }
        std::string line = indent;
        if (i.popup) line += "> ";
        else line += std::to_string(i.id) + " ";
        line += detail::withoutMnemonic(i.text);
        if (i.flags & MF_CHECKED) line += " [coché]";
        if (i.flags & (MF_GRAYED | MF_DISABLED)) line += " [grisé]";
        out += line + "\n";
        if (i.popup) out += i.popup->dump(indent + "  ");
    }
    return out;
}

int trackPopupMenu(const Menu& menu, unsigned flags, int x, int y, Hwnd owner)
{
    int chosen = 0;
    if (Driver* d = Driver::current()) chosen = d->chooseMenu(menu, Point{x, y});
    if (chosen) {
        const Menu::Item* item = menu.find(chosen);
        if (!item || (item->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    }
    if (flags & TPM_RETURNCMD) return chosen;
    if (chosen && owner) sys::postMessage(owner, WM_COMMAND, static_cast<WParam>(chosen), 0);
    return chosen ? 1 : 0;
}

}  // namespace ui
