#include "platform/ftp/session.h"

#include <curl/curl.h>

namespace qb::ftp {

std::unique_ptr<Session> Session::Open(const QString& agentName, const Timeouts& timeouts) {
    CURL* handle = curl_easy_init();
    if (!handle)
        return nullptr;
    std::unique_ptr<Session> session(new Session(handle));
    // FTP makes no use of the agent name; it is kept as the program's name for itself.
    const bool configured =
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agentName.toUtf8().constData()) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*") == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, long(timeouts.connect.count())) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                         long(timeouts.serverResponse.count())) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, long(timeouts.stall.count())) ==
            CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_ACCEPTTIMEOUT_MS,
                         long(std::chrono::milliseconds(timeouts.dataAccept).count())) == CURLE_OK;
    if (!configured)
        return nullptr;
    return session;
}

Session::~Session() {
    curl_easy_cleanup(handle);
}

} // namespace qb::ftp
