#include "platform/db/workbook/Xml.h"

#include <cstring>

#include "platform/db/Error.h"
#include "platform/sys/encoding.h"

namespace db::xl {

namespace {

constexpr size_t kChunk = 256 * 1024;
constexpr size_t kMaxToken = 16u << 20;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view localName(std::string_view qname)
{
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

}  // namespace

std::string unescapeXml(std::string_view t)
{
    std::string out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r') {
            // XML reads a line end written CR LF, or CR alone, as a line feed.
            out += '\n';
            if (i + 1 < t.size() && t[i + 1] == '\n') ++i;
            continue;
        }
        if (t[i] != '&') {
            out += t[i];
            continue;
        }
        const size_t semi = t.find(';', i);
        if (semi == std::string_view::npos || semi - i > 12) {
            out += t[i];
            continue;
        }
        const std::string_view e = t.substr(i + 1, semi - i - 1);
        if (e == "lt") out += '<';
        else if (e == "gt") out += '>';
        else if (e == "amp") out += '&';
        else if (e == "quot") out += '"';
        else if (e == "apos") out += '\'';
        else if (!e.empty() && e[0] == '#') {
            unsigned long cp = 0;
            const bool hex = e.size() > 1 && (e[1] == 'x' || e[1] == 'X');
            bool ok = e.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; k < e.size() && ok; ++k) {
                const char c = e[k];
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0) ok = false;
                else cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(d);
                if (cp > 0x10FFFF) ok = false;
            }
            if (!ok) {
                out += t.substr(i, semi - i + 1);
            } else {
                sys::appendUtf8(out, static_cast<char32_t>(cp));
            }
        } else {
            out += t.substr(i, semi - i + 1);
        }
        i = semi;
    }
    return out;
}

void escapeXml(std::string& out, std::string_view text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#13;"; break;  // a reader takes a bare one for a line feed
        default:
            if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') break;  // not allowed in XML 1.0
            out += c;
        }
    }
}

XmlScan::XmlScan(ChunkReader read, std::string part, std::string file)
    : read_(std::move(read)), part_(std::move(part)), file_(std::move(file))
{
}

void XmlScan::fail(const std::string& what) const
{
    throw Error(kErrFail, "'" + file_ + "' : XML mal formé dans " + part_ + " à l'octet " + std::to_string(offset()) +
                              " (" + what + ")");
}

bool XmlScan::fill()
{
    if (eof_) return false;
    // Drop what was consumed before growing.
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
        buf_.erase(0, pos_);
        base_ += pos_;
        tok_ = tok_ >= pos_ ? tok_ - pos_ : 0;
        pos_ = 0;
    }
    const size_t old = buf_.size();
    buf_.resize(old + kChunk);
    const size_t n = read_(buf_.data() + old, kChunk);
    buf_.resize(old + n);
    if (n == 0) eof_ = true;
    return n > 0;
}

size_t XmlScan::find(std::string_view what, size_t from)
{
    for (;;) {
        const size_t at = buf_.find(what, from);
        if (at != std::string::npos) return at;
        if (buf_.size() - pos_ > kMaxToken) {
            tok_ = pos_;
            fail("élément trop long");
        }
        const size_t keep = from - pos_;
        if (!fill()) return std::string::npos;
        from = pos_ + keep;
    }
}

XmlScan::Kind XmlScan::next()
{
    selfClosing_ = false;
    cdata_ = false;
    if (pos_ >= buf_.size() && !fill()) {
        tok_ = pos_, len_ = 0;
        return kind_ = Eof;
    }
    tok_ = pos_;
    if (buf_[pos_] != '<') {
        size_t lt = find("<", pos_);
        if (lt == std::string::npos) lt = buf_.size();
        tok_ = pos_;
        len_ = lt - pos_;
        pos_ = lt;
        return kind_ = Text;
    }
    // A tag: make sure its first bytes are there.
    while (buf_.size() - pos_ < 9 && fill()) {
    }
    tok_ = pos_;
    const std::string_view head(buf_.data() + pos_, std::min<size_t>(9, buf_.size() - pos_));
    auto until = [&](std::string_view end, const char* what) {
        const size_t at = find(end, pos_ + 1);
        if (at == std::string::npos) {
            tok_ = pos_;
            fail(what);
        }
        tok_ = pos_;
        len_ = at + end.size() - pos_;
        pos_ = at + end.size();
    };
    if (head.starts_with("<!--")) {
        until("-->", "commentaire non fermé");
        return kind_ = Other;
    }
    if (head.starts_with("<![CDATA[")) {
        until("]]>", "CDATA non fermé");
        cdata_ = true;
        return kind_ = Text;
    }
    if (head.starts_with("<?")) {
        until("?>", "instruction non fermée");
        return kind_ = Other;
    }
    if (head.starts_with("<!")) {
        until(">", "déclaration non fermée");
        return kind_ = Other;
    }
    // An element tag: up to the '>' outside quotes.
    size_t i = pos_ + 1;
    char quote = 0;
    for (;;) {
        if (i >= buf_.size()) {
            const size_t keep = i - pos_;
            if (keep > kMaxToken) fail("élément trop long");
            if (!fill()) {
                tok_ = pos_;
                fail(quote ? "guillemet non fermé" : "balise non fermée");
            }
            i = pos_ + keep;
            continue;
        }
        const char c = buf_[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        } else if (c == '<') {
            tok_ = pos_;
            fail("'<' dans une balise");
        }
        ++i;
    }
    tok_ = pos_;
    len_ = i + 1 - pos_;
    pos_ = i + 1;
    if (len_ >= 3 && buf_[tok_ + 1] == '/') return kind_ = End;
    selfClosing_ = buf_[tok_ + len_ - 2] == '/';
    if (len_ < 3 || isSpace(buf_[tok_ + 1])) fail("nom d'élément manquant");
    return kind_ = Start;
}

std::string_view XmlScan::name() const
{
    std::string_view r = raw();
    size_t i = r.size() > 1 && r[1] == '/' ? 2 : 1;
    size_t j = i;
    while (j < r.size() && !isSpace(r[j]) && r[j] != '>' && r[j] != '/') ++j;
    return localName(r.substr(i, j - i));
}

bool XmlScan::attr(std::string_view want, std::string& value) const
{
    std::string_view r = raw();
    size_t i = 1;
    while (i < r.size() && !isSpace(r[i]) && r[i] != '>' && r[i] != '/') ++i;
    for (;;) {
        while (i < r.size() && isSpace(r[i])) ++i;
        if (i >= r.size() || r[i] == '>' || r[i] == '/') return false;
        size_t j = i;
        while (j < r.size() && r[j] != '=' && !isSpace(r[j]) && r[j] != '>') ++j;
        const std::string_view key = r.substr(i, j - i);
        while (j < r.size() && isSpace(r[j])) ++j;
        if (j >= r.size() || r[j] != '=') return false;
        ++j;
        while (j < r.size() && isSpace(r[j])) ++j;
        if (j >= r.size() || (r[j] != '"' && r[j] != '\'')) return false;
        const char q = r[j];
        const size_t end = r.find(q, j + 1);
        if (end == std::string_view::npos) return false;
        if (localName(key) == want && key.find("xmlns") != 0) {
            value = unescapeXml(r.substr(j + 1, end - j - 1));
            return true;
        }
        i = end + 1;
    }
}

std::string XmlScan::text() const
{
    if (cdata_) {
        std::string out;
        const std::string_view t = raw().substr(9, len_ - 12);
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] != '\r') out += t[i];
            else if (i + 1 == t.size() || t[i + 1] != '\n') out += '\n';
        }
        return out;
    }
    return unescapeXml(raw());
}

}  // namespace db::xl
