#include "platform/net/http.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/net/sockets.h"
#include "platform/sys/ini.h"
#include "platform/sys/paths.h"
#include "platform/sys/screen.h"

namespace net {

namespace {

constexpr std::size_t kPause = 1 << 20;  // unread bytes held before the transfer pauses
constexpr const char* kBundleDebian = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char* kCertsDebian = "/etc/ssl/certs";

// Whether the system's certificates are also there by their hashed names,
// so that a verification reads only the authority it needs.
bool hashedDirectory()
{
    static const bool hashed = [] {
        DIR* d = ::opendir(kCertsDebian);
        if (!d) return false;
        bool found = false;
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            if (n.size() == 10 && n.substr(8) == ".0" &&
                n.substr(0, 8).find_first_not_of("0123456789abcdef") == std::string_view::npos) {
                found = true;
                break;
            }
        }
        ::closedir(d);
        return found;
    }();
    return hashed;
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The system's store plus the file named in platform.ini, loaded once into
// one certificate store that every connection shares (reading the bundle
// for each connection costs more than the exchange itself). Made again
// only when the setting or the file changes.
class Autorites {
public:
    ~Autorites() = delete;  // lives to the process's end
    // A new reference to the store (the caller frees it), or null.
    X509_STORE* store()
    {
        std::string nom;
        try {
            if (auto v = sys::profileValue(sys::platformIni(), "NET", "CaFile")) nom = *v;
        } catch (...) {
        }
        while (!nom.empty() && (nom.back() == ' ' || nom.back() == '\r')) nom.pop_back();
        const std::string hote = nom.empty() ? std::string() : sys::hostPath(nom);
        struct stat st {};
        const bool present = !hote.empty() && ::stat(hote.c_str(), &st) == 0;
        const long mtime = present ? st.st_mtim.tv_sec : 0;
        const long long taille = present ? st.st_size : -1;
        std::lock_guard<std::mutex> garde(lock_);
        if (!store_ || nom != nom_ || mtime != mtime_ || taille != taille_) {
            X509_STORE* s = X509_STORE_new();
            if (!s) return nullptr;
            // Parsing the whole bundle costs more than a batch of exchanges.
            if (!(hashedDirectory() && X509_STORE_load_path(s, kCertsDebian) == 1) &&
                X509_STORE_load_file(s, kBundleDebian) != 1)
                X509_STORE_set_default_paths(s);
            if (present) X509_STORE_load_file(s, hote.c_str());
            if (store_) X509_STORE_free(store_);
            store_ = s;
            nom_ = nom;
            mtime_ = mtime;
            taille_ = taille;
        }
        X509_STORE_up_ref(store_);
        return store_;
    }

private:
    std::mutex lock_;
    X509_STORE* store_ = nullptr;
    std::string nom_;
    long mtime_ = 0;
    long long taille_ = -1;
};

Autorites& autorites()
{
    static Autorites* a = new Autorites;
    return *a;
}

CURLcode contexteTls(CURL*, void* contexte, void*)
{
    X509_STORE* s = autorites().store();
    if (!s) return CURLE_OUT_OF_MEMORY;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(contexte), s);  // takes the reference
    return CURLE_OK;
}

// The transfers of a thread share one multi handle, hence its connections
// (kept alive between requests, as the platform does).
struct Pool {
    CURLM* multi = curl_multi_init();
    ~Pool()
    {
        if (multi) curl_multi_cleanup(multi);
    }
};

CURLM* poolDuFil()
{
    [[gnu::tls_model("initial-exec")]] thread_local Pool p;  // see sockets.cpp
    return p.multi;
}

int codePlateforme(CURLcode c, CURL* easy)
{
    switch (c) {
    case CURLE_OK: return 0;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long v = 0;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &v);
        if (v == 9 || v == 10) return ERROR_INTERNET_SEC_CERT_DATE_INVALID;  // not yet valid, expired
        // The host name check comes after the chain's: curl leaves 0 or 1 there.
        if (v == 0 || v == 1 || v == 62) return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        if (v == 18 || v == 19 || v == 20 || v == 21 || v == 2) return ERROR_INTERNET_INVALID_CA;
        return ERROR_INTERNET_SEC_CERT_ERRORS;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

}  // namespace

struct HttpSession::Impl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* lignes = nullptr;
    std::string recu;       // bytes received, not yet read
    std::size_t lu = 0;     // of recu, read
    bool ajoute = false;    // easy is in multi
    bool fini = true;
    bool enPause = false;
    CURLcode resultat = CURLE_OK;
    long statut = 0;

    static size_t ecrit(char* data, size_t size, size_t n, void* moi)
    {
        auto* i = static_cast<Impl*>(moi);
        if (i->recu.size() - i->lu >= kPause) {
            i->enPause = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (i->lu > 0 && i->lu == i->recu.size()) {
            i->recu.clear();
            i->lu = 0;
        }
        i->recu.append(data, size * n);
        return size * n;
    }

    void retire()
    {
        if (ajoute) curl_multi_remove_handle(multi, easy);
        ajoute = false;
        fini = true;
        enPause = false;
        recu.clear();
        lu = 0;
        if (lignes) curl_slist_free_all(lignes);
        lignes = nullptr;
    }

    // One turn of the transfers: false once this one has ended. The end
    // of another session's transfer of the thread is handed to it.
    bool tourne()
    {
        int actifs = 0;
        curl_multi_perform(multi, &actifs);
        int restants = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &restants)) {
            if (m->msg != CURLMSG_DONE) continue;
            Impl* autre = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &autre);
            if (autre) {
                autre->fini = true;
                autre->resultat = m->data.result;
            }
        }
        if (statut == 0) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &statut);
        return !fini;
    }

    void attend() { curl_multi_poll(multi, nullptr, 0, 200, nullptr); }
};

HttpSession::HttpSession() : impl_(std::make_unique<Impl>())
{
    initialiseCurl();
    impl_->multi = poolDuFil();
    impl_->easy = curl_easy_init();
}

HttpSession::~HttpSession()
{
    impl_->retire();
    if (impl_->easy) curl_easy_cleanup(impl_->easy);
}

bool HttpSession::send(const HttpRequest& r)
{
    Impl& i = *impl_;
    i.retire();
    if (!i.multi || !i.easy) {
        setLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    CURL* e = i.easy;
    curl_easy_reset(e);
    i.statut = 0;
    i.resultat = CURLE_OK;
    const bool https = r.url.size() >= 8 && strncasecmp(r.url.c_str(), "https://", 8) == 0;
    curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::ecrit);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &i);
    if (!r.agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, r.agent.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, r.connectTimeoutMs)));
    // Send and receive time-outs: the longest time without a byte moving.
    const int attente = std::max({1, r.sendTimeoutMs, r.receiveTimeoutMs});
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>((attente + 999) / 1000));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // The shared store replaces the bundle curl would read for each connection.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);  // curl's own cache would keep a store we replaced
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &contexteTls);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &i);
    // Credentials travel only inside TLS.
    if (https && !r.user.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, r.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, r.password.c_str());
    }
    const std::string& verbe = r.verb.empty() ? std::string("GET") : r.verb;
    if (verbe == "GET") curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    else if (verbe == "HEAD") curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    else {
        if (verbe != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verbe.c_str());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.empty() ? "" : r.body.data());
    }
    for (const std::string& h : r.headers) {
        curl_slist* n = curl_slist_append(i.lignes, h.c_str());
        if (n) i.lignes = n;
    }
    // No "Expect: 100-continue" wait before a large body.
    if (curl_slist* n = curl_slist_append(i.lignes, "Expect:")) i.lignes = n;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, i.lignes);

    if (curl_multi_add_handle(i.multi, e) != CURLM_OK) {
        setLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return false;
    }
    i.ajoute = true;
    i.fini = false;
    // Until the reply's head (or the end).
    while (i.tourne() && i.statut == 0) i.attend();
    if (i.fini && i.resultat != CURLE_OK) {
        setLastError(codePlateforme(i.resultat, e));
        i.retire();
        return false;
    }
    return true;
}

int HttpSession::status() const { return static_cast<int>(impl_->statut); }

int HttpSession::read(void* buffer, int size)
{
    Impl& i = *impl_;
    if (size <= 0 || !buffer) return 0;
    for (;;) {
        if (i.lu < i.recu.size()) {
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), i.recu.size() - i.lu);
            std::memcpy(buffer, i.recu.data() + i.lu, n);
            i.lu += n;
            return static_cast<int>(n);
        }
        if (!i.ajoute) return 0;
        if (i.fini) {
            if (i.resultat != CURLE_OK) {
                setLastError(codePlateforme(i.resultat, i.easy));
                i.retire();
                return -1;
            }
            i.retire();
            return 0;
        }
        i.recu.clear();
        i.lu = 0;
        if (i.enPause) {
            i.enPause = false;
            curl_easy_pause(i.easy, CURLPAUSE_CONT);
        }
        if (i.tourne() && i.recu.empty()) i.attend();
    }
}

}  // namespace net
