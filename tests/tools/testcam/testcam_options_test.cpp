#include "tools/testcam/testcam_options.h"

#include <gtest/gtest.h>

using namespace qb::testcam;

namespace {

std::optional<TestcamOptions> Parse(QStringList args, std::string& error) {
    args.prepend(QStringLiteral("quillbeam-testcam"));
    return ParseTestcamOptions(args, error);
}

} // namespace

TEST(TestcamOptions, DefaultsAndFaults) {
    std::string error;
    auto o = Parse({}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->bind, "127.0.0.1");
    EXPECT_EQ(o->port, 8080);
    EXPECT_EQ(o->width, 640);
    EXPECT_EQ(o->height, 480);
    EXPECT_EQ(o->fps, 15);
    EXPECT_EQ(o->auth, AuthScheme::None);

    o = Parse({"--size",
               "1280x720",
               "--fps",
               "25",
               "--port",
               "0",
               "--user",
               "u",
               "--password",
               "p",
               "--auth",
               "digest",
               "--no-content-length",
               "--junk-between-parts",
               "--drop-after",
               "5",
               "--stall-after",
               "6",
               "--bad-jpeg-every",
               "3",
               "--answer-html"},
              error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->width, 1280);
    EXPECT_EQ(o->height, 720);
    EXPECT_EQ(o->port, 0);
    EXPECT_EQ(o->auth, AuthScheme::Digest);
    EXPECT_TRUE(o->noContentLength);
    EXPECT_TRUE(o->junkBetweenParts);
    EXPECT_EQ(o->dropAfter, 5);
    EXPECT_EQ(o->stallAfter, 6);
    EXPECT_EQ(o->badJpegEvery, 3);
    EXPECT_TRUE(o->answerHtml);

    o = Parse({"--user", "u"}, error);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->auth, AuthScheme::Basic);
}

TEST(TestcamOptions, MistakesAreReported) {
    const QStringList bad[] = {
        {"--size", "640"},     {"--size", "0x0"},    {"--fps", "0"},
        {"--port", "70000"},   {"--auth", "digest"}, {"--user", "u", "--auth", "ntlm"},
        {"--drop-after", "0"}, {"--bogus"},          {"extra"},
    };
    for (const QStringList& args : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, error).has_value()) << args.join(' ').toStdString();
        EXPECT_FALSE(error.empty());
    }
}
