#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/sys/clipboard.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"
#include "platform/sys/registry.h"
#include "platform/ui/Print.h"
#include "platform/web/Internal.h"

namespace web {

using namespace detail;

namespace {

struct Setup {
    std::string header = "&w&bPage &p sur &P", footer = "&u&b&d";
    double left = 0.75, right = 0.75, top = 0.75, bottom = 0.75;  // inches
    bool shrink = true, landscape = false;
    double paperWidth = 8.2677, paperHeight = 11.6929;  // A4
};

double inches(const std::string& text, double byDefault)
{
    if (text.empty()) return byDefault;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() && v >= 0 && v < 20 ? v : byDefault;
}

Setup readSetup()
{
    Setup s;
    sys::RegKey k;
    if (sys::RegKey::open(sys::RegRoot::CurrentUser, pageSetupKey(), k) != sys::kErrorSuccess) return s;
    std::string v;
    if (k.getString("header", v) == 0) s.header = v;
    if (k.getString("footer", v) == 0) s.footer = v;
    if (k.getString("margin_left", v) == 0) s.left = inches(v, s.left);
    if (k.getString("margin_right", v) == 0) s.right = inches(v, s.right);
    if (k.getString("margin_top", v) == 0) s.top = inches(v, s.top);
    if (k.getString("margin_bottom", v) == 0) s.bottom = inches(v, s.bottom);
    if (k.getString("Shrink_To_Fit", v) == 0) s.shrink = !sys::equalsNoCase(v, "no");
    if (k.getString("orientation", v) == 0) s.landscape = v == "2";
    if (k.getString("paper_size", v) == 0) {
        const struct {
            const char* name;
            double w, h;
        } kPapers[] = {{"A4", 8.2677, 11.6929}, {"A3", 11.6929, 16.5354}, {"A5", 5.8268, 8.2677},
                       {"Letter", 8.5, 11}, {"Legal", 8.5, 14}};
        for (const auto& p : kPapers)
            if (sys::equalsNoCase(v, p.name)) {
                s.paperWidth = p.w;
                s.paperHeight = p.h;
            }
    }
    return s;
}

std::string escape(std::string_view t)
{
    std::string out;
    for (char c : t) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// A header or footer of the page setup as the browser's template: "&b"
// starts the next part (left, then centre and right, or left and right).
std::string pageTemplate(const std::string& codes)
{
    std::vector<std::string> parts(1);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] != '&' || i + 1 >= codes.size()) {
            parts.back() += escape(std::string(1, codes[i]));
            continue;
        }
        const char c = codes[++i];
        switch (c) {
        case 'w': parts.back() += "<span class=\"title\"></span>"; break;
        case 'u': parts.back() += "<span class=\"url\"></span>"; break;
        case 'd': case 'D': case 't': case 'T': parts.back() += "<span class=\"date\"></span>"; break;
        case 'p': parts.back() += "<span class=\"pageNumber\"></span>"; break;
        case 'P': parts.back() += "<span class=\"totalPages\"></span>"; break;
        case 'b': parts.emplace_back(); break;
        case '&': parts.back() += "&amp;"; break;
        default: parts.back() += escape(std::string(1, c)); break;
        }
    }
    if (parts.size() == 2) parts.insert(parts.begin() + 1, std::string());
    const char* align[] = {"left", "center", "right"};
    std::string out = "<div style=\"font-size:9px;width:100%;display:flex;margin:0 0.4in;\">";
    for (std::size_t i = 0; i < 3; ++i)
        out += "<span style=\"flex:1;text-align:" + std::string(align[i]) + "\">" + (i < parts.size() ? u8(parts[i]) : "") +
               "</span>";
    return out + "</div>";
}

std::string fileName(std::string name)
{
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            c = '_';
    return name.empty() ? std::string("page") : name;
}

}  // namespace

const char* pageSetupKey()
{
    return "Software\\Microsoft\\Internet Explorer\\PageSetup";
}

HResult Page::printToPdf(std::string& path, std::string_view name)
{
    path = ui::printFolder() + "\\" + fileName(name.empty() ? title() : std::string(name)) + ".pdf";
    if (s_->inCall) {
        std::weak_ptr<PageState> w = s_;
        const std::string n(name);
        s_->deferred.push_back([w, n] {
            std::string p;
            if (auto s = w.lock())
                if (s->owner) s->owner->printToPdf(p, n);
        });
        return com::S_OK;
    }
    const Setup s = readSetup();
    const bool headers = !s.header.empty() || !s.footer.empty();
    json r;
    HResult h = s_->call("Page.printToPDF",
                         {{"landscape", s.landscape},
                          {"displayHeaderFooter", headers},
                          {"headerTemplate", pageTemplate(s.header)},
                          {"footerTemplate", pageTemplate(s.footer)},
                          {"printBackground", true},
                          {"scale", 1.0},
                          {"paperWidth", s.paperWidth},
                          {"paperHeight", s.paperHeight},
                          {"marginTop", s.top},
                          {"marginBottom", s.bottom},
                          {"marginLeft", s.left},
                          {"marginRight", s.right},
                          {"preferCSSPageSize", !s.shrink}},
                         &r, 60000);
    if (com::failed(h)) return h;
    sys::createDirectories(ui::printFolder());
    if (!sys::replaceFile(path, base64Decode(r.value("data", std::string())))) return com::E_FAIL;
    return com::S_OK;
}

HResult Page::execCommand(int command, int /*option*/)
{
    switch (command) {
    case OLECMDID_PRINT:
    case OLECMDID_PRINTPREVIEW: {
        std::string path;
        return printToPdf(path);
    }
    case OLECMDID_PAGESETUP:
        return com::S_OK;  // the setup printing uses is the one kept in the registry
    case OLECMDID_SAVEAS: {
        std::string html;
        const HResult h = documentHtml(html);
        if (com::failed(h)) return h;
        sys::createDirectories(ui::printFolder());
        return sys::replaceFile(ui::printFolder() + "\\" + fileName(title()) + ".htm", html) ? com::S_OK : com::E_FAIL;
    }
    case OLECMDID_SELECTALL:
        return runScript("document.execCommand('selectAll');0");
    case OLECMDID_COPY: {
        com::Variant v;
        const HResult h = runScript("String(window.getSelection())", &v);
        if (com::failed(h)) return h;
        if (!sys::openClipboard(0)) return com::E_FAIL;
        sys::emptyClipboard();
        sys::setClipboardData(sys::CF_TEXT, v.narrow());
        sys::closeClipboard();
        return com::S_OK;
    }
    case OLECMDID_REFRESH:
        return s_->call("Page.reload", json::object());
    case OLECMDID_STOP:
        return s_->call("Page.stopLoading", json::object());
    default:
        return com::OLECMDERR_E_NOTSUPPORTED;
    }
}

}  // namespace web
