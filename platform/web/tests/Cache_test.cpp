// The address cache: an image a page loaded from a server on loopback is
// found again by its address, byte for byte; other addresses are not.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/sys/files.h"
#include "platform/sys/paths.h"
#include "platform/web/Cache.h"
#include "platform/web/Page.h"
#include "platform/ui/Window.h"
#include "testsupport/loopback.h"

namespace {

const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x02\x08\x02\x00"
    "\x00\x00\xf0\xca\xea\x34\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x47\x0c\xc8\x1c\x00\x6f"
    "\xaa\x07\xf9\x80\xdc\x00\x28\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    73);

}  // namespace

TEST(Cache, ImageLoadedByAPageIsKept)
{
    tavik::test::LoopbackServer server([](int fd) {
        const std::string requete = tavik::test::receiveSome(fd, 5000);
        if (requete.find("GET /carte.png ") != std::string::npos)
            tavik::test::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 73\r\n"
                                     "Connection: close\r\n\r\n" + kPng);
        else
            tavik::test::sendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    const std::string base = "http://" + server.address() + ":" + std::to_string(server.port());
    const std::string page = sys::rootHostPath() + "/carte.htm";
    ASSERT_TRUE(sys::replaceFile(sys::windowsPath(page), "<html><body><img src='" + base +
                                                              "/carte.png'><img src='" + base +
                                                              "/absente.png'></body></html>"));
    web::Page p(400, 300);
    ASSERT_TRUE(p.alive());
    ASSERT_EQ(p.load("file://" + page), com::S_OK);
    std::string fichier;
    for (int i = 0; i < 1000 && !web::cachedFile(base + "/carte.png", fichier); ++i) {
        ui::pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(web::cachedFile(base + "/carte.png", fichier));
    std::string octets;
    ASSERT_TRUE(sys::readFile(fichier, octets));
    EXPECT_EQ(octets, kPng);
    EXPECT_TRUE(web::cachedFile(base + "/carte.png#vue", fichier));
    EXPECT_FALSE(web::cachedFile(base + "/absente.png", fichier));
    EXPECT_FALSE(web::cachedFile(base + "/carte.png?BEG=1", fichier));
    web::cacheClear();
    EXPECT_FALSE(web::cachedFile(base + "/carte.png", fichier));
}
