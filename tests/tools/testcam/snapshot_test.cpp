// The simulated camera's single-picture addresses, as a camera's snapshot
// URL answers: one image/jpeg (no multipart), behind the same login, or a web
// page when asked to play a camera's web interface.
#include <memory>
#include <string>

#include <curl/curl.h>
#include <turbojpeg.h>

#include <gtest/gtest.h>

#include "tests/support/testcam_process.h"

using qb::test::TestcamProcess;

namespace {

// A status of 0 means that the transfer itself failed, since Get then returns before asking for a
// response code.
struct Answer {
    long status = 0;
    std::string contentType;
    std::string body;
};

// libcurl may deliver one body in several calls, so each piece is appended. Returning a count
// other than the bytes given would make it abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One GET with libcurl, with a login of the given scheme when `user` is set.
Answer Get(const QString& url, const char* user = nullptr, const char* password = nullptr,
           long scheme = CURLAUTH_BASIC) {
    Answer answer;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   &curl_easy_cleanup);
    const std::string address = url.toStdString();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    // Without a limit, an answer that never ends, such as a running video stream, would hang the
    // test. Here it fails after ten seconds and leaves status 0.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 10L);
    if (user) {
        // With Digest, libcurl needs the server's challenge before it can answer, so one call may
        // make two requests; the status read below is that of the last.
        curl_easy_setopt(curl.get(), CURLOPT_HTTPAUTH, scheme);
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user);
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password);
    }
    if (curl_easy_perform(curl.get()) != CURLE_OK)
        return answer;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    const char* type = nullptr;
    curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
    // The string belongs to the curl handle, so it is copied before the handle is cleaned up. It
    // is null when the answer had no content type.
    answer.contentType = type ? type : "";
    return answer;
}

// Reads only the JPEG header, which is enough to tell a picture from other data and to get its
// size. Data that is no JPEG gives a nonzero result, and so false.
bool IsJpegOf(const std::string& body, int width, int height) {
    const std::unique_ptr<void, decltype(&tjDestroy)> decoder(tjInitDecompress(), &tjDestroy);
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    return tjDecompressHeader3(decoder.get(), reinterpret_cast<const unsigned char*>(body.data()),
                               static_cast<unsigned long>(body.size()), &w, &h, &subsampling,
                               &colorspace) == 0 &&
           w == width && h == height;
}

} // namespace

TEST(TestcamSnapshot, EverySnapshotAddressAnswersOneJpeg) {
    TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--size", "320x240"})) << camera.ErrorText().toStdString();
    for (const char* path : {"/axis-cgi/jpg/image.cgi", "/snapshot.jpg", "/cgi-bin/snapshot.cgi"}) {
        SCOPED_TRACE(path);
        const Answer answer = Get(QStringLiteral("http://%1%2").arg(camera.Address(), path));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "image/jpeg");
        EXPECT_TRUE(IsJpegOf(answer.body, 320, 240));
    }
    // An HTTP error still counts as a completed transfer for libcurl, as CURLOPT_FAILONERROR is
    // not set, so the 404 arrives as a status.
    EXPECT_EQ(Get(QStringLiteral("http://%1/nothing.jpg").arg(camera.Address())).status, 404);
}

TEST(TestcamSnapshot, TheSnapshotWantsTheSameLoginAsTheStream) {
    // Each pair joins the camera's name for a scheme with libcurl's constant for it, so both sides
    // speak the same one. Each round starts its own camera process.
    for (const auto& [name, scheme] :
         {std::pair{"basic", CURLAUTH_BASIC}, {"digest", CURLAUTH_DIGEST}}) {
        SCOPED_TRACE(name);
        TestcamProcess camera;
        ASSERT_TRUE(camera.Start({"--user", "viewer", "--password", "s3cret", "--auth", name}))
            << camera.ErrorText().toStdString();
        const QString url = QStringLiteral("http://%1/snapshot.jpg").arg(camera.Address());
        EXPECT_EQ(Get(url).status, 401);
        EXPECT_EQ(Get(url, "viewer", "wrong", scheme).status, 401);
        const Answer answer = Get(url, "viewer", "s3cret", scheme);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "image/jpeg");
        // No --size was given, so this also pins the camera's default picture size.
        EXPECT_TRUE(IsJpegOf(answer.body, 640, 480));
    }
}

TEST(TestcamSnapshot, AskedToItAnswersAWebPageInsteadOfAPicture) {
    TestcamProcess camera;
    ASSERT_TRUE(camera.Start({"--answer-html"})) << camera.ErrorText().toStdString();
    // Two of these are video addresses: they too must send a page that ends, or Get would run into
    // its time limit.
    for (const char* path : {"/snapshot.jpg", "/axis-cgi/mjpg/video.cgi", "/mjpg/video.mjpg"}) {
        SCOPED_TRACE(path);
        const Answer answer = Get(QStringLiteral("http://%1%2").arg(camera.Address(), path));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.contentType, "text/html; charset=utf-8");
        EXPECT_NE(answer.body.find("<html>"), std::string::npos);
    }
}
