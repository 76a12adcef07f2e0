/*
 * Checks how a process's memory, descriptors and threads are read: the parser on a made-up status
 * text, the live reader on the test process itself, with one file and one thread added and then
 * taken away.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tools/soak/process_resources.h"

namespace qb::soak {
namespace {

TEST(ProcessResources, ParsesTheStatusLines) {
    const QByteArray status = "Name:\tquillbeam\nVmPeak:\t  900000 kB\nVmRSS:\t  153600 kB\n"
                              "RssAnon:\t   10240 kB\nThreads:\t17\nSigQ:\t0/3000\n";
    const auto parsed = ParseProcStatus(status);
    ASSERT_TRUE(parsed);
    // 153600 kB / 1024 = 150 MiB. The VmPeak and RssAnon lines around it would give other numbers
    // if matched by mistake.
    EXPECT_DOUBLE_EQ(parsed->rssMiB, 150.0);
    EXPECT_EQ(parsed->threads, 17);
    EXPECT_FALSE(ParseProcStatus("Name:\tx\nThreads:\t3\n")) << "no resident size";
    EXPECT_FALSE(ParseProcStatus("VmRSS:\t 12 kB\nThreads:\tmany\n")) << "no thread count";
}

TEST(ProcessResources, CountsThisProcesssDescriptorsAndThreads) {
    const auto before = ReadOwnResources();
    ASSERT_TRUE(before);
    EXPECT_GT(before->rssMiB, 1.0);

    QTemporaryDir dir;
    QFile file(dir.filePath("open.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    std::mutex mutex;
    std::condition_variable released;
    bool done = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return done; });
    });
    const auto during = ReadOwnResources();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    released.notify_one();
    worker.join();
    // Checked only after the join: a failed ASSERT returns at once, and destroying a thread that
    // is still joinable terminates the program.
    ASSERT_TRUE(during);
    EXPECT_EQ(during->fds, before->fds + 1);
    EXPECT_EQ(during->threads, before->threads + 1);

    file.close();
    const auto after = ReadOwnResources();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->fds, before->fds);
    EXPECT_EQ(after->threads, before->threads);
}

} // namespace
} // namespace qb::soak
