// The invoice numbers given in groups: the callers that arrive while a
// rewrite runs are served by the next one, each its own number; a failed
// rewrite gives its whole group none; counters apart do not wait for
// each other.
#include "tools/taviksrv/Numeroteur.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// A counter kept in memory whose rewrite waits until the test lets it go.
struct Compteurs {
    std::mutex m;
    std::condition_variable change;
    long valeur = 0;
    bool libre = false;
    bool echoue = false;
    std::vector<long> groupes;  // n of each rewrite, in order
    std::vector<std::string> fichiers;

    long avance(const std::string& fichier, long n)
    {
        std::unique_lock<std::mutex> g(m);
        groupes.push_back(n);
        fichiers.push_back(fichier);
        change.notify_all();
        change.wait(g, [this] { return libre; });
        if (echoue) return 0;
        const long premier = valeur + 1;
        valeur += n;
        return premier;
    }
    void laisse(bool oui)
    {
        std::lock_guard<std::mutex> g(m);
        libre = oui;
        change.notify_all();
    }
    // Waits (10 s at most) for the k-th rewrite to have started.
    bool commencee(std::size_t k)
    {
        std::unique_lock<std::mutex> g(m);
        return change.wait_for(g, std::chrono::seconds(10), [&] { return groupes.size() >= k; });
    }
};

bool attend(const std::function<bool()>& condition)
{
    const auto fin = Clock::now() + std::chrono::seconds(10);
    while (!condition() && Clock::now() < fin) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

}  // namespace

TEST(Numeroteur, TheCallersWaitingDuringARewriteShareTheNext)
{
    Compteurs c;
    taviksrv::Numeroteur n([&](const std::string& f, long k) { return c.avance(f, k); });
    const std::string kFichier = "G:\\FACT\\ULME\\Factures_ULME_24.TXT";
    std::vector<long> numeros(40);
    std::vector<std::thread> t;
    t.emplace_back([&] { numeros[0] = n.numero(kFichier); });
    ASSERT_TRUE(c.commencee(1));
    // 39 more while the first rewrite runs, some spelling the file
    // otherwise: one group.
    for (int i = 1; i < 40; ++i)
        t.emplace_back([&, i] { numeros[static_cast<std::size_t>(i)] = n.numero(i % 2 ? kFichier : "g:\\fact\\ulme\\factures_ulme_24.txt"); });
    ASSERT_TRUE(attend([&] { return n.enAttente(kFichier) == 39; }));
    c.laisse(true);
    for (auto& x : t) x.join();
    EXPECT_EQ(c.groupes, (std::vector<long>{1, 39}));
    std::sort(numeros.begin(), numeros.end());
    std::vector<long> attendus(40);
    std::iota(attendus.begin(), attendus.end(), 1);
    EXPECT_EQ(numeros, attendus);
    EXPECT_EQ(n.enAttente(kFichier), 0);
}

TEST(Numeroteur, AFailedRewriteGivesItsGroupNothingAndTheNextGoesOn)
{
    Compteurs c;
    taviksrv::Numeroteur n([&](const std::string& f, long k) { return c.avance(f, k); });
    c.echoue = true;
    std::vector<long> numeros(5, -1);
    std::vector<std::thread> t;
    t.emplace_back([&] { numeros[0] = n.numero("A"); });
    ASSERT_TRUE(c.commencee(1));
    for (int i = 1; i < 5; ++i) t.emplace_back([&, i] { numeros[static_cast<std::size_t>(i)] = n.numero("A"); });
    ASSERT_TRUE(attend([&] { return n.enAttente("A") == 4; }));
    c.laisse(true);
    for (auto& x : t) x.join();
    EXPECT_EQ(numeros, (std::vector<long>(5, 0)));
    EXPECT_EQ(c.valeur, 0);
    c.echoue = false;
    EXPECT_EQ(n.numero("A"), 1);
}

TEST(Numeroteur, CountersApartDoNotWaitForEachOther)
{
    Compteurs a;
    std::atomic<long> b{0};
    taviksrv::Numeroteur n([&](const std::string& f, long k) { return f == "A" ? a.avance(f, k) : (b += k) - k + 1; });
    long premier = 0;
    std::thread t([&] { premier = n.numero("A"); });
    ASSERT_TRUE(a.commencee(1));
    EXPECT_EQ(n.numero("B"), 1) << "while A's rewrite runs";
    EXPECT_EQ(n.numero("B"), 2);
    a.laisse(true);
    t.join();
    EXPECT_EQ(premier, 1);
}
