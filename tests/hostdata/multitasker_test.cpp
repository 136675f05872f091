#include <gtest/gtest.h>

#include "hostdata/multitasker.h"
#include "platform/services.h"

using namespace hostdata;

namespace {

// A clock that only moves when the program sleeps; it notices a clock
// read that follows another without a sleep between them (spinning).
struct FakeClock {
  uint64_t ms = 0;
  int sleeps = 0;
  bool readSinceSleep = false;
  bool spun = false;
};
FakeClock fake;

void noteRead() {
  if (fake.readSinceSleep) fake.spun = true;
  fake.readSinceSleep = true;
}
uint64_t fakeMonotonic() {
  noteRead();
  return fake.ms;
}
platform::LocalDateTime fakeLocal() {
  noteRead();
  platform::LocalDateTime t;
  t.hundredths = static_cast<int>((fake.ms / 10) % 100);
  t.second = static_cast<int>((fake.ms / 1000) % 60);
  return t;
}
void fakeSleep(int ms) {
  fake.ms += static_cast<uint64_t>(ms);
  ++fake.sleeps;
  fake.readSinceSleep = false;
}

class PauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::resetServices();
    platform::services.monotonicMs = fakeMonotonic;
    platform::services.localTime = fakeLocal;
    platform::services.sleepMs = fakeSleep;
    detectMultitasker();
    pauseHook = nullptr;
    fake = FakeClock{};
  }
  void TearDown() override { platform::resetServices(); }
};

TEST_F(PauseTest, DetectionPutsThePauseOnTheDosClock) {
  timeSlice.pauseMethod = 0;
  detectMultitasker();
  EXPECT_EQ(timeSlice.pauseMethod, 1);
}

TEST_F(PauseTest, NinePauseTicksPerMethod) {
  struct Case {
    uint8_t method;
    uint64_t start;
    uint64_t end;  // clock when the pause returns
  } cases[] = {
      {0, 0, 55 + 9 * 55},    // edge at tick 1, then nine ticks
      {0, 30, 55 + 9 * 55},
      {1, 3, 10 + 490},       // edge at the next hundredth, then 49 hundredths
      {1, 955, 960 + 490},    // across the wrap of the hundredths
      {2, 0, 55 + 9 * 55},
      {2, 100, 11 * 55},      // edge at tick 2 (110 ms), count reaches 11
  };
  for (const Case& c : cases) {
    fake = FakeClock{};
    fake.ms = c.start;
    timeSlice.pauseMethod = c.method;
    pauseTicks(9);
    EXPECT_EQ(fake.ms, c.end) << "method " << int(c.method) << " from " << c.start;
    EXPECT_FALSE(fake.spun) << "method " << int(c.method);
    EXPECT_GT(fake.sleeps, 400);
  }
}

TEST_F(PauseTest, UnknownMethodDoesNotPause) {
  for (uint8_t method : {3, 4, 255}) {
    timeSlice.pauseMethod = method;
    pauseTicks(9);
    EXPECT_EQ(fake.ms, 0u);
    EXPECT_EQ(fake.sleeps, 0);
  }
}

int hookTicks = 0;
TEST_F(PauseTest, HookReplacesThePause) {
  pauseHook = [](int ticks) { hookTicks += ticks; };
  hookTicks = 0;
  timeSlice.pauseMethod = 1;
  pauseTicks(9);
  pauseTicks(9);
  pauseHook = nullptr;
  EXPECT_EQ(hookTicks, 18);
  EXPECT_EQ(fake.sleeps, 0);
}

TEST_F(PauseTest, ReleasingATimeSliceSleeps) {
  releaseTimeSlice();
  EXPECT_EQ(fake.sleeps, 1);
  EXPECT_EQ(fake.ms, 1u);
}

}  // namespace
