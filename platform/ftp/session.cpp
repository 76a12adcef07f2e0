#include "platform/ftp/session.h"

#include <curl/curl.h>

namespace qb::ftp {

namespace {

// Asked at least once a second while a step runs, also while it waits.
int Progress(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* flag = static_cast<const std::atomic<bool>*>(cancel);
    return flag && flag->load() ? 1 : 0;
}

} // namespace

std::unique_ptr<Session> Session::Open(const QString& agentName, const Timeouts& timeouts,
                                       const std::atomic<bool>* cancel, Trust trust) {
    // Sessions are opened on upload threads: the library's start-up runs once, first.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return nullptr;
    CURL* handle = curl_easy_init();
    if (!handle)
        return nullptr;
    std::unique_ptr<Session> session(new Session(handle, timeouts, cancel, std::move(trust)));
    // FTP makes no use of the agent name; it is kept as the program's name for itself.
    const bool configured =
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agentName.toUtf8().constData()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp,sftp") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(timeouts.connect.count())) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         long(timeouts.serverResponse.count())) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, timeouts.minimumSpeed) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(timeouts.stall.count())) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_ACCEPTTIMEOUT_MS,
                         long(std::chrono::milliseconds(timeouts.dataAccept).count())) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Progress) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, cancel) == CURLE_OK;
    if (!configured)
        return nullptr;
    return session;
}

Session::~Session() {
    curl_easy_cleanup(handle_);
}

} // namespace qb::ftp
