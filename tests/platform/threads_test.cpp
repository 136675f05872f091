// How many CPUs the process may use (the cgroup's quota files and where the
// cgroup is, read from fixture texts), how busy the machine is, and the one
// way a thread is started.
#include <pthread.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads.h"

namespace {

// cpu.max holds a quota and a period in one text, and the result is their quotient: 150000 over
// 100000 gives 1.5. No limit ("max") and text that does not parse both come back as nullopt, and
// so do a zero quota and a zero period, so a caller never divides by zero or gets zero CPUs. The
// quotients here are exact in binary, which lets the doubles be compared for equality.
TEST(UsableCpus, QuotaFilesAreReadAsCpus) {
  struct Case {
    const char* v2;
    std::optional<double> cpus;
  } v2Cases[] = {
      {"max 100000\n", std::nullopt}, {"150000 100000\n", 1.5}, {"100000 100000", 1.0}, {"50000 100000\n", 0.5},
      {"400000 100000\n", 4.0},       {"", std::nullopt},       {"max", std::nullopt},  {"0 100000\n", std::nullopt},
      {"abc 100000\n", std::nullopt}, {"100000 0\n", std::nullopt},
  };
  for (const Case& c : v2Cases) {
    SCOPED_TRACE(c.v2);
    EXPECT_EQ(platform::cpusOfCpuMax(c.v2), c.cpus);
  }
  // The older layout keeps quota and period in separate files, with -1 for no quota. Each text
  // must be one number alone: "100000 5" is refused, not read as 100000.
  struct V1Case {
    const char* quota;
    const char* period;
    std::optional<double> cpus;
  } v1Cases[] = {
      {"-1\n", "100000\n", std::nullopt}, {"200000\n", "100000\n", 2.0}, {"50000\n", "100000\n", 0.5},
      {"x\n", "100000\n", std::nullopt},  {"100000\n", "", std::nullopt}, {"100000 5\n", "100000\n", std::nullopt},
  };
  for (const V1Case& c : v1Cases) {
    SCOPED_TRACE(std::string(c.quota) + "/" + c.period);
    EXPECT_EQ(platform::cpusOfCfsQuota(c.quota, c.period), c.cpus);
  }
}

TEST(UsableCpus, TheCgroupIsFoundThroughTheProcessesFiles) {
  // In mountinfo the optional fields before the lone "-" vary in number: one here, none or two in
  // the lines below. The file system type is therefore found from the dash, not by counting
  // fields.
  const std::string v2Mount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
  const std::string v1Mounts =
      "25 24 0:22 / /sys/fs/cgroup/memory rw,nosuid - cgroup cgroup rw,memory\n"
      "26 24 0:23 / /sys/fs/cgroup/cpuacct rw,nosuid - cgroup cgroup rw,cpuacct\n"
      "27 24 0:24 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:9 master:2 - cgroup cgroup rw,cpu,cpuacct\n";
  // Expected directories run from the process's own cgroup up to the mount point. The mount's root
  // is taken off the cgroup path first, so /docker/abc on a mount whose root is /docker/abc leaves
  // just the mount point. Controllers are matched as whole names in the comma list: a cpuacct line
  // does not count as cpu.
  struct Case {
    const char* what;
    std::string cgroup;
    std::string mounts;
    std::vector<std::string> cpuMax;
    std::vector<std::string> cfs;
  } cases[] = {
      {"v2 only, the cgroup and its parents",
       "0::/user.slice/cron.service\n",
       "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n" + v2Mount,
       {"/sys/fs/cgroup/user.slice/cron.service", "/sys/fs/cgroup/user.slice", "/sys/fs/cgroup"},
       {}},
      {"v1 cpu beside cpuacct, memory elsewhere",
       "5:memory:/docker/abc\n4:cpuacct:/other\n3:cpu,cpuacct:/docker/abc\n",
       v1Mounts,
       {},
       {"/sys/fs/cgroup/cpu,cpuacct/docker/abc", "/sys/fs/cgroup/cpu,cpuacct/docker", "/sys/fs/cgroup/cpu,cpuacct"}},
      {"both (a hybrid host)",
       "3:cpu,cpuacct:/\n0::/init.scope\n",
       v1Mounts + v2Mount,
       {"/sys/fs/cgroup/init.scope", "/sys/fs/cgroup"},
       {"/sys/fs/cgroup/cpu,cpuacct"}},
      {"a container's own view: the mount's root is its cgroup",
       "3:cpu:/docker/abc\n",
       "40 30 0:24 /docker/abc /sys/fs/cgroup/cpu ro - cgroup cgroup rw,cpu\n",
       {},
       {"/sys/fs/cgroup/cpu"}},
      {"only cpuacct mounted: no quota to read", "4:cpuacct:/x\n", v1Mounts.substr(0, v1Mounts.rfind("27 ")), {}, {}},
      {"v2 named, not mounted", "0::/a\n", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n", {}, {}},
      {"nothing readable", "", "", {}, {}},
      {"damaged lines", "garbage\n0:\n", "1 2 3\n- cgroup2\n", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::CpuCgroup found = platform::cpuCgroupOf(c.cgroup, c.mounts);
    EXPECT_EQ(found.cpuMaxDirectories, c.cpuMax);
    EXPECT_EQ(found.cfsDirectories, c.cfs);
  }
}

// The result is the smallest quota found, rounded up to whole CPUs, capped by the affinity and at
// least 1. A parent's 1.5 under an affinity of 8 gives 2, and 0.5 gives 1. A missing or unlimited
// file sets no cap.
TEST(UsableCpus, TheLowestQuotaOfTheCgroupAndItsParentsCapsTheAffinity) {
  const platform::CpuCgroup v2{{"/cg/leaf", "/cg"}, {}};
  const platform::CpuCgroup v1{{}, {"/cpu/leaf", "/cpu"}};
  struct Case {
    const char* what;
    size_t affinity;
    platform::CpuCgroup cgroup;
    std::map<std::string, std::string> files;
    size_t cpus;
  } cases[] = {
      {"no quota anywhere", 8, v2, {{"/cg/leaf/cpu.max", "max 100000\n"}, {"/cg/cpu.max", "max 100000\n"}}, 8},
      {"the parent's quota", 8, v2, {{"/cg/leaf/cpu.max", "max 100000\n"}, {"/cg/cpu.max", "150000 100000\n"}}, 2},
      {"the lower of two", 8, v2, {{"/cg/leaf/cpu.max", "300000 100000\n"}, {"/cg/cpu.max", "500000 100000\n"}}, 3},
      {"half a CPU is one", 8, v2, {{"/cg/leaf/cpu.max", "50000 100000\n"}}, 1},
      {"a quota above the affinity", 2, v2, {{"/cg/leaf/cpu.max", "400000 100000\n"}}, 2},
      {"files missing", 4, v2, {}, 4},
      {"v1 quota", 16, v1, {{"/cpu/leaf/cpu.cfs_quota_us", "200000\n"}, {"/cpu/leaf/cpu.cfs_period_us", "100000\n"}}, 2},
      {"v1 without quota", 16, v1, {{"/cpu/cpu.cfs_quota_us", "-1\n"}, {"/cpu/cpu.cfs_period_us", "100000\n"}}, 16},
      {"v1 quota without its period", 16, v1, {{"/cpu/cpu.cfs_quota_us", "100000\n"}}, 16},
      {"no affinity counted", 0, platform::CpuCgroup{}, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Stands in for the file system: a path not in the map reads as nullopt, like a file that is
    // not there.
    const auto read = [&c](const std::string& path) -> std::optional<std::string> {
      auto it = c.files.find(path);
      if (it == c.files.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(platform::usableCpusOf(c.affinity, c.cgroup, read), c.cpus);
  }
}

// The count is the part before the slash in the fourth field, so "3/712" gives 3. Zero is refused
// as damaged, since the process reading the file is itself runnable.
TEST(UsableCpus, CpusBusyWithOtherWorkAreNotCounted) {
  EXPECT_EQ(platform::runnableTasksOf("0.50 0.40 0.30 3/712 12345\n"), std::optional<size_t>(3));
  EXPECT_EQ(platform::runnableTasksOf("0.50 0.40 0.30 17/712 12345"), std::optional<size_t>(17));
  for (const char* damaged : {"", "0.50 0.40 0.30", "0.50 0.40 0.30 x/712 1", "0.50 0.40 0.30 0/712 1", "a b c 3"}) {
    EXPECT_EQ(platform::runnableTasksOf(damaged), std::nullopt) << damaged;
  }
  // Idle CPUs are online less the other runnable tasks, leaving out this one, held between 1 and
  // usable. With 4 usable, 16 online and 14 runnable: 16 - 13 = 3. With 40 runnable on 15 the
  // difference would be negative, and in size_t it must not wrap round.
  struct Case {
    size_t usable, online, runnable, idle;
  } cases[] = {
      {15, 15, 1, 15},   // only ourselves
      {15, 15, 4, 12},   // three other tasks
      {15, 15, 16, 1},   // a busy loop on every CPU
      {15, 15, 40, 1},   // more work than CPUs
      {2, 16, 9, 2},     // two CPUs of ours, half the machine busy
      {2, 16, 16, 1},    // two of ours, all sixteen busy
      {4, 16, 14, 3},    // four of ours, three of the machine idle
      {2, 16, 2, 2},     // one other task somewhere on sixteen
      {1, 4, 1, 1},      // one CPU
      {4, 2, 1, 4},      // online counted lower than usable: as usable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::idleCpusOf(c.usable, c.online, c.runnable), c.idle)
        << c.usable << " usable, " << c.online << " online, " << c.runnable << " runnable";
  }
}

TEST(StartThread, RunsWithEverySignalBlockedAndRefusesWithoutThrowing) {
  std::atomic<bool> termBlocked{false};
  std::atomic<bool> intBlocked{false};
  std::thread t;
  ASSERT_TRUE(platform::startThread(t, [&] {
    sigset_t mask;
    // With a null set the call changes nothing and just reads the calling thread's mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    termBlocked = sigismember(&mask, SIGTERM) == 1;
    intBlocked = sigismember(&mask, SIGINT) == 1;
  }));
  t.join();
  EXPECT_TRUE(termBlocked);
  EXPECT_TRUE(intBlocked);
  // The starting thread's own mask is as it was.
  sigset_t mine;
  // A new thread inherits its creator's mask, so signals blocked for the start must be unblocked
  // again here. The check presumes SIGTERM was not blocked when the test began.
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_EQ(sigismember(&mine, SIGTERM), 0);

  // Refused from the second start on: the first runs, the others do not
  // run and leave the thread empty.
  platform::refuseThreadStartsFrom(1);
  // Declared before the threads and read after the join, because the first thread's lambda holds
  // it by reference.
  std::atomic<int> ran{0};
  std::thread first;
  std::thread second;
  EXPECT_TRUE(platform::startThread(first, [&] { ++ran; }));
  EXPECT_FALSE(platform::startThread(second, [&] { ++ran; }));
  // Destroying a joinable std::thread ends the process, so a refused start has to leave it empty.
  EXPECT_FALSE(second.joinable());
  // The refusal outlasts this test unless lifted, and later starts would fail.
  platform::refuseThreadStartsFrom(std::nullopt);
  first.join();
  EXPECT_EQ(ran.load(), 1);
}

TEST(StartThread, TheLimitCapsTheHelpers) {
  platform::setThreadLimit(0);
  EXPECT_EQ(platform::helperThreadsAllowed(10), 0u);
  platform::setThreadLimit(1);
  // An upper bound, not an exact count: the machine may allow fewer helpers than the limit.
  EXPECT_LE(platform::helperThreadsAllowed(10), 1u);
  platform::setThreadLimit(std::nullopt);
  EXPECT_LE(platform::helperThreadsAllowed(3), 3u);
  // Strictly fewer than the usable CPUs, which leaves one for the calling thread; on a single CPU
  // that means no helpers.
  EXPECT_LT(platform::helperThreadsAllowed(1000), platform::usableCpus());
}

}  // namespace
