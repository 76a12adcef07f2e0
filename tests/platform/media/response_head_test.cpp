/*
 * Checks a reader of response heads that takes one line at a time and gathers status, reason,
 * content type and redirect target. Take reports whether the line just given ended the head, and a
 * new status line starts over, so one object can follow a redirect to its final answer.
 */
#include "platform/media/response_head.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace qb::media;

TEST(ResponseHead, ReadsStatusReasonAndTypeLineByLine) {
    // Success needs an ended head as well as a good status: the 200 whose blank line never came is
    // no success. Of "2000" the first three digits make the status, and the fourth does not leak
    // into the reason.
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int status;
        std::string reason;
        std::string contentType;
        bool success;
    } cases[] = {
        {"stream",
         {"HTTP/1.1 200 OK\r\n", "Content-Type: multipart/x-mixed-replace; boundary=b\r\n", "\r\n"},
         200,
         "OK",
         "multipart/x-mixed-replace; boundary=b",
         true},
        {"lower case, LF only, no reason",
         {"http/1.0 204\n", "content-type:image/jpeg \n", "\n"},
         204,
         "",
         "image/jpeg",
         true},
        {"error answer", {"HTTP/1.1 404 Not  Found\r\n", "\r\n"}, 404, "Not  Found", "", false},
        {"only three digits count", {"HTTP/1.1 2000 Odd\r\n", "\r\n"}, 200, "Odd", "", true},
        {"no digits", {"HTTP/1.1 abc\r\n", "\r\n"}, 0, "", "", false},
        {"no space", {"HTTP/1.1\r\n", "\r\n"}, 0, "", "", false},
        {"head not ended",
         {"HTTP/1.1 200 OK\r\n", "Content-Type: image/jpeg\r\n"},
         200,
         "OK",
         "image/jpeg",
         false},
        {"a redirect's head is forgotten",
         {"HTTP/1.1 302 Found\r\n", "Content-Type: text/html\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
          "\r\n"},
         200,
         "OK",
         "",
         true},
    };
    for (const auto& c : cases) {
        ResponseHead head;
        bool ended = false;
        // Only the answer to the last line is kept, so the blank line that ends the redirect's
        // head does not count for the one after it.
        for (const std::string& line : c.lines)
            ended = head.Take(line);
        EXPECT_EQ(head.status, c.status) << c.name;
        EXPECT_EQ(head.reason, c.reason) << c.name;
        EXPECT_EQ(head.contentType, c.contentType) << c.name;
        EXPECT_EQ(head.Success(), c.success) << c.name;
        EXPECT_EQ(ended, c.lines.back() == "\r\n" || c.lines.back() == "\n") << c.name;
    }
}

TEST(ResponseHead, ARedirectKeepsWhereItPointsUntilTheNextHead) {
    ResponseHead head;
    for (const char* line :
         {"HTTP/1.1 302 Found\r\n", "location:  file:///etc/passwd \r\n", "\r\n"})
        head.Take(line);
    // Checked after the blank line: ending the head must not clear what it said.
    EXPECT_EQ(head.status, 302);
    EXPECT_EQ(head.location, "file:///etc/passwd");
    head.Take("HTTP/1.1 200 OK\r\n");
    EXPECT_EQ(head.location, "");
}
