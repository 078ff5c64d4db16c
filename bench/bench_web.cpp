// The web layer against a plain DevTools client (no suite code) driving its
// own headless Chromium over the same kind of pipe, in one run:
//   start: browser started and a page ready for scripts;
//   script round trip: "1+1" evaluated, median of 10,000;
//   page-to-suite call: a page's synchronous call answered by the suite
//     (window.external) against the same synchronous request answered by
//     the plain client (intercepted and fulfilled), median of 2,000 timed
//     inside the page, median of 5 rounds;
//   a 10,000-row table page loaded until complete and its rows counted,
//   median of 5.
// Peak memory: this process's, and the browsers' at the end.
// Run: TAVIK_ROOT=$(mktemp -d) build/bench/bench/bench_web
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/sys/paths.h"
#include "platform/web/Page.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// ---------------------------------------------------------------- plain

// A DevTools client of its own: a Chromium on fds 3/4, messages as text.
class Plain {
public:
    bool start(const std::string& profile)
    {
        int cmd[2], rep[2];
        if (::pipe2(cmd, O_CLOEXEC) || ::pipe2(rep, O_CLOEXEC)) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            const int r = ::fcntl(cmd[0], F_DUPFD, 10), w = ::fcntl(rep[1], F_DUPFD, 10);
            ::dup2(r, 3);
            ::dup2(w, 4);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            const std::string dir = "--user-data-dir=" + profile;
            std::vector<const char*> argv = {"/usr/lib/chromium/chromium", "--headless", "--remote-debugging-pipe",
                                             "--disable-gpu", "--disable-quic", "--no-first-run",
                                             "--disable-background-networking", "--disable-component-update",
                                             "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                                             dir.c_str(), "about:blank"};
            if (::geteuid() == 0) argv.insert(argv.begin() + 2, "--no-sandbox");
            argv.push_back(nullptr);
            ::execve(argv[0], const_cast<char**>(argv.data()), environ);
            ::_exit(127);
        }
        ::close(cmd[0]);
        ::close(rep[1]);
        out_ = cmd[1];
        in_ = rep[0];
        return pid_ > 0;
    }
    ~Plain()
    {
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int pid() const { return pid_; }
    int send(const std::string& method, const std::string& params, const std::string& session = {})
    {
        const int id = next_++;
        std::string m = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
        if (!session.empty()) m += ",\"sessionId\":\"" + session + "\"";
        m += "}";
        m.push_back('\0');
        [[maybe_unused]] ssize_t n = ::write(out_, m.data(), m.size());
        return id;
    }
    std::string read()
    {
        for (;;) {
            const std::size_t z = buf_.find('\0');
            if (z != std::string::npos) {
                std::string m = buf_.substr(0, z);
                buf_.erase(0, z + 1);
                return m;
            }
            char chunk[65536];
            const ssize_t n = ::read(in_, chunk, sizeof chunk);
            if (n <= 0) return {};
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    // The reply of a command; events met on the way go to onEvent.
    template <class F>
    std::string wait(int id, F onEvent)
    {
        const std::string key = "{\"id\":" + std::to_string(id) + ",";
        for (;;) {
            std::string m = read();
            if (m.empty()) return m;
            if (m.rfind(key, 0) == 0) return m;
            onEvent(m);
        }
    }
    std::string call(const std::string& method, const std::string& params, const std::string& session = {})
    {
        return wait(send(method, params, session), [](const std::string&) {});
    }
    static std::string field(const std::string& m, const std::string& name)
    {
        const std::string k = "\"" + name + "\":\"";
        const std::size_t a = m.find(k);
        if (a == std::string::npos) return {};
        return m.substr(a + k.size(), m.find('"', a + k.size()) - a - k.size());
    }

private:
    int pid_ = 0, out_ = -1, in_ = -1, next_ = 1;
    std::string buf_;
};

long rssKb(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// The resident memory of a browser and the processes it started.
long groupKb(int pgid)
{
    long kb = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const int pid = std::atoi(e.path().filename().c_str());
        if (pid > 0 && ::getpgid(pid) == pgid) kb += rssKb(pid);
    }
    return kb;
}

class Double : public com::Object {
public:
    Double() : Object(u"Bench")
    {
        method(u"Double", 1, 1, 0, [](Call& c) { return com::Variant(2 * c.int32(0)); });
    }
};

std::string tablePage()
{
    std::string html = "<html><head><title>Table</title></head><body><table id=t>";
    for (int i = 0; i < 10000; ++i)
        html += "<tr><td>P" + std::to_string(i) + "</td><td>" + std::to_string(1000 + i) + ".125</td><td>" +
                std::to_string(2000 + i) + ".250</td></tr>";
    return html + "</table></body></html>";
}

const char* kTimedCalls =
    "(function(f){var t=[];for(var i=0;i<2000;i++){var a=performance.now();f();t.push(performance.now()-a);}"
    "t.sort(function(a,b){return a-b;});return t[1000];})";

}  // namespace

int main()
{
    const char* root = std::getenv("TAVIK_ROOT");
    if (!root) {
        std::fputs("bench_web: set TAVIK_ROOT to a temporary folder\n", stderr);
        return 2;
    }
    const std::string table = tablePage();  // the same file for both
    const std::string tableFile = std::string(root) + "/table.htm";
    std::ofstream(tableFile) << table;

    // Both clients start, then every measure alternates between them, so
    // that a machine busy with other work weighs on both alike.
    auto t0 = Clock::now();
    web::Page page(800, 600);
    com::Variant v;
    page.runScript("1", &v);
    const double oursStart = ms(Clock::now() - t0);

    Plain plain;
    t0 = Clock::now();
    plain.start(std::string(root) + "/plain-profile");
    const std::string created = plain.call("Target.createTarget", "{\"url\":\"about:blank\"}");
    const std::string target = Plain::field(created, "targetId");
    const std::string attached =
        plain.call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}");
    const std::string session = Plain::field(attached, "sessionId");
    plain.call("Page.enable", "{}", session);
    plain.call("Runtime.evaluate", "{\"expression\":\"1\",\"returnByValue\":true}", session);
    const double plainStart = ms(Clock::now() - t0);

    std::vector<double> oursEval, plainEval;
    for (int i = 0; i < 10000; ++i) {
        auto a = Clock::now();
        page.runScript("1+1", &v);
        oursEval.push_back(ms(Clock::now() - a));
        a = Clock::now();
        plain.call("Runtime.evaluate", "{\"expression\":\"1+1\",\"returnByValue\":true}", session);
        plainEval.push_back(ms(Clock::now() - a));
    }

    page.loadText("<html><body>appel</body></html>");
    com::Ptr<com::Dispatch> bench = com::Ptr<com::Dispatch>::adopt(new Double);
    page.setExternal(bench.get());
    const auto plainLoad = [&](const std::string& file) {
        const int nav = plain.send("Page.navigate", "{\"url\":\"file://" + file + "\"}", session);
        bool loaded = false;
        plain.wait(nav, [&](const std::string& m) { loaded |= m.find("\"Page.loadEventFired\"") != std::string::npos; });
        while (!loaded) loaded = plain.read().find("\"Page.loadEventFired\"") != std::string::npos;
    };
    const std::string callFile = std::string(root) + "/appel.htm";
    std::ofstream(callFile) << "<html><body>appel</body></html>";
    plainLoad(callFile);
    plain.call("Fetch.enable", "{\"patterns\":[{\"urlPattern\":\"http://plain-bridge.invalid/*\"}]}", session);
    const std::string answer = "eyJvayI6dHJ1ZSwidmFsdWUiOjQyfQ==";  // {"ok":true,"value":42}
    std::vector<double> oursCalls, plainCalls;
    for (int round = 0; round < 5; ++round) {
        page.runScript(std::string(kTimedCalls) + "(function(){return external.Double(21);})", &v);
        double d = 0;
        com::toDouble(v, d);
        oursCalls.push_back(d);
        const int id = plain.send(
            "Runtime.evaluate",
            "{\"expression\":\"" + std::string(kTimedCalls) +
                "(function(){var x=new XMLHttpRequest();x.open('POST','http://plain-bridge.invalid/call',false);"
                "x.send('{\\\"op\\\":\\\"call\\\",\\\"name\\\":\\\"Double\\\",\\\"args\\\":[21]}');"
                "return JSON.parse(x.responseText).value;})\",\"returnByValue\":true}",
            session);
        const std::string timed = plain.wait(id, [&](const std::string& m) {
            if (m.find("\"Fetch.requestPaused\"") == std::string::npos) return;
            plain.send("Fetch.fulfillRequest",
                       "{\"requestId\":\"" + Plain::field(m, "requestId") +
                           "\",\"responseCode\":200,\"responseHeaders\":[{\"name\":\"Access-Control-Allow-Origin\","
                           "\"value\":\"*\"}],\"body\":\"" + answer + "\"}",
                       session);
        });
        const std::size_t at = timed.find("\"value\":");
        plainCalls.push_back(at == std::string::npos ? 0 : std::atof(timed.c_str() + at + 8));
    }
    const double oursCall = median(oursCalls), plainCall = median(plainCalls);

    std::vector<double> oursTable, plainTable;
    long rows = 0, plainRows = 0;
    for (int i = 0; i < 5; ++i) {
        auto a = Clock::now();
        page.load(sys::windowsPath(tableFile));
        page.runScript("document.getElementsByTagName('tr').length", &v);
        oursTable.push_back(ms(Clock::now() - a));
        rows = static_cast<long>(v.whole());
        a = Clock::now();
        plainLoad(tableFile);
        const std::string r = plain.call(
            "Runtime.evaluate",
            "{\"expression\":\"document.readyState=='complete'?document.getElementsByTagName('tr').length:-1\","
            "\"returnByValue\":true}",
            session);
        plainTable.push_back(ms(Clock::now() - a));
        const std::size_t p = r.find("\"value\":");
        plainRows = p == std::string::npos ? 0 : std::atol(r.c_str() + p + 8);
    }
    const long oursBrowserKb = groupKb(web::browserProcess());
    const long plainBrowserKb = groupKb(plain.pid());

    rusage ru{};
    ::getrusage(RUSAGE_SELF, &ru);
    const auto row = [](const char* what, double ours, double peer, const char* unit) {
        std::printf("%-34s %10.3f %s %10.3f %s %7.2fx\n", what, ours, unit, peer, unit, peer > 0 ? ours / peer : 0);
    };
    std::printf("%-34s %13s %13s %8s\n", "", "suite", "plain client", "ratio");
    row("start (browser + page ready)", oursStart, plainStart, "ms");
    row("script round trip 1+1 (median)", median(oursEval), median(plainEval), "ms");
    row("page-to-suite call (median)", oursCall, plainCall, "ms");
    row("10,000-row table loaded+counted", median(oursTable), median(plainTable), "ms");
    std::printf("rows counted: %ld (suite), %ld (plain)\n", rows, plainRows);
    std::printf("peak memory of this process: %ld KiB; browsers at the end: suite %ld KiB, plain %ld KiB\n",
                ru.ru_maxrss, oursBrowserKb, plainBrowserKb);
    return 0;
}
