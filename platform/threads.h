// The program's threads: how many CPUs the process may really use, how many
// helper threads a run may start, and the one way a thread is started.
//
// A BBS host shares its cores with the nodes, or has few (a small virtual
// machine, a container with a CPU quota): the count of CPUs is the
// affinity mask's, lowered by the cgroup's CPU quota, not the machine's.
// A thread that cannot be started (a process limit, no memory) is no
// failure: the caller does the work itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// A cgroup v2 `cpu.max` ("max 100000", "150000 100000"): the CPUs its
// quota gives, or none when it sets no quota (or cannot be read).
std::optional<double> cpusOfCpuMax(std::string_view text);
// A cgroup v1 `cpu.cfs_quota_us` and `cpu.cfs_period_us`: the same.
std::optional<double> cpusOfCfsQuota(std::string_view quotaText, std::string_view periodText);

// Where the process's CPU cgroup is: the directories whose quota limits it,
// the process's own cgroup first and then each parent up to the
// hierarchy's mount point. Found from /proc/self/cgroup and
// /proc/self/mountinfo, in the unified (v2) hierarchy and in v1's `cpu`
// controller (a host may mount both). Empty where neither is mounted.
struct CpuCgroup {
  std::vector<std::string> cpuMaxDirectories;  // v2: each with its cpu.max
  std::vector<std::string> cfsDirectories;     // v1: each with its cpu.cfs_quota_us and cpu.cfs_period_us
};
CpuCgroup cpuCgroupOf(std::string_view procSelfCgroup, std::string_view mountInfo);

// The CPUs the process may use: those of its affinity mask (at least 1),
// no more than the lowest quota of its cgroup and the cgroup's parents,
// rounded up. `readFile` gives a file's text, or none.
size_t usableCpusOf(size_t affinityCpus, const CpuCgroup& cgroup,
                    const std::function<std::optional<std::string>(const std::string& path)>& readFile);

// The same for this process, counted once.
size_t usableCpus();

// The tasks runnable now, from /proc/loadavg's fourth field ("3/712": 3),
// this process's own thread among them; none when it cannot be read.
std::optional<size_t> runnableTasksOf(std::string_view loadAvg);
// Of `usable` CPUs, those not taken by other work: no more than the
// machine's `online` CPUs less its other runnable tasks (all but ours; the
// scheduler moves them to the CPUs we may not use where it can), at least
// 1 (our own thread runs anyway).
size_t idleCpusOf(size_t usable, size_t online, size_t runnable);

// The most helper threads of any kind (read-ahead, writer) a run may start:
// set by --threads=N or QUILLORY_THREADS (0: none); otherwise none given,
// and the CPUs decide.
void setThreadLimit(std::optional<size_t> limit);
// The helper threads a pass may start beside its own: one for each usable
// CPU not busy with other work, but its own (at most the limit set, and at
// most `most`). A helper on a CPU that other work keeps busy costs more than
// it saves: each hand-over waits for the scheduler to give it a turn. The
// CPUs are counted, and how busy they are, once, when first asked (before
// the run starts a thread of its own).
size_t helperThreadsAllowed(size_t most);

// Starts `work` on a new thread into `thread`, with every signal blocked in
// it (their handlers run in the program's own thread; a write to a pipe
// without a reader gives EPIPE there). False when the system gives no
// thread: nothing runs, and the caller does the work itself.
bool startThread(std::thread& thread, std::function<void()> work);

// Sleeps while `word` holds `old` (it may come back early: look again). A
// futex: the system compares and sleeps in one step, so a change and its
// wakeAll between the caller's look and the sleep are never lost.
void sleepWhile(const std::atomic<uint32_t>& word, uint32_t old);
// Wakes every thread sleeping on `word`: after each change of it, always
// (no waiter count is kept that could miss one).
void wakeAll(const std::atomic<uint32_t>& word);

// Tests: thread starts refused from the n-th on (0: every one; none: the
// system decides).
void refuseThreadStartsFrom(std::optional<size_t> n);

}  // namespace platform
