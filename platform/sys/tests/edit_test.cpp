/*
 * Drives the edit control purely through window messages, the way a program would, and checks line
 * arithmetic, selection, typing, the read-only style, the text limit and text retrieval. A small
 * wrapper owns one control for the length of a scope and turns the pointer-carrying messages into
 * plain calls. Positions are character offsets into the text, in which a CR LF pair takes two
 * places.
 */
#include "platform/sys/edit.h"

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/sys/bus.h"
#include "platform/sys/window.h"

namespace {

// Owns the window: created with the text and style given, destroyed at the end of the scope. A
// style of 0 gives a single-line control.
struct Edit {
    sys::Hwnd h;
    explicit Edit(const char* text, std::uint32_t style = sys::ES_MULTILINE)
        : h(sys::createWindow(sys::EDIT_CLASS, text, style, sys::Rect{}))
    {
    }
    ~Edit() { sys::destroyWindow(h); }
    sys::LResult send(unsigned m, sys::WParam w = 0, sys::LParam l = 0) { return sys::sendMessage(h, m, w, l); }
    sys::LResult put(unsigned m, const char* text) { return send(m, 0, reinterpret_cast<sys::LParam>(text)); }
    std::string text()
    {
        // One byte more than the length leaves room for the terminator; WM_GETTEXT returns the
        // count without it, and the resize drops it. For "abc" the buffer has 4 bytes and the
        // result 3.
        std::string t(static_cast<std::size_t>(send(sys::WM_GETTEXTLENGTH)) + 1, '\0');
        t.resize(static_cast<std::size_t>(send(sys::WM_GETTEXT, t.size(), reinterpret_cast<sys::LParam>(t.data()))));
        return t;
    }
    std::pair<std::uint32_t, std::uint32_t> sel()
    {
        std::uint32_t s = 0, e = 0;
        send(sys::EM_GETSEL, reinterpret_cast<sys::WParam>(&s), reinterpret_cast<sys::LParam>(&e));
        return {s, e};
    }
};

constexpr sys::WParam kMinus1 = static_cast<sys::WParam>(-1);

}  // namespace

TEST(Edit, LinesBreakAtCrLfOnly)
{
    const struct {
        const char* text;
        int lines;
        int index2;  // EM_LINEINDEX of line 2, -1 beyond the last
    } kCases[] = {
        {"", 1, -1},
        {"un", 1, -1},
        {"un\r\ndeux\r\ntrois", 3, 10},
        {"un\r\ndeux\r\n", 3, 10},
        {"un\ndeux\rtrois", 1, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        Edit e(c.text);
        EXPECT_EQ(e.send(sys::EM_GETLINECOUNT), c.lines);
        EXPECT_EQ(e.send(sys::EM_LINEINDEX, 2), c.index2);
        EXPECT_EQ(e.send(sys::EM_LINEINDEX, 0), 0);
    }
    Edit single("un\r\ndeux", 0);
    EXPECT_EQ(single.send(sys::EM_GETLINECOUNT), 1) << "a single-line control has one line";
}

TEST(Edit, LineQueries)
{
    // Lines begin at 0, 5, 9 and 11, and the text ends at 16. EM_LINELENGTH takes a character
    // position, not a line number: position 9 is the empty line, and 99 counts as the last line.
    Edit e("abc\r\nde\r\n\r\nfghij");
    const struct {
        sys::WParam at;
        int line, length;
    } kChars[] = {{0, 0, 3}, {3, 0, 3}, {5, 1, 2}, {9, 2, 0}, {11, 3, 5}, {16, 3, 5}, {99, 3, 5}};
    for (const auto& c : kChars) {
        EXPECT_EQ(e.send(sys::EM_LINEFROMCHAR, c.at), c.line) << c.at;
        EXPECT_EQ(e.send(sys::EM_LINELENGTH, c.at), c.length) << c.at;
    }
    char buf[16];
    const std::uint16_t size = sizeof buf;
    // EM_GETLINE reads the buffer's capacity from its first two bytes and writes no terminator, so
    // the size must be stored anew before a call and the result compared by length.
    std::memcpy(buf, &size, 2);
    EXPECT_EQ(e.send(sys::EM_GETLINE, 3, reinterpret_cast<sys::LParam>(buf)), 5);
    EXPECT_EQ(std::string(buf, 5), "fghij");
    const std::uint16_t two = 2;
    std::memcpy(buf, &two, 2);
    EXPECT_EQ(e.send(sys::EM_GETLINE, 0, reinterpret_cast<sys::LParam>(buf)), 2) << "cut to the buffer's size";
    EXPECT_EQ(std::string(buf, 2), "ab");
    EXPECT_EQ(e.send(sys::EM_GETLINE, 4, reinterpret_cast<sys::LParam>(buf)), 0);
    // -1: the caret's line.
    e.send(sys::EM_SETSEL, 6, 6);
    // Position 6 lies in "de", the line that begins at 5.
    EXPECT_EQ(e.send(sys::EM_LINEINDEX, kMinus1), 5);
    EXPECT_EQ(e.send(sys::EM_LINEFROMCHAR, kMinus1), 1);
}

TEST(Edit, SelectionAndReplacement)
{
    Edit e("0123456789");
    // Reversed ends are swapped, an end of -1 or past the text becomes 10. A start of -1 drops the
    // selection at its end, which is 10 because the case before left 4 to 10; the order of the
    // rows matters.
    const struct {
        sys::WParam start;
        sys::LParam end;
        std::uint32_t s, t;
    } kSel[] = {{2, 5, 2, 5}, {7, 3, 3, 7}, {0, -1, 0, 10}, {4, 99, 4, 10}, {kMinus1, 0, 10, 10}};
    for (const auto& k : kSel) {
        e.send(sys::EM_SETSEL, k.start, k.end);
        EXPECT_EQ(e.sel(), std::make_pair(k.s, k.t)) << k.start << ' ' << k.end;
    }
    e.send(sys::EM_SETSEL, 2, 5);
    // Without pointers the answer is packed, start in the low 16 bits and end in the high ones.
    EXPECT_EQ(e.send(sys::EM_GETSEL), 2 | (5 << 16));
    e.put(sys::EM_REPLACESEL, "ab\r\ncd");
    EXPECT_EQ(e.text(), "01ab\r\ncd56789");
    // Six characters went in at position 2, so the caret stands at 8.
    EXPECT_EQ(e.sel(), std::make_pair(8u, 8u)) << "the caret follows what was put";
    EXPECT_EQ(e.send(sys::EM_GETMODIFY), 1);
    e.put(sys::WM_SETTEXT, "neuf");
    EXPECT_EQ(e.text(), "neuf");
    EXPECT_EQ(e.send(sys::EM_GETMODIFY), 0);
    EXPECT_EQ(e.sel(), std::make_pair(0u, 0u));
}

TEST(Edit, ReadOnlyRefusesTypingButNotTheProgram)
{
    Edit e("abc", sys::ES_MULTILINE | sys::ES_READONLY);
    e.send(sys::EM_SETSEL, 3, 3);
    e.send(sys::WM_CHAR, 'x');
    e.send(sys::WM_CHAR, sys::VK_BACK);
    e.send(sys::WM_KEYDOWN, sys::VK_DELETE);
    e.send(sys::EM_SETSEL, 0, 1);
    e.send(sys::WM_CLEAR);
    EXPECT_EQ(e.text(), "abc");
    e.send(sys::EM_SETSEL, 3, 3);
    // The program's own replacement passes although the style is read-only; the typed characters,
    // the deletions and WM_CLEAR above left the text alone.
    e.put(sys::EM_REPLACESEL, "d");
    EXPECT_EQ(e.text(), "abcd");
    e.send(sys::EM_SETREADONLY, 0);
    EXPECT_EQ(sys::getWindowStyle(e.h) & sys::ES_READONLY, 0u);
    e.send(sys::WM_CHAR, 'e');
    e.send(sys::WM_CHAR, sys::VK_RETURN);
    e.send(sys::WM_CHAR, 'f');
    // The text is "abcde", CR LF, "f" here: the first backspace takes the "f", the second both
    // characters of the line break.
    e.send(sys::WM_CHAR, sys::VK_BACK);
    e.send(sys::WM_CHAR, sys::VK_BACK);  // the CR LF as one
    EXPECT_EQ(e.text(), "abcde");
    e.send(sys::EM_SETSEL, 0, 0);
    e.send(sys::WM_KEYDOWN, sys::VK_DELETE);
    EXPECT_EQ(e.text(), "bcde");
    e.send(sys::EM_SETREADONLY, 1);
    EXPECT_NE(sys::getWindowStyle(e.h) & sys::ES_READONLY, 0u);
}

TEST(Edit, TheTextLimitCutsWhatIsAdded)
{
    Edit e("");
    EXPECT_EQ(e.send(sys::EM_GETLIMITTEXT), 30000);
    e.send(sys::EM_SETLIMITTEXT, 5);
    e.put(sys::EM_REPLACESEL, "abcdefgh");
    EXPECT_EQ(e.text(), "abcde");
    e.send(sys::WM_CHAR, 'z');
    EXPECT_EQ(e.text(), "abcde");
    // A limit of 0 means the largest one, not an empty text; the caret still stands after "abcde",
    // so the next insertion appends.
    e.send(sys::EM_SETLIMITTEXT, 0);
    EXPECT_GT(e.send(sys::EM_GETLIMITTEXT), 1 << 30);
    e.put(sys::EM_REPLACESEL, "fgh");
    EXPECT_EQ(e.text(), "abcdefgh");
}

TEST(Edit, GetTextIntoASmallBuffer)
{
    Edit e("abcdef");
    // Filled with a non-zero character, so that the string comparison proves the terminator was
    // written: 4 bytes hold three characters and the zero.
    char buf[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(e.send(sys::WM_GETTEXT, sizeof buf, reinterpret_cast<sys::LParam>(buf)), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(e.send(sys::WM_GETTEXT, 0, reinterpret_cast<sys::LParam>(buf)), 0);
}
