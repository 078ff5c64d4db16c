#include "platform/sys/window.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/web/Internal.h"

namespace web {

// The page as a page pane sees it.
struct PaneView : ui::PageView {
    Page& page;
    explicit PaneView(Page& p) : page(p) {}
    std::string address() override { return page.address(); }
    std::string title() override { return page.title(); }
    int readyState() override { return page.readyState(); }
    // Posted, not waited for: a page that is loading answers late, and the
    // browser takes its session's commands in order, so the next picture
    // already has the new size.
    void resize(int width, int height) override
    {
        PageState& s = *page.state();
        if (width <= 0 || height <= 0 || (width == s.width && height == s.height)) return;
        s.width = width;
        s.height = height;
        if (com::succeeded(s.check()))
            s.browser->post("Emulation.setDeviceMetricsOverride",
                            {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}},
                            s.session);
    }
    bool loading() override { return page.state()->loading(); }
    // A round trip of tens of milliseconds that a headless run mostly never
    // looks at: taken when the pane's canvas is read, of the page as it is
    // then; none for a page gone or loading by then, as the pane paints
    // none while its page loads (the load's end repaints it).
    std::function<std::string()> picture() override
    {
        return [w = std::weak_ptr<PageState>(page.state())] {
            std::string png;
            const std::shared_ptr<PageState> s = w.lock();
            if (s && s->owner && !s->loading()) s->owner->screenshot(png);
            return png;
        };
    }
    bool mouse(std::string_view element, int clicks, int button, unsigned modifiers) override
    {
        const unsigned m = ((modifiers & ui::kCtrl) ? kCtrl : 0) | ((modifiers & ui::kShift) ? kShift : 0) |
                           ((modifiers & ui::kAlt) ? kAlt : 0);
        return com::succeeded(page.mouseAt(element, clicks, button, m));
    }
    bool type(std::string_view element, std::string_view text) override
    {
        return com::succeeded(page.typeInto(element, text));
    }
};

void PageState::loadingOver()
{
    if (pane && sys::isWindow(pane) && ui::PagePane(pane).view() == view.get()) ui::PagePane(pane).invalidate();
}

void Page::showIn(std::uint32_t pane)
{
    if (s_->pane && sys::isWindow(s_->pane) && ui::PagePane(s_->pane).view() == s_->view.get())
        ui::PagePane(s_->pane).setView(nullptr);
    s_->pane = pane;
    if (!pane) {
        s_->view.reset();
        return;
    }
    if (!s_->view) s_->view = std::make_shared<PaneView>(*this);
    ui::PagePane(pane).setView(s_->view.get());
}

}  // namespace web
