/*
 * Works out how many CPUs the process can use and starts threads within that. The texts under
 * /proc are split into fields, the process's cgroup directories are found from them, and the
 * lowest CPU quota on the way up caps the affinity count. What other runnable tasks take is then
 * subtracted, which gives the number of helper threads. The parsing and arithmetic take their
 * input as arguments; usableCpus and helperThreadsAllowed feed them the real system and keep the
 * first answer. Thread starts and their limits share one ThreadStarts object, and the futex calls
 * at the end let threads wait on a word.
 */
#include "platform/threads.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

// The fields of a text separated by blanks (tabs, line ends).
std::vector<std::string_view> fieldsOf(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    const size_t start = i;
    while (i < text.size() && !(text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

// A whole number of microseconds (at most 18 digits); none for anything else.
std::optional<long long> wholeNumber(std::string_view text) {
  // Eighteen digits stay below the long long maximum of about 9.2e18, so the sum cannot overflow.
  // A sign is refused too, which turns a quota of -1 into none.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::optional<double> cpusOfQuota(std::optional<long long> quota, std::optional<long long> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Compares whole items, so "cpu" is found in "cpu,cpuacct" but not in "cpuset". An empty list
// holds one empty item.
bool listHas(std::string_view commaList, std::string_view item) {
  size_t start = 0;
  while (start <= commaList.size()) {
    size_t end = commaList.find(',', start);
    if (end == std::string_view::npos) end = commaList.size();
    if (commaList.substr(start, end - start) == item) return true;
    start = end + 1;
  }
  return false;
}

// The directory of cgroup `path` under a hierarchy mounted at `mountPoint`
// from its `root`, and each parent up to the mount point.
std::vector<std::string> directoriesOf(std::string_view path, std::string_view root, std::string_view mountPoint) {
  std::string below;
  if (root == "/") {
    below = std::string(path);
  } else if (path.substr(0, root.size()) == root && (path.size() == root.size() || path[root.size()] == '/')) {
    below = std::string(path.substr(root.size()));
  }
  // A cgroup outside the mount's root (another namespace's view): only the
  // mount point's own quota is known.
  while (!below.empty() && below.back() == '/') below.pop_back();
  std::vector<std::string> dirs;
  for (;;) {
    dirs.push_back(std::string(mountPoint) + below);
    if (below.empty()) break;
    // Cuts the last component: "/a/b" is followed by "/a" and then by the empty string, which
    // stands for the mount point and ends the loop. This relies on `below` starting with "/".
    below.erase(below.rfind('/'));
  }
  return dirs;
}

// `started` counts the tries, refused and failed ones included. Only it is atomic: the two limits
// are plain values, to be set while no other thread reads them.
struct ThreadStarts {
  std::optional<size_t> limit;           // --threads / QUILLORY_THREADS
  std::optional<size_t> refusedFrom;     // tests
  std::atomic<size_t> started{0};
};

ThreadStarts& threadStarts() {
  static ThreadStarts starts;
  return starts;
}

// Reads to the end instead of asking for the size, since files under /proc report a size of 0. An
// empty file gives an empty string, not none.
std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t affinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The call fails where the kernel's mask is larger than cpu_set_t. hardware_concurrency may
  // answer 0 when it does not know, hence the floor of 1.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1u, std::thread::hardware_concurrency());
  return static_cast<size_t>(std::max(1, CPU_COUNT(&set)));
}

}  // namespace

std::optional<double> cpusOfCpuMax(std::string_view text) {
  const std::vector<std::string_view> f = fieldsOf(text);
  if (f.size() != 2 || f[0] == "max") return std::nullopt;
  return cpusOfQuota(wholeNumber(f[0]), wholeNumber(f[1]));
}

std::optional<double> cpusOfCfsQuota(std::string_view quotaText, std::string_view periodText) {
  const std::vector<std::string_view> q = fieldsOf(quotaText);
  const std::vector<std::string_view> p = fieldsOf(periodText);
  // No quota is -1, which is no whole number.
  if (q.size() != 1 || p.size() != 1) return std::nullopt;
  return cpusOfQuota(wholeNumber(q[0]), wholeNumber(p[0]));
}

CpuCgroup cpuCgroupOf(std::string_view procSelfCgroup, std::string_view mountInfo) {
  // "0::/path" (v2) and "N:cpu,cpuacct:/path" (v1).
  std::optional<std::string_view> unifiedPath;
  std::optional<std::string_view> cpuPath;
  for (std::string_view line : linesOf(procSelfCgroup)) {
    const size_t a = line.find(':');
    const size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
    if (b == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(a + 1, b - a - 1);
    // Everything after the second colon, so a path may hold colons itself.
    const std::string_view path = line.substr(b + 1);
    if (line.substr(0, a) == "0" && controllers.empty()) {
      unifiedPath = path;
    } else if (listHas(controllers, "cpu")) {
      cpuPath = path;
    }
  }
  // "id parent major:minor root mountpoint options [optional...] - type source superoptions".
  CpuCgroup cgroup;
  for (std::string_view line : linesOf(mountInfo)) {
    const std::vector<std::string_view> f = fieldsOf(line);
    // The optional fields start at index 6 and may be absent, so the "-" is found at 6 or later.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (f.size() < 5 || dash + 1 >= f.size()) continue;
    const std::string_view type = f[dash + 1];
    const std::string_view root = f[3];
    const std::string_view mountPoint = f[4];
    // The first matching mount wins; later mounts of the same hierarchy are passed over.
    if (type == "cgroup2" && unifiedPath && cgroup.cpuMaxDirectories.empty()) {
      cgroup.cpuMaxDirectories = directoriesOf(*unifiedPath, root, mountPoint);
    } else if (type == "cgroup" && cpuPath && dash + 3 < f.size() && listHas(f[dash + 3], "cpu") &&
               cgroup.cfsDirectories.empty()) {
      cgroup.cfsDirectories = directoriesOf(*cpuPath, root, mountPoint);
    }
  }
  return cgroup;
}

size_t usableCpusOf(size_t affinity, const CpuCgroup& cgroup,
                    const std::function<std::optional<std::string>(const std::string& path)>& readFile) {
  // A parent's quota binds all the cgroups below it, so the smallest value of any level counts.
  std::optional<double> lowest;
  auto lower = [&lowest](std::optional<double> cpus) {
    if (cpus && (!lowest || *cpus < *lowest)) lowest = cpus;
  };
  for (const std::string& dir : cgroup.cpuMaxDirectories) {
    if (std::optional<std::string> text = readFile(dir + "/cpu.max")) lower(cpusOfCpuMax(*text));
  }
  for (const std::string& dir : cgroup.cfsDirectories) {
    std::optional<std::string> quota = readFile(dir + "/cpu.cfs_quota_us");
    std::optional<std::string> period = readFile(dir + "/cpu.cfs_period_us");
    if (quota && period) lower(cpusOfCfsQuota(*quota, *period));
  }
  // With 8 CPUs in the mask and quotas of 3 and 1.5, the lowest is 1.5, rounded up to 2, and the
  // result is 2. The 1e-9 keeps a quotient a hair above a whole number from gaining a CPU.
  size_t cpus = std::max<size_t>(1, affinity);
  // A quota of 1.5 CPUs lets two threads run half the time each.
  if (lowest) cpus = std::min(cpus, std::max<size_t>(1, static_cast<size_t>(std::ceil(*lowest - 1e-9))));
  return cpus;
}

size_t usableCpus() {
  // Counted at the first call; a quota or mask changed later goes unseen.
  static const size_t cpus = [] {
    const std::string cgroupText = readWholeFile("/proc/self/cgroup").value_or("");
    const std::string mountText = readWholeFile("/proc/self/mountinfo").value_or("");
    return usableCpusOf(affinityCpus(), cpuCgroupOf(cgroupText, mountText), readWholeFile);
  }();
  return cpus;
}

std::optional<size_t> runnableTasksOf(std::string_view loadAvg) {
  const std::vector<std::string_view> f = fieldsOf(loadAvg);
  if (f.size() < 4) return std::nullopt;
  const size_t slash = f[3].find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::optional<long long> n = wholeNumber(f[3].substr(0, slash));
  if (!n || *n < 1) return std::nullopt;
  return static_cast<size_t>(*n);
}

size_t idleCpusOf(size_t usable, size_t online, size_t runnable) {
  // clamp needs its upper bound to be no less than its lower one, so `usable` is raised to 1
  // first. Example: 4 usable, 8 online and 6 runnable leave 8 - 5 = 3 idle; with 2 usable the same
  // load gives 2.
  usable = std::max<size_t>(1, usable);
  online = std::max(usable, online);
  const size_t others = runnable > 1 ? runnable - 1 : 0;
  // The scheduler moves other work to the CPUs we may not use where it can.
  const size_t idle = online > others ? online - others : 0;
  return std::clamp<size_t>(idle, 1, usable);
}

// Takes effect at the next helperThreadsAllowed; startThread itself does not check it.
void setThreadLimit(std::optional<size_t> limit) { threadStarts().limit = limit; }

size_t helperThreadsAllowed(size_t most) {
  // An unreadable load average counts as 1 runnable task, our own, so all usable CPUs are taken as
  // idle.
  static const size_t idle = [] {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const std::optional<size_t> runnable = runnableTasksOf(readWholeFile("/proc/loadavg").value_or(""));
    return idleCpusOf(usableCpus(), online > 0 ? static_cast<size_t>(online) : 1, runnable.value_or(1));
  }();
  const ThreadStarts& s = threadStarts();
  // `idle` is at least 1, so this cannot wrap. With 4 idle, a limit of 2 and `most` 5, the answer
  // is 2.
  size_t helpers = idle - 1;
  if (s.limit) helpers = std::min(helpers, *s.limit);
  return std::min(helpers, most);
}

bool startThread(std::thread& thread, std::function<void()> work) {
  ThreadStarts& s = threadStarts();
  // The first try gets number 0, so a refusal from 2 lets two tries through.
  const size_t n = s.started.fetch_add(1);
  if (s.refusedFrom && n >= *s.refusedFrom) return false;
  // The new thread takes the signal mask of the one that makes it.
  sigset_t all;
  sigset_t before;
  // Blocked before the thread exists, so there is no moment in which it could take a signal.
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  bool started = true;
  // Both exceptions are caught here so that the caller's own mask is put back after a failed start
  // as well.
  try {
    thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    started = false;  // EAGAIN: a process limit, or no memory for its stack
  } catch (const std::bad_alloc&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "a futex is the word itself");

// There is no timeout, and the result is dropped: the caller must read the word again in a loop.
void sleepWhile(const std::atomic<uint32_t>& word, uint32_t old) {
  // EAGAIN (changed already) and EINTR both mean: look again.
  ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
}

// Change the word first, then call this: a thread already asleep is woken, and one about to sleep
// finds the new value and returns at once. The private form reaches threads of this process only.
void wakeAll(const std::atomic<uint32_t>& word) {
  ::syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

void refuseThreadStartsFrom(std::optional<size_t> n) {
  ThreadStarts& s = threadStarts();
  s.refusedFrom = n;
  // Starts the numbering afresh, so `n` counts from this call and not from the start of the
  // program.
  s.started.store(0);
}

}  // namespace platform
