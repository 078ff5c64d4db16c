// Shape files (Shapes.h): the text form compiled into strokes.
#include "platform/cad/Shapes.h"

#include <cmath>

#include "platform/cad/Editor.h"
#include "platform/cad/Internal.h"
#include "platform/cad/Profiles.h"
#include "platform/cad/TextFiles.h"
#include "platform/sys/encoding.h"
#include "platform/sys/files.h"

namespace cad {

namespace {

std::string trim(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '(' || s[a] == ')')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '(' || s[b - 1] == ')')) --b;
    return std::string(s.substr(a, b - a));
}

// A shape definition byte: decimal, or hexadecimal after a leading 0.
bool octetForme(const std::string& t, int& v)
{
    if (t.empty()) return false;
    size_t p = 0;
    bool neg = false;
    if (t[0] == '-' || t[0] == '+') neg = t[0] == '-', p = 1;
    if (p >= t.size()) return false;
    const bool hex = t[p] == '0' && t.size() - p > 1;
    long long x = 0;
    for (size_t k = p; k < t.size(); ++k) {
        const char c = t[k];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        x = x * (hex ? 16 : 10) + d;
        if (x > 255) return false;
    }
    v = static_cast<int>(neg ? -x : x);
    return v >= -128;
}

const double kDir[16][2] = {{1, 0},   {1, .5},   {1, 1},   {.5, 1},  {0, 1},  {-.5, 1}, {-1, 1}, {-1, .5},
                            {-1, 0},  {-1, -.5}, {-1, -1}, {-.5, -1}, {0, -1}, {.5, -1}, {1, -1}, {1, -.5}};

// Runs a shape's bytes into strokes.
class Pen {
public:
    explicit Pen(const std::vector<ShapeDef>* all) : all_(all) {}
    void run(const std::vector<uint8_t>& b, int depth, std::vector<std::vector<Point3>>& out)
    {
        size_t i = 0;
        auto next = [&](int& v) {
            if (i >= b.size()) return false;
            v = b[i++];
            return true;
        };
        auto snext = [&](int& v) {
            if (!next(v)) return false;
            if (v > 127) v -= 256;
            return true;
        };
        bool skip = false;
        while (i < b.size() && out.size() < 10000) {
            const size_t at = i;
            const int c = b[i++];
            if (skip) {  // the command after 14 is for vertical text
                skip = false;
                skipCommand(b, at, i);
                continue;
            }
            int x = 0, y = 0, z = 0;
            switch (c) {
            case 0: return;
            case 1: down_ = true; start(out); break;
            case 2: down_ = false; break;
            case 3: if (!next(x) || x == 0) return; scale_ /= x; break;
            case 4: if (!next(x)) return; scale_ *= x; break;
            case 5: if (stack_.size() < 4) stack_.push_back(at_); break;
            case 6:
                if (stack_.empty()) break;
                at_ = stack_.back();
                stack_.pop_back();
                if (down_) start(out);
                break;
            case 7: {
                if (!next(x)) return;
                if (depth < 8 && all_)
                    for (const ShapeDef& s : *all_)
                        if (s.number == x) {
                            const double keep = scale_;
                            run(s.bytes, depth + 1, out);
                            scale_ = keep;
                            break;
                        }
                break;
            }
            case 8:
                if (!snext(x) || !snext(y)) return;
                move(x, y, out);
                break;
            case 9:
                for (;;) {
                    if (!snext(x) || !snext(y)) return;
                    if (x == 0 && y == 0) break;
                    move(x, y, out);
                }
                break;
            case 10: {
                if (!next(x) || !snext(y)) return;
                const int so = (std::abs(y) >> 4) & 7, n = std::abs(y) & 7;
                const double a0 = so * kPi / 4, sweep = (n ? n : 8) * kPi / 4 * (y < 0 ? -1 : 1);
                arc(x * scale_, a0, sweep, out);
                break;
            }
            case 11: {
                int s0 = 0, s1 = 0, rh = 0, rl = 0, f = 0;
                if (!next(s0) || !next(s1) || !next(rh) || !next(rl) || !snext(f)) return;
                const int so = (std::abs(f) >> 4) & 7, n = std::abs(f) & 7;
                const double dirn = f < 0 ? -1 : 1;
                const double a0 = so * kPi / 4 + dirn * s0 * kPi / 4 / 256;
                const double a1 = (so + dirn * ((n ? n : 8) - 1)) * kPi / 4 + dirn * s1 * kPi / 4 / 256;
                arc((rh * 256 + rl) * scale_, a0, a1 - a0, out);
                break;
            }
            case 12:
                if (!snext(x) || !snext(y) || !snext(z)) return;
                bulge(x, y, z, out);
                break;
            case 13:
                for (;;) {
                    if (!snext(x) || !snext(y)) return;
                    if (x == 0 && y == 0) break;
                    if (!snext(z)) return;
                    bulge(x, y, z, out);
                }
                break;
            case 14: skip = true; break;
            default: {
                const int len = c >> 4, d = c & 15;
                move(len * kDir[d][0], len * kDir[d][1], out);
                break;
            }
            }
        }
    }

private:
    // Passes over one command (after a 14).
    static void skipCommand(const std::vector<uint8_t>& b, size_t at, size_t& i)
    {
        auto pairs = [&](bool withBulge) {
            while (i + 1 < b.size()) {
                const bool end = b[i] == 0 && b[i + 1] == 0;
                i += 2;
                if (end) return;
                if (withBulge) ++i;
            }
            i = b.size();
        };
        switch (b[at]) {
        case 3: case 4: case 7: i += 1; break;
        case 8: case 10: i += 2; break;
        case 11: i += 5; break;
        case 12: i += 3; break;
        case 9: pairs(false); break;
        case 13: pairs(true); break;
        default: break;
        }
        if (i > b.size()) i = b.size();
    }
    void start(std::vector<std::vector<Point3>>& out)
    {
        if (out.empty() || !open_) out.emplace_back();
        out.back() = {at_};
        open_ = true;
    }
    void lineTo(const Point3& p, std::vector<std::vector<Point3>>& out)
    {
        if (down_) {
            if (!open_) start(out);
            out.back().push_back(p);
        } else {
            open_ = false;
        }
        at_ = p;
    }
    void move(double dx, double dy, std::vector<std::vector<Point3>>& out)
    {
        lineTo({at_.x + dx * scale_, at_.y + dy * scale_, 0}, out);
    }
    void arc(double r, double a0, double sweep, std::vector<std::vector<Point3>>& out)
    {
        const Point3 c{at_.x - r * std::cos(a0), at_.y - r * std::sin(a0), 0};
        const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 16))));
        for (int k = 1; k <= steps; ++k) {
            const double a = a0 + sweep * k / steps;
            lineTo({c.x + r * std::cos(a), c.y + r * std::sin(a), 0}, out);
        }
    }
    void bulge(int dx, int dy, int b, std::vector<std::vector<Point3>>& out)
    {
        const Point3 to{at_.x + dx * scale_, at_.y + dy * scale_, 0};
        const double bl = b / 127.0;
        if (bl == 0) {
            lineTo(to, out);
            return;
        }
        // The arc of bulge bl from here to there: sweep 4 atan(bl).
        const double sweep = 4 * std::atan(bl), chord = std::hypot(to.x - at_.x, to.y - at_.y);
        if (chord == 0) return;
        const double r = chord / (2 * std::sin(std::fabs(sweep) / 2));
        const double mx = (at_.x + to.x) / 2, my = (at_.y + to.y) / 2;
        const double ux = -(to.y - at_.y) / chord, uy = (to.x - at_.x) / chord;  // left of the chord
        // Centre on the left of the chord for a counter-clockwise arc.
        const double d = std::sqrt(std::max(0.0, r * r - chord * chord / 4)) * (std::fabs(sweep) > kPi ? -1 : 1);
        const double sgn = sweep > 0 ? 1 : -1;
        const Point3 ctr{mx + ux * d * sgn, my + uy * d * sgn, 0};
        arc(r, std::atan2(at_.y - ctr.y, at_.x - ctr.x), sweep, out);
        at_ = to;
    }

    const std::vector<ShapeDef>* all_;
    Point3 at_{0, 0, 0};
    double scale_ = 1;
    bool down_ = true, open_ = false;
    std::vector<Point3> stack_;
};

}  // namespace

ErrorStatus compileShapes(std::string_view text, std::vector<ShapeDef>& out, std::string* why)
{
    out.clear();
    int lineNo = 0, left = 0;
    auto fail = [&](const std::string& what) {
        if (why) *why = "ligne " + std::to_string(lineNo) + " : " + what;
        out.clear();
        return eInvalidInput;
    };
    for (const TextLine& raw : commentedLines(text)) {
        lineNo = raw.number;
        const std::string line = trim(raw.text);
        if (line.empty()) continue;
        std::vector<std::string> fields;
        for (std::string_view f : commaFields(line)) fields.push_back(trim(f));
        if (line[0] == '*') {
            if (left > 0) return fail("forme précédente incomplète");
            ShapeDef s;
            int64_t number = 0, bytes = 0;
            if (fields.size() < 2 || !parseInt(fields[0].substr(1), number) || !parseInt(fields[1], bytes) ||
                number < 0 || number > 65535 || bytes < 1 || bytes > 2000)
                return fail("en-tête attendu : *numéro,octets,NOM");
            s.number = static_cast<int>(number);
            if (fields.size() > 2) s.name = sys::toUtf16(fields[2]);
            left = static_cast<int>(bytes);
            out.push_back(std::move(s));
            continue;
        }
        if (out.empty() || left <= 0) return fail("octets hors d'une forme");
        for (const std::string& f : fields) {
            if (f.empty()) continue;
            int v = 0;
            if (!octetForme(f, v)) return fail("octet attendu : \"" + f + "\"");
            if (left <= 0) return fail("plus d'octets que l'en-tête n'en annonce");
            out.back().bytes.push_back(static_cast<uint8_t>(v & 0xFF));
            --left;
        }
    }
    if (left > 0) return fail("forme incomplète à la fin du fichier");
    for (ShapeDef& s : out) {
        if (s.bytes.empty() || s.bytes.back() != 0) return fail("la forme " + std::to_string(s.number) + " ne finit pas par 0");
        Pen pen(&out);
        pen.run(s.bytes, 0, s.strokes);
        std::vector<std::vector<Point3>> kept;
        for (auto& st : s.strokes)
            if (st.size() >= 2) kept.push_back(std::move(st));
        s.strokes = std::move(kept);
    }
    return eOk;
}

bool findShape(std::u16string_view styleFile, int number, ShapeDef& out)
{
    std::string name = sys::fromUtf16(styleFile);
    const size_t dot = name.find_last_of('.');
    const size_t slash = name.find_last_of("\\/:");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    if (name.empty()) return false;
    const std::string path = findSupportFile(name + ".shp");
    const std::vector<ShapeDef>* shapes = path.empty() ? nullptr : compiledFile<std::vector<ShapeDef>>(path, compileShapes);
    if (!shapes) return false;
    for (const ShapeDef& s : *shapes)
        if (s.number == number) {
            out = s;
            return true;
        }
    return false;
}

}  // namespace cad
