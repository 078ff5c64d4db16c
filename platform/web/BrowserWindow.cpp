#include "platform/web/BrowserWindow.h"

#include <mutex>

#include "platform/sys/window.h"

namespace web {

namespace {

constexpr const char* kClass = "TavikBrowserWindow";

}  // namespace

BrowserWindow::BrowserWindow(int width, int height)
{
    static std::once_flag once;
    std::call_once(once, [] { sys::registerClass(kClass, reinterpret_cast<sys::WindowProc>(&BrowserWindow::proc)); });
    page_ = std::make_unique<Page>(width, height);
    hwnd_ = sys::createWindow(kClass, "about:blank", sys::WS_OVERLAPPEDWINDOW, sys::Rect{0, 0, width, height});
    if (hwnd_) sys::setWindowData(hwnd_, this);
}

BrowserWindow::~BrowserWindow()
{
    quit();
}

std::intptr_t BrowserWindow::proc(std::uint32_t h, unsigned message, std::uintptr_t w, std::intptr_t l)
{
    auto* self = static_cast<BrowserWindow*>(sys::getWindowData(h));
    if (message == sys::WM_CLOSE) {
        sys::destroyWindow(h);
        return 0;
    }
    if (message == sys::WM_DESTROY && self) {
        sys::setWindowData(h, nullptr);
        self->hwnd_ = 0;
        if (self->onEnded_) self->onEnded_();
        self->page_.reset();
        return 0;
    }
    return sys::defWindowProc(h, message, w, l);
}

bool BrowserWindow::alive() const
{
    return hwnd_ && page_ && page_->alive();
}

HResult BrowserWindow::navigate(std::string_view target, std::string_view frame)
{
    if (!alive()) return com::RPC_E_DISCONNECTED;
    if (frame.empty()) return page_->navigate(target);
    // A named target: the frame or window of that name, by the page's own
    // rule (a new window when none has it).
    com::Variant none;
    return page_->callFunction("open", {com::Variant::text(addressOf(target)), com::Variant::text(std::string(frame))},
                               &none);
}

HResult BrowserWindow::waitReady(int timeoutMs)
{
    if (!alive()) return com::RPC_E_DISCONNECTED;
    const HResult h = page_->waitFor(Complete, timeoutMs);
    if (com::succeeded(h) && hwnd_) sys::setWindowText(hwnd_, page_->title());
    return h;
}

bool BrowserWindow::busy()
{
    return alive() && page_->readyState() != Complete;
}

ReadyState BrowserWindow::readyState()
{
    return alive() ? page_->readyState() : Uninitialized;
}

bool BrowserWindow::visible() const
{
    return hwnd_ && sys::isWindowVisible(hwnd_);
}

void BrowserWindow::setVisible(bool on)
{
    if (hwnd_) sys::showWindow(hwnd_, on ? sys::SW_SHOW : sys::SW_HIDE);
}

HResult BrowserWindow::stop()
{
    return alive() ? page_->execCommand(OLECMDID_STOP) : com::RPC_E_DISCONNECTED;
}

void BrowserWindow::quit()
{
    if (hwnd_) sys::destroyWindow(hwnd_);  // ends the page
    hwnd_ = 0;
    if (page_ && onEnded_) onEnded_();
    page_.reset();
}

void BrowserWindow::onEnded(std::function<void()> handler)
{
    onEnded_ = std::move(handler);
}

std::uint32_t BrowserWindow::handle() const
{
    return hwnd_;
}

Page* BrowserWindow::page()
{
    return page_.get();
}

}  // namespace web
