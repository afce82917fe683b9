// HTTP exchanges over libcurl, locked down: http and https only, verified TLS, no redirect, no
// proxy, no cookie, nothing sent but the body and its type, and caps on time and size.
#include "components/longterm/fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string>

namespace torvel::longterm {
namespace {

// Performs one blocking HTTP exchange per call and returns the reply's body, or an error that
// carries the URL. HttpPost and HttpGet both go through Exchange, which has CheckUrl pass the URL
// before it sets up a fresh curl handle. During the transfer Write gathers the body in a Sink that
// lives in Exchange, and ErrorFromCurl reads that Sink together with curl's code to name a
// failure. Calls share no state but the one-time library setup.
constexpr char kProtocols[] = "http,https";

// The pointer's type picks the overload, since each libcurl type has its own release call. Strings
// from curl_url_get belong to curl_free, hence the char overload.
struct CurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(char* text) const { curl_free(text); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlFree>;

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    Bytes bytes;
    std::size_t max_bytes = 0;
    bool too_large = false;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t length = size * count;
    // The bytes held never exceed max_bytes, so the subtraction cannot wrap. With a cap of 10 and
    // 8 held, a piece of 3 is refused, as 3 > 2, and none of it is kept.
    if (length > sink->max_bytes - sink->bytes.size()) {
        sink->too_large = true;
        return 0;  // stops the transfer
    }
    sink->bytes.insert(sink->bytes.end(), data, data + length);
    return length;
}

Error ErrorFromCurl(CURLcode code, const Sink& sink, std::string_view url) {
    std::string detail(url);
    // The flag is looked at before the code: when Write stops a transfer curl reports a write
    // error, which would otherwise fall to kUnreachable.
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
        return {Code::kTooLarge, detail};
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return {Code::kTimeout, detail};
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return {Code::kBadSetting, detail};
        default:
            return {Code::kUnreachable, detail};
    }
}

// A null content_type makes this a GET and leaves body unused; otherwise it is a POST.
Result<Bytes> Exchange(std::string_view url, const char* content_type,
                       std::span<const std::uint8_t> body, const FetchLimits& limits) {
    if (auto checked = CheckUrl(url); !checked.Ok())
        return checked.error();
    GlobalInit();
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl)
        return Error{Code::kUnreachable, std::string(url)};
    const std::string url_text(url);
    Sink sink;
    sink.max_bytes = limits.max_bytes;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url_text.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty string also turns off a proxy named in the environment, which curl would use if the
    // option were left unset.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connect_timeout.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total_timeout.count()));
    // Refuses at once a reply that announces a larger size; Write catches one that announces none.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    // libcurl adds "Accept: */*" of its own, and "Expect" on larger bodies; an empty value
    // removes a header.
    curl_slist* headers = curl_slist_append(nullptr, "Accept:");
    headers = curl_slist_append(headers, "Expect:");
    std::string type_header;
    if (content_type) {
        type_header = std::string("Content-Type: ") + content_type;
        headers = curl_slist_append(headers, type_header.c_str());
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // curl keeps only the pointer, so body must stay alive until curl_easy_perform returns.
        // The size is given because a binary body may hold zero bytes.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    CurlPtr<curl_slist> header_list(headers);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK)
        return ErrorFromCurl(code, sink, url);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Since redirects are not followed, a 301 or 302 ends here as well.
    if (status != 200)
        return Error{Code::kUnreachable, url_text};
    return std::move(sink.bytes);
}

}  // namespace

Result<bool> CheckUrl(std::string_view url) {
    const Error bad{Code::kBadSetting, std::string(url)};
    CurlPtr<CURLU> parsed(curl_url());
    const std::string text(url);
    // With no flags set, a URL without a scheme, such as host/path, does not parse and is refused.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK)
        return bad;
    char* part = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return bad;
    CurlPtr<char> scheme(part);
    const std::string_view scheme_text(scheme.get());
    if (scheme_text != "http" && scheme_text != "https")
        return bad;
    part = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return bad;
    CurlPtr<char> host(part);
    // A name and password in the URL would be sent to the server.
    part = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_USER, &part, 0) == CURLUE_OK) {
        curl_free(part);
        return bad;
    }
    return true;
}

Result<Bytes> HttpPost(std::string_view url, std::string_view content_type,
                       std::span<const std::uint8_t> body, const FetchLimits& limits) {
    // A string_view need not end in a zero byte; this copy does, and it lasts for the whole
    // blocking call.
    const std::string type(content_type);
    return Exchange(url, type.c_str(), body, limits);
}

Result<Bytes> HttpGet(std::string_view url, const FetchLimits& limits) {
    return Exchange(url, nullptr, {}, limits);
}

}  // namespace torvel::longterm
