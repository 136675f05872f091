// A run that may start few threads or none (a process limit of the user,
// ulimit -u) is no failure: the listing comes out as the one made without
// helper threads, the exit code is 0, and no temporary is left behind.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/hostrun.h"

namespace {

using testsupport::HostRun;
using testsupport::ProgramResult;
using testsupport::readFile;

const char kPrlimit[] = "/usr/bin/prlimit";
const char kUnzip[] = "/usr/bin/unzip";

// Two areas large enough to be read ahead, a third of the files with
// extended descriptions, and a small one.
std::string largeHost() {
  std::string d = "config nodes=1\n";
  for (const char* area : {"UPLOADS", "UTILS"}) {
    d += std::string("area ") + area + " title=\"Files of " + area + "\"\n";
    for (int i = 0; i < 600; ++i) {
      const std::string n = std::to_string(10000 + i);
      d += "file " + std::string(area).substr(0, 2) + n + ".ZIP size=" + std::to_string(1000 + 37 * i) + " date=19" +
           std::to_string(80 + i % 15) + "-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10) +
           " desc=\"File number " + n + "\"\n";
      if (i % 3 == 0) d += "  edf \"A description long enough to be wrapped at the margin, number " + n + ".\"\n";
    }
  }
  d += "area SMALL title=\"A few\"\nfile S1.TXT size=2k date=1993-05-01 desc=\"small\"\n";
  return d;
}

// Whether a process of the user the program runs as can really be kept
// from starting another under prlimit (not for root, whom no process limit
// binds).
bool limitBinds(const HostRun& h) {
  const std::vector<std::string> argv{kPrlimit, "--nproc=1", "/bin/sh", "-c", "/bin/true & wait $!"};
  const ProgramResult r = testsupport::runProgram(argv, h.env(), h.work.path, ::geteuid() == 0 ? testsupport::kNobodyUid : -1);
  return r.exitCode != 0;
}

TEST(ThreadLimit, AListingUnderAProcessLimitIsTheListingWithoutHelperThreads) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer's runtime starts threads of its own, which the limit refuses";
#endif
  if (::access(kPrlimit, X_OK) != 0) GTEST_SKIP() << kPrlimit << " is not installed";
  HostRun h;
  h.build(largeHost());
  ASSERT_EQ(::chmod(h.work.path.c_str(), 0777), 0);
  if (!limitBinds(h)) GTEST_SKIP() << "a process limit does not bind the user the program runs as here";
  struct Form {
    const char* name;
    std::vector<std::string> params;
  } forms[] = {
      {"text", {}}, {"date order", {"-R"}}, {"html", {"--format=html"}}, {"utf-8", {"--charset=utf-8"}}, {"zip", {"--zip"}},
  };
  // 1: not one thread beside the program's own; 3: a few, and then none.
  for (const char* limit : {"--nproc=1", "--nproc=3"}) {
    for (const Form& f : forms) {
      SCOPED_TRACE(std::string(limit) + ", " + f.name);
      std::vector<std::string> params{"255", "--threads=0"};
      params.insert(params.end(), f.params.begin(), f.params.end());
      params.push_back("@REF.TXT");
      const ProgramResult alone = h.run(params);
      ASSERT_EQ(alone.exitCode, 0) << alone.err;
      params.erase(params.begin() + 1);
      params.back() = "@OUT.TXT";
      // A leak checker of the sanitizers needs a thread of its own at the end.
      const char* asan = std::getenv("ASAN_OPTIONS");
      const testsupport::EnvList env{{"QUILLORY_THREADS", ""},
                                     {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0"}};
      const ProgramResult limited = h.runWithPermissions(params, env, {kPrlimit, limit});
      EXPECT_EQ(limited.exitCode, 0) << limited.err;
      EXPECT_EQ(limited.err, "");
      const std::string listing = readFile(h.work.path + "OUT.TXT");
      EXPECT_GT(listing.size(), 100000u);
      EXPECT_TRUE(listing == readFile(h.work.path + "REF.TXT")) << "the listings differ";
      EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "OUT.TXT.QTMP-"), std::vector<std::string>{});
      EXPECT_EQ(testsupport::namesStartingWith(h.work.path, "OUT.ZIP.QTMP-"), std::vector<std::string>{});
      if (f.params == std::vector<std::string>{"--zip"} && ::access(kUnzip, X_OK) == 0) {
        const ProgramResult member =
            testsupport::runProgram({kUnzip, "-p", h.work.path + "OUT.ZIP", "OUT.TXT"}, {}, h.work.path);
        EXPECT_EQ(member.exitCode, 0) << member.err;
        EXPECT_TRUE(member.out == listing) << "the archive's listing differs";
      }
      ::unlink((h.work.path + "OUT.TXT").c_str());
      ::unlink((h.work.path + "OUT.ZIP").c_str());
      ::unlink((h.work.path + "REF.TXT").c_str());
      ::unlink((h.work.path + "REF.ZIP").c_str());
    }
  }
}

// The count of --threads and QUILLORY_THREADS: any count from 0 gives the
// same listing; a value that is no count stops the run before anything is
// written (the option) or is said and left out (the variable).
TEST(ThreadLimit, TheCountIsANumberAndNoneChangesTheListing) {
  HostRun h;
  h.build(largeHost());
  const ProgramResult plain = h.run({"255", "@PLAIN.TXT"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  const std::string expected = readFile(h.work.path + "PLAIN.TXT");
  struct Case {
    const char* what;
    std::vector<std::string> params;
    testsupport::EnvList env;
    int exitCode;
    const char* err;  // the start of standard error ("": none)
  } cases[] = {
      {"none", {"--threads=0"}, {}, 0, ""},
      {"one", {"--threads=1"}, {}, 0, ""},
      {"more than the CPUs", {"--threads=1024"}, {}, 0, ""},
      {"the variable", {}, {{"QUILLORY_THREADS", "0"}}, 0, ""},
      {"the option wins", {"--threads=2"}, {{"QUILLORY_THREADS", "many"}}, 0, ""},
      {"too many", {"--threads=1025"}, {}, 64, "Quillory: --threads needs a number from 0 to 1024, not \"1025\""},
      {"no number", {"--threads=all"}, {}, 64, "Quillory: --threads needs a number from 0 to 1024, not \"all\""},
      {"empty", {"--threads="}, {}, 64, "Quillory: --threads needs a number from 0 to 1024, not \"\""},
      {"a bad variable", {}, {{"QUILLORY_THREADS", "-1"}}, 0,
       "Quillory: warning: QUILLORY_THREADS=-1 ignored: it needs a number from 0 to 1024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink((h.work.path + "OUT.TXT").c_str());
    std::vector<std::string> params{"255"};
    params.insert(params.end(), c.params.begin(), c.params.end());
    params.push_back("@OUT.TXT");
    const ProgramResult r = h.run(params, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.err.substr(0, std::string(c.err).size()), c.err);
    if (*c.err == '\0') {
      EXPECT_EQ(r.err, "");
    }
    if (c.exitCode == 0) {
      EXPECT_TRUE(readFile(h.work.path + "OUT.TXT") == expected) << "the listings differ";
    } else {
      EXPECT_NE(::access((h.work.path + "OUT.TXT").c_str(), F_OK), 0) << "nothing is written";
    }
  }
}

}  // namespace
