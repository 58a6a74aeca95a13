// Vibration and local notifications through the real controllers, the
// device and the desktop's notification service doubled.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "players/SpawnRules.h"
#include "profile/SettingsController.h"
#include "services/NotificationController.h"
#include "services/VibrationController.h"
#include "tests/services/ServicesFixture.h"

namespace fh::test {
namespace {

// Checks two device features against doubles that record what would have been played or shown.
// Vibration requests go through the controller, which applies the mute setting and thins out rapid
// pulses before the device is called. For notifications, Launch stands for a start of the game: it
// rebuilds the controller on an emptied scene, while the schedule file and the fixture's clock
// carry over. Tests move that clock to make reminders fall due.
class VibrationTest : public ServicesTest {
 protected:
  VibrationTest() {
    GameObject* go = engine.scene().CreateObject("controllers");
    settings = go->AddComponent<SettingsController>();
    vib = go->AddComponent<VibrationController>();
    vib->UseDevice(&device);
    engine.Step();
  }
  CountingHaptics device;
  SettingsController* settings = nullptr;
  VibrationController* vib = nullptr;
};

// The pulses come at 0, 0.05 and so on up to 0.45 s. Three reach the device and the other seven
// are dropped, so a burst of spawns does not become one long buzz.
TEST_F(VibrationTest, TenSpawnsInHalfASecondGiveThreeShortHaptics) {
  for (int i = 0; i < 10; ++i) {
    Haptics::Pulse();
    engine.Advance(0.05);
  }
  EXPECT_EQ(device.Count, 3);
  EXPECT_EQ(device.LastMilliseconds, 20);
  EXPECT_EQ(device.LastAmplitude, 120);
}

TEST_F(VibrationTest, MutedVibrationPlaysNothing) {
  settings->MuteVibrate();
  ASSERT_TRUE(settings->IsVibrateMuted());
  vib->TriggerVibrate();
  vib->TriggerHaptic();
  vib->TriggerHeavyImpact();
  EXPECT_EQ(device.Count, 0);
  // MuteVibrate toggles, so the second call turns vibration back on.
  settings->MuteVibrate();
  vib->TriggerVibrate();
  EXPECT_EQ(device.Count, 1);
  EXPECT_EQ(device.LastMilliseconds, 400);
}

// Stands for the desktop's notification service. Turning available off models a refusal, and an id
// is recorded only when the notification was really shown.
class FakeDisplay : public INotificationDisplay {
 public:
  bool available = true;
  std::vector<std::string> shown;
  bool Available() override { return available; }
  bool Show(const ScheduledNotification& n) override {
    if (!available) return false;
    shown.push_back(n.Id);
    return true;
  }
};

class NotificationTest : public ServicesTest {
 protected:
  // Any controller returned by an earlier launch is destroyed here, so its pointer must not be
  // used afterwards.
  NotificationController* Launch() {
    engine.scene().Clear();
    auto* n = engine.scene().CreateObject("controllers")->AddComponent<NotificationController>();
    n->UseDisplay(&display);
    n->SetClock([this] { return now; });
    engine.Step();
    return n;
  }
  FakeDisplay display;
};

// The second launch, five hours later, must replace the three reminders and not add three more.
// Their times are counted from the later launch: 1, 7 and 30 days in seconds.
TEST_F(NotificationTest, TwoLaunchesInADayLeaveOneOfEachTimedFromTheLast) {
  Launch();
  now += 5 * 3600;
  NotificationController* n = Launch();
  ASSERT_EQ(n->Scheduled().size(), 3u);
  std::map<std::string, int64_t> at;
  for (const auto& s : n->Scheduled()) at[s.Id] = s.FireAt;
  EXPECT_EQ(at["Day1NotificationId"], now + 86400);
  EXPECT_EQ(at["Day7NotificationId"], now + 604800);
  EXPECT_EQ(at["Day30NotificationId"], now + 2592000);
  EXPECT_EQ(n->Scheduled()[0].Title, "Forthold");
  EXPECT_EQ(n->Scheduled()[0].Sound, "notification.wav");
  // The file holds the same schedule.
  auto j = nlohmann::json::parse(ReadText(n->File()));
  EXPECT_EQ(j["scheduled"].size(), 3u);
}

TEST_F(NotificationTest, PermissionIsAskedOnceAndARefusalStillSchedules) {
  display.available = false;
  NotificationController* n = Launch();
  n->RegisterNotification();
  EXPECT_EQ(n->Permission(), "Denied");
  display.available = true;
  n->RegisterNotification();
  EXPECT_EQ(n->Permission(), "Denied") << "asked the first time only";
  EXPECT_EQ(Launch()->Permission(), "Denied") << "remembered in the schedule file";
  EXPECT_EQ(Launch()->Scheduled().size(), 3u);
}

TEST_F(NotificationTest, DueReminderIsShownOnceAndABrokenFileIsRebuilt) {
  NotificationController* n = Launch();
  // Exactly one day later the first reminder is due, since a fire time equal to the current time
  // counts. Showing it removes it from the schedule, which is why the second check stays silent.
  now += 86400;
  n->CheckDue();
  EXPECT_EQ(display.shown, std::vector<std::string>{"Day1NotificationId"});
  n->CheckDue();
  EXPECT_EQ(display.shown.size(), 1u);
  EXPECT_EQ(n->Scheduled().size(), 2u);

  // An unreadable schedule must not stop the launch: all three reminders are planned afresh and
  // the file is valid JSON again.
  WriteText(n->File(), "{ not json");
  n = Launch();
  EXPECT_EQ(n->Scheduled().size(), 3u);
  EXPECT_NO_THROW(nlohmann::json::parse(ReadText(n->File())));
}

}  // namespace
}  // namespace fh::test
