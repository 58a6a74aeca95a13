/*
 * Checks SaveWriter, which queues file writes while started and writes directly once stopped.
 * Write only accepts a save; Wait is what tells whether queued saves succeeded, and Stop finishes
 * the queue. The later tests go through PrefsStore and the shared instance, ending with a forked
 * child that is killed while saving and reports its confirmed saves over a pipe.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/prefs/Prefs.h"
#include "engine/prefs/SaveWriter.h"
#include "tests/TestUtil.h"

using namespace fh;
namespace fs = std::filesystem;

namespace {

TEST(SaveWriterTest, QueuedSavesEndWithTheNewestContentInEveryFile) {
  TempDir dir;
  SaveWriter w;
  w.Start();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(w.Write(dir.path() / "a.json", "a" + std::to_string(i)));
    ASSERT_TRUE(w.Write(dir.path() / "b.json", "b" + std::to_string(i)));
  }
  ASSERT_TRUE(w.Wait());
  EXPECT_EQ(ReadText(dir.path() / "a.json"), "a199");
  EXPECT_EQ(ReadText(dir.path() / "b.json"), "b199");
  // The range allows queued saves of one file to be merged: at most all 400 are written, at least
  // one for each of the two files.
  EXPECT_LE(w.Written(), 400u);
  EXPECT_GE(w.Written(), 2u);
  // Stop drains what is still queued.
  ASSERT_TRUE(w.Write(dir.path() / "a.json", "last"));
  w.Stop();
  EXPECT_EQ(ReadText(dir.path() / "a.json"), "last");
  // Stopped, a save is written on the caller's thread at once.
  ASSERT_TRUE(w.Write(dir.path() / "c.json", "now"));
  EXPECT_EQ(ReadText(dir.path() / "c.json"), "now");
}

TEST(SaveWriterTest, AFailedSaveIsReportedByTheNextWaitOnly) {
  TempDir dir;
  SaveWriter w;
  w.Start();
  // The directory doesn't exist, yet Write returns true because it only queues; the error surfaces
  // in Wait.
  ASSERT_TRUE(w.Write(dir.path() / "missing" / "x.json", "x"));  // queued: the failure comes later
  std::string err;
  EXPECT_FALSE(w.Wait(&err));
  EXPECT_NE(err.find("missing"), std::string::npos) << err;
  ASSERT_TRUE(w.Write(dir.path() / "ok.json", "ok"));
  EXPECT_TRUE(w.Wait()) << "the failure was reported once";
  w.Stop();
}

TEST(SaveWriterTest, FlushAndWaitLeavesTheStoreOnDiskWhileTheWriterRuns) {
  TempDir dir;
  // PrefsStore is given just a path, so a local writer couldn't be handed to it; the shared one is
  // started instead.
  SaveWriter& w = SaveWriter::Instance();
  w.Start();
  {
    PrefsStore s(dir.path() / "prefs.json");
    s.SetInt("level", 7);
    ASSERT_TRUE(s.Flush());
    s.SetInt("level", 8);
    ASSERT_TRUE(s.FlushAndWait());
    EXPECT_EQ(PrefsStore(dir.path() / "prefs.json").GetInt("level"), 8);
  }
  w.Stop();
}

// A process killed at any moment leaves a file that reads, holding at least
// the last save that Wait acknowledged.
TEST(SaveWriterTest, KillDuringQueuedSavesLosesNoAcknowledgedSave) {
  TempDir dir;
  fs::path file = dir.path() / "prefs.json";
  for (int round = 0; round < 20; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      SaveWriter& w = SaveWriter::Instance();
      w.Start();
      PrefsStore s(file);
      // Numbering carries on from the value on disk, so an old file can't satisfy a newer
      // acknowledgement.
      for (int i = s.GetInt("n") + 1;; ++i) {
        s.SetInt("n", i);
        s.SetString("pad", std::string(static_cast<size_t>(2000 + i % 3000), 'x'));
        // Every fifth save is waited for and only then reported. A kill can fall after later
        // saves, so with 10 acknowledged the file may hold 12, which is why the check is "at
        // least".
        if (i % 5 == 0) {
          // _exit ends the child without running the exit handlers it inherited from the test
          // process.
          if (!s.FlushAndWait()) _exit(3);
          if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
        } else if (!s.Flush()) {
          _exit(5);
        }
      }
    }
    // The parent must drop its own write end, or the read loop below would never see end of file
    // and would block.
    close(fds[1]);
    // The delay grows from 2 ms in round 0 to 30.5 ms in round 19.
    usleep(static_cast<useconds_t>(2000 + round * 1500));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Acknowledgements arrive in order, so the last one read is the highest; zero means none came.
    int acked = 0, v = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) acked = v;
    close(fds[0]);
    if (!fs::exists(file)) {
      EXPECT_EQ(acked, 0) << "round " << round;
      continue;
    }
    PrefsStore back(file);
    EXPECT_TRUE(back.LoadError().empty()) << "round " << round << ": " << back.LoadError();
    EXPECT_GE(back.GetInt("n"), acked) << "round " << round;
  }
}

}  // namespace
