/*
 * Checks the shared clipboard across processes: data set by one is read by another, a second
 * process cannot open it while it is held, and a close that fails leaves the former contents. A
 * write goes open, empty, set, close, and its outcome is known from the close. The children are
 * started by name and talk to the parent through their output, their exit code and a file under
 * the shared root.
 */
#include "platform/sys/clipboard.h"

#include <cerrno>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sys/bus.h"
#include "platform/sys/encoding.h"
#include "platform/sys/fault.h"
#include "platform/sys/messages.h"
#include "testsupport/child.h"

namespace {

// Closes even after a failed empty or set, because the close stands first in the final expression;
// a failed step thus cannot leave the clipboard held for the next test.
bool put(unsigned format, std::string_view bytes)
{
    if (!sys::openClipboard(0)) return false;
    const bool ok = sys::emptyClipboard() && sys::setClipboardData(format, bytes);
    return sys::closeClipboard() && ok;
}

// Failures come back as marker texts, so they show up in the caller's string comparison instead of
// needing a check of their own.
std::string get(unsigned format)
{
    std::string out;
    if (!sys::openClipboard(0)) return "<closed>";
    if (!sys::getClipboardData(format, out)) out = "<none>";
    sys::closeClipboard();
    return out;
}

}  // namespace

// Prints what another process finds on the clipboard.
TAVIK_CHILD(readClipboard)
{
    const unsigned html = sys::registerClipboardFormat("HTML Format");
    // The %s conversion stops at the zero byte stored with the text, so the terminator does not
    // appear in the output.
    std::printf("%s|%s|%s\n", get(sys::CF_TEXT).c_str(), get(html).c_str(), sys::clipboardFormatName(0xC2A0).c_str());
    return 0;
}

// Holds the clipboard open until told to go.
TAVIK_CHILD(holdClipboard)
{
    if (!sys::openClipboard(0)) return 1;
    std::printf("ouvert\n");
    // Output to a pipe is buffered; without the flush the parent would wait for this line while
    // the child waits for the parent.
    std::fflush(stdout);
    const std::string go = tavik::test::rootPath() + "/go";
    // Gives up after 3000 sleeps of 10 ms, about 30 seconds, should the parent die without writing
    // the file.
    for (int i = 0; i < 3000 && ::access(go.c_str(), F_OK) != 0; ++i) ::usleep(10000);
    sys::closeClipboard();
    return 0;
}

TEST(Clipboard, FormatsTravelToAnotherProcess)
{
    const unsigned html = sys::registerClipboardFormat("HTML Format");
    EXPECT_EQ(html, sys::registerWindowMessage("HTML Format"));
    ASSERT_TRUE(sys::openClipboard(0));
    ASSERT_TRUE(sys::emptyClipboard());
    ASSERT_TRUE(sys::setClipboardData(sys::CF_TEXT, std::string("Côte\t12\r\n", 10) + '\0'));
    ASSERT_TRUE(sys::setClipboardData(html, "<b>x</b>"));
    ASSERT_TRUE(sys::closeClipboard());
    EXPECT_TRUE(sys::isClipboardFormatAvailable(sys::CF_UNICODETEXT));  // made from CF_TEXT
    EXPECT_EQ(sys::clipboardFormats(), (std::vector<unsigned>{sys::CF_TEXT, html}));
    EXPECT_EQ(sys::clipboardFormatName(html), "HTML Format");

    const std::string wide = get(sys::CF_UNICODETEXT);
    // Nine characters and a terminating zero, two bytes apiece, make 20; byte 2 is the low half of
    // the second character.
    ASSERT_EQ(wide.size(), 20u);
    EXPECT_EQ(static_cast<unsigned char>(wide[2]), 0xF4);  // ô, little-endian
    EXPECT_EQ(wide.substr(18), std::string(2, '\0'));

    int rc = -1;
    const std::string seen = tavik::test::runChild("readClipboard", {}, &rc);
    EXPECT_EQ(rc, 0) << seen;
    EXPECT_EQ(seen, "Côte\t12\r\n|<b>x</b>|\n");
}

TEST(Clipboard, OneOpenerAtATime)
{
    std::string bytes;
    EXPECT_FALSE(sys::getClipboardData(sys::CF_TEXT, bytes));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(sys::setClipboardData(sys::CF_TEXT, "x"));

    int out = -1;
    const pid_t child = tavik::test::startChild("holdClipboard", {}, &out);
    ASSERT_GT(child, 0);
    ASSERT_EQ(tavik::test::readLine(out), "ouvert");
    EXPECT_FALSE(sys::openClipboard(0));
    EXPECT_EQ(sys::getLastError(), sys::ERROR_ACCESS_DENIED);
    tavik::test::writeHostFile(tavik::test::rootPath() + "/go", "");
    EXPECT_EQ(tavik::test::waitChild(child), 0);
    tavik::test::readCaptured(out);
    ASSERT_TRUE(sys::openClipboard(0));
    EXPECT_TRUE(sys::openClipboard(0));  // again by the same thread
    EXPECT_TRUE(sys::closeClipboard());
}

TEST(Clipboard, AFailedWriteKeepsTheFormerContents)
{
    ASSERT_TRUE(put(sys::CF_TEXT, std::string("ancien") + '\0'));
    for (int n = 1;; ++n) {
        ASSERT_TRUE(sys::openClipboard(0));
        sys::emptyClipboard();
        sys::setClipboardData(sys::CF_TEXT, std::string("nouveau") + '\0');
        // Armed after the empty and the set, so that n counts calls of the close alone. The loop
        // ends with the first n past its last call, when nothing fires and the new text must be
        // there.
        sys::fault::failCall(n, ENOSPC);
        const bool ok = sys::closeClipboard();
        const bool fired = sys::fault::clear();
        const std::string now = get(sys::CF_TEXT);
        EXPECT_EQ(now, std::string(ok ? "nouveau" : "ancien") + '\0') << n;
        if (!fired) break;
        ASSERT_TRUE(put(sys::CF_TEXT, std::string("ancien") + '\0'));
    }
}
