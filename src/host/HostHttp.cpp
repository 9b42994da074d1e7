// The HTTP transport on libcurl (see HostHttp.h).
//
// Redirects are followed here rather than by the library, so that each hop
// is checked before anything is sent to it: the library's own following
// can only limit the schemes of the whole chain, not refuse a step down
// from https to http after an upgrade.
#include "host/HostHttp.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxRedirects = 10;
// How long a connection may take to open, and a transfer may go on without
// a byte moving, before the request fails: about as long as a player waits.
constexpr long kTimeoutSeconds = 60;
constexpr const char* kUserAgent = "Vantor HTTP";

bool s_opened = false;

// The parts of a URL the exchange needs, from curl's URL API.
struct UrlParts {
    CURLU* handle = nullptr;
    std::string scheme;
    std::string host;

    ~UrlParts()
    {
        if (handle != nullptr)
            curl_url_cleanup(handle);
    }
};

std::string UrlPart(CURLU* url, CURLUPart part)
{
    char* text = nullptr;
    std::string result;
    if (curl_url_get(url, part, &text, 0) == CURLUE_OK && text != nullptr)
        result = text;
    curl_free(text);
    return result;
}

// Splits the URL; only http and https are taken. A plain-http URL that
// names port 443 goes out as TLS.
bool SplitUrl(const char* text, UrlParts* parts, char* error, size_t errorSize)
{
    parts->handle = curl_url();
    const CURLUcode code =
        parts->handle != nullptr ? curl_url_set(parts->handle, CURLUPART_URL, text, 0) : CURLUE_OUT_OF_MEMORY;
    if (code != CURLUE_OK) {
        snprintf(error, errorSize, "InternetCanonicalizeUrl: %s", curl_url_strerror(code));
        return false;
    }
    parts->scheme = UrlPart(parts->handle, CURLUPART_SCHEME);
    parts->host = UrlPart(parts->handle, CURLUPART_HOST);
    if (strcasecmp(parts->scheme.c_str(), "http") != 0 && strcasecmp(parts->scheme.c_str(), "https") != 0) {
        snprintf(error, errorSize, "InternetCanonicalizeUrl: the scheme \"%s\" is not http or https",
                 parts->scheme.c_str());
        return false;
    }
    if (strcasecmp(parts->scheme.c_str(), "http") == 0 && UrlPart(parts->handle, CURLUPART_PORT) == "443") {
        curl_url_set(parts->handle, CURLUPART_SCHEME, "https", 0);
        parts->scheme = "https";
    }
    return true;
}

// The time-out of both kinds: FARVANE_HTTP_TIMEOUT (whole seconds, 1 to a
// day) when it is set, so that a test need not wait a minute.
long TimeoutSeconds()
{
    const char* text = getenv("FARVANE_HTTP_TIMEOUT");
    if (text == nullptr)
        return kTimeoutSeconds;
    char* end = nullptr;
    const long seconds = strtol(text, &end, 10);
    return end != text && *end == '\0' && seconds >= 1 && seconds <= 86400 ? seconds : kTimeoutSeconds;
}

bool IsRedirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One hop of an exchange: what the callbacks collect and decide.
struct Hop {
    CURL* easy = nullptr;
    IHostHttpSink* sink = nullptr;
    const std::atomic<bool>* abort = nullptr;
    const UrlParts* url = nullptr;
    bool mayRedirect = false;
    std::string headers;
    bool delivered = false;
    std::string followTo;
    long followStatus = 0;
};

// May a redirect from the hop's URL go to this one?
bool RedirectAllowed(const UrlParts& from, const char* to)
{
    UrlParts target;
    char ignored[256];
    if (!SplitUrl(to, &target, ignored, sizeof ignored))
        return false;
    return !(strcasecmp(from.scheme.c_str(), "https") == 0 && strcasecmp(target.scheme.c_str(), "http") == 0);
}

// The absolute URL of the response's Location header, resolved against the
// hop's URL; false without one.
bool Location(const Hop& hop, std::string* out)
{
    const char* line = hop.headers.c_str();
    while (*line != '\0') {
        const size_t length = strcspn(line, "\r\n");
        if (length > 9 && strncasecmp(line, "Location:", 9) == 0) {
            std::string value(line + 9, length - 9);
            value.erase(0, value.find_first_not_of(" \t"));
            CURLU* target = curl_url_dup(hop.url->handle);
            char* text = nullptr;
            const bool ok = target != nullptr && curl_url_set(target, CURLUPART_URL, value.c_str(), 0) == CURLUE_OK &&
                            curl_url_get(target, CURLUPART_URL, &text, 0) == CURLUE_OK;
            if (ok)
                *out = text;
            curl_free(text);
            curl_url_cleanup(target);
            return ok;
        }
        line += length;
        line += strspn(line, "\r\n");
    }
    return false;
}

size_t OnHeader(char* text, size_t size, size_t count, void* user)
{
    Hop* hop = static_cast<Hop*>(user);
    const size_t length = size * count;
    if (length >= 5 && memcmp(text, "HTTP/", 5) == 0) {
        hop->headers.clear();
        return length;
    }
    if (!(length == 2 && text[0] == '\r' && text[1] == '\n') && !(length == 1 && text[0] == '\n')) {
        hop->headers.append(text, length);
        return length;
    }
    // The end of one response's headers.
    long status = 0;
    curl_easy_getinfo(hop->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200)
        return length;
    std::string location;
    if (hop->mayRedirect && IsRedirect(status) && Location(*hop, &location) &&
        RedirectAllowed(*hop->url, location.c_str())) {
        hop->followTo = location;
        hop->followStatus = status;
        return length;
    }
    curl_off_t announced = -1;
    curl_easy_getinfo(hop->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    hop->delivered = true;
    hop->sink->Response(static_cast<int>(status), hop->headers.c_str(), hop->headers.size(),
                        announced >= 0 ? static_cast<int64_t>(announced) : -1);
    return length;
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user)
{
    Hop* hop = static_cast<Hop*>(user);
    const size_t length = size * count;
    if (!hop->delivered)
        return length;  // the body of a redirect being followed
    return hop->sink->Body(bytes, length) ? length : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Hop* hop = static_cast<const Hop*>(user);
    return hop->abort != nullptr && hop->abort->load(std::memory_order_relaxed) ? 1 : 0;
}

// The context of an error; a time-out before the connection was made is a
// connection that failed.
const char* ErrorContext(CURLcode code, bool delivered, bool connected)
{
    if (delivered)
        return "InternetReadFile";
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return connected ? "HttpSendRequest" : "InternetConnect";
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return "InternetConnect";
    default:
        return "HttpSendRequest";
    }
}

curl_slist* HeaderList(const char* text, bool acceptAny)
{
    curl_slist* list = nullptr;
    // The library's defaults give way to what the request states.
    list = curl_slist_append(list, acceptAny ? "Accept: */*" : "Accept:");
    list = curl_slist_append(list, "Expect:");
    // A body is sent with the content type the caller states, or none: the
    // library's form type would say something the request never did.
    list = curl_slist_append(list, "Content-Type:");
    for (const char* line = text; line != nullptr && *line != '\0';) {
        const char* end = strstr(line, "\r\n");
        const size_t length = end != nullptr ? static_cast<size_t>(end - line) : strlen(line);
        // The body's length is the one sent: a stated Content-Length that
        // differed would let the peer read past the body or wait forever.
        if (length > 0 && strncasecmp(line, "Content-Length:", 15) != 0)
            list = curl_slist_append(list, std::string(line, length).c_str());
        line = end != nullptr ? end + 2 : line + length;
    }
    return list;
}

}  // namespace

bool HostHttp_Open(char* error, size_t errorSize)
{
    if (s_opened)
        return true;
    const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (code != CURLE_OK) {
        snprintf(error, errorSize, "InternetOpen: %s", curl_easy_strerror(code));
        return false;
    }
    s_opened = true;
    return true;
}

bool HostHttp_Perform(const HostHttpExchange& exchange, IHostHttpSink* sink, char* error, size_t errorSize)
{
    error[0] = '\0';
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        snprintf(error, errorSize, "InternetConnect: the transfer could not be made");
        return false;
    }
    std::string url = exchange.url != nullptr ? exchange.url : "";
    std::string method = exchange.method;
    const char* headerText = exchange.headerText;
    const void* body = exchange.body;
    size_t bodyLength = exchange.bodyLength;
    bool ok = false;
    for (int hops = 0;; ++hops) {
        UrlParts parts;
        if (!SplitUrl(url.c_str(), &parts, error, errorSize))
            break;
        Hop hop;
        hop.easy = easy;
        hop.sink = sink;
        hop.abort = exchange.abort;
        hop.url = &parts;
        hop.mayRedirect = hops < kMaxRedirects;
        char detail[CURL_ERROR_SIZE] = "";
        curl_easy_setopt(easy, CURLOPT_CURLU, parts.handle);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &hop);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        // A peer that takes the connection and never answers (or stops in
        // the middle) would otherwise hold the request's slot for ever.
        const long timeout = TimeoutSeconds();
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_slist* headers = HeaderList(headerText, exchange.acceptAny);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (method == "GET" && bodyLength == 0) {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            if (method == "POST")
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            else if (method == "HEAD")
                curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
            else
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (method == "POST" || bodyLength > 0) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body != nullptr ? body : "");
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bodyLength));
            }
        }
        const CURLcode code = curl_easy_perform(easy);
        curl_off_t connectTime = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connectTime);
        const bool connected = connectTime > 0;
        // The handle lets go of this hop's URL, header list and error text
        // before they go out of scope.
        curl_easy_reset(easy);
        curl_slist_free_all(headers);
        if (code != CURLE_OK) {
            const char* message =
                code == CURLE_ABORTED_BY_CALLBACK ? "the request was ended" : curl_easy_strerror(code);
            const char* context = ErrorContext(code, hop.delivered, connected);
            if (detail[0] != '\0' && code != CURLE_ABORTED_BY_CALLBACK)
                snprintf(error, errorSize, "%s: %s (%s)", context, message, detail);
            else
                snprintf(error, errorSize, "%s: %s", context, message);
            break;
        }
        if (hop.delivered) {
            ok = true;
            break;
        }
        if (hop.followTo.empty()) {
            snprintf(error, errorSize, "HttpSendRequest: no response arrived");
            break;
        }
        // The next hop: the caller's header lines stay with their host;
        // a 303, or a 301 or 302 after a POST, goes on as a GET.
        UrlParts next;
        if (SplitUrl(hop.followTo.c_str(), &next, error, errorSize) &&
            strcasecmp(next.host.c_str(), parts.host.c_str()) != 0)
            headerText = nullptr;
        if (hop.followStatus == 303 || ((hop.followStatus == 301 || hop.followStatus == 302) && method == "POST")) {
            if (method != "HEAD")
                method = "GET";
            body = nullptr;
            bodyLength = 0;
        }
        url = hop.followTo;
    }
    curl_easy_cleanup(easy);
    return ok;
}
