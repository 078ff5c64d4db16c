// BrowserWindow: a page in a top-level window of the bus, as the suite
// drives a separate browser window: navigate (into a named frame or window
// too), busy, ready state, visible, stop, quit, its window handle. Closing
// the window (WM_CLOSE, or destroying it) ends its page; the object then
// answers as a browser that has gone (alive() false, calls failing with
// RPC_E_DISCONNECTED).
// Threads: the window and its page belong to the thread that made them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/web/Page.h"
#include "platform/web/api.h"

namespace web {

class WEB_API BrowserWindow {
public:
    // A hidden window titled after its page, of the given size.
    explicit BrowserWindow(int width = 1024, int height = 768);
    ~BrowserWindow();  // quits
    BrowserWindow(const BrowserWindow&) = delete;
    BrowserWindow& operator=(const BrowserWindow&) = delete;

    bool alive() const;
    // Starts loading a Windows path or URL without waiting; with a target,
    // in the frame or window of that name (a new window opened by the page
    // when it has none).
    HResult navigate(std::string_view pathOrUrl, std::string_view target = {});
    // Waits until the page is complete (E_TIMEOUT otherwise).
    HResult waitReady(int timeoutMs);
    bool busy();
    ReadyState readyState();
    bool visible() const;
    void setVisible(bool on);
    HResult stop();
    void quit();
    std::uint32_t handle() const;  // 0 once ended
    Page* page();                  // null once ended
    // Told when the window ends (closed by the user or quit), just before
    // its page goes.
    void onEnded(std::function<void()> handler);

private:
    static std::intptr_t proc(std::uint32_t h, unsigned message, std::uintptr_t w, std::intptr_t l);
    void ended();
    std::uint32_t hwnd_ = 0;
    std::unique_ptr<Page> page_;
    std::function<void()> onEnded_;
};

}  // namespace web
