// The rating and settings popups inside the whole game, tapped by name.
#include <gtest/gtest.h>

#include "battle/CreativeController.h"
#include "battle/GameController.h"
#include "profile/SettingsController.h"
#include "tests/shell/ShellFixture.h"
#include "ui/menus/PiggyBank.h"
#include "ui/menus/RateUsPopup.h"
#include "ui/menus/SettingsPopup.h"

using namespace fh;

namespace {

// Plays the popups through taps on scene paths and checks the outcome in the user record, the
// popup objects and the logged events. Each fixture test begins in a launched game. Opening and
// closing take time, so a test runs some frames after a tap before it looks for a popup or its
// absence. The package identifier check needs no game and is a plain test without the fixture.
class MetaPopupsTest : public test::ShellFixture {
 protected:
  void SetUp() override { Launched(); }
  // Null both when no popup is open and when the open one is of another type, so a null result
  // only proves that P is not the active popup.
  template <typename P>
  P* Active() { return dynamic_cast<P*>(Popups().ActivePopup()); }
  std::vector<std::string> Urls() const {
    std::vector<std::string> out;
    for (auto& e : events)
      if (e["event"] == "store_page_opened") out.push_back(e["url"].get<std::string>());
    return out;
  }
  // Relies on the knob being the toggle's first child, and on the popup being open, since the path
  // is used without a null check.
  float KnobX(const std::string& toggle) {
    return FindPath("SettingsPopup/" + toggle)->transform().Children()[0]->gameObject()->GetComponent<RectTransform>()
        ->anchoredPosition.x;
  }
};

TEST_F(MetaPopupsTest, AWonFourthLevelAsksForARatingOnceAndFourStarsOpenTheStorePage) {
  User().SetLevel(4);
  Tap("MainMenuUI/PlayButton");
  ASSERT_TRUE(RunToScene("GameplayScene"));
  // The win is reported directly instead of being played, while the user stands at level 4.
  GameController::Instance->OnLevelCompleted();
  Run(0.2);
  ASSERT_NE(Active<RateUsPopup>(), nullptr);
  EXPECT_TRUE(User().IsRateUsRequestedCurrentSession);
  Run(0.3);
  auto* rate = FindPath("RateUsPopup/RateButton")->GetComponent<Button>();
  EXPECT_FALSE(rate->IsClickable());  // no star chosen yet
  Tap("RateUsPopup/Star4");
  EXPECT_EQ(Active<RateUsPopup>()->RateValue(), 4);
  // Stars counts from zero while the node names count from one: Star4 is Stars[3], and Stars[4] is
  // the fifth star, which must stay empty.
  EXPECT_TRUE(Active<RateUsPopup>()->Stars[3]->IsFilled());
  EXPECT_FALSE(Active<RateUsPopup>()->Stars[4]->IsFilled());
  Tap("RateUsPopup/RateButton");
  EXPECT_EQ(Urls(), std::vector<std::string>{"market://details?id=com.forthold.game"});
  EXPECT_TRUE(User().IsRateUsSubmitted());
  // Then the level ends as usual (the piggy bank fills first).
  Run(2.0 + PiggyBankUI::TurnSeconds());
  EXPECT_EQ(Active<RateUsPopup>(), nullptr);
  ASSERT_NE(FindPath("EndGamePage/ContinueButton"), nullptr);
}

TEST_F(MetaPopupsTest, StarsFillUpToTheOneTappedAndThreeOrFewerJustClose) {
  struct Case {
    std::vector<int> taps;
    int want;
  };
  // Taps of one case go to the same popup and the last one wins: after 5 then 2 the value is 2, so
  // stars 3 to 5 have to empty again.
  for (const Case& c : {Case{{3}, 3}, Case{{5, 2}, 2}, Case{{1}, 1}}) {
    ASSERT_TRUE(Popups().ShowPopup(PopupKind::RateUs, nullptr));
    Run(0.3);
    for (int s : c.taps) Tap("RateUsPopup/Star" + std::to_string(s));
    ASSERT_NE(Active<RateUsPopup>(), nullptr);
    EXPECT_EQ(Active<RateUsPopup>()->RateValue(), c.want);
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(Active<RateUsPopup>()->Stars[s - 1]->IsFilled(), s <= c.want) << s;
    Tap("RateUsPopup/RateButton");
    Run(0.3);
    EXPECT_EQ(Active<RateUsPopup>(), nullptr);
  }
  ASSERT_TRUE(Popups().ShowPopup(PopupKind::RateUs, nullptr));
  Run(0.3);
  Tap("RateUsPopup/LaterButton");
  Run(0.3);
  EXPECT_EQ(Active<RateUsPopup>(), nullptr);
  // Covers all three low ratings and the later button at once, as the events gather over the whole
  // test.
  EXPECT_TRUE(Urls().empty());
  EXPECT_FALSE(User().IsRateUsSubmitted());
}

TEST(RateUsSettingsTest, OnlyAPlainPackageIdentifierMakesTheStoreLink) {
  for (const char* ok : {"com.forthold.game", "a", "org.example.Game_2"})
    EXPECT_TRUE(RateUsSettings::IsValidPackageId(ok)) << ok;
  // The identifier ends up in the query of the market link, where "x&y=1" would add a parameter of
  // its own. Empty parts around a dot are refused too.
  for (const char* bad : {"", ".com", "com.", "com/forthold", "com forthold", "x&y=1", "a\nb"})
    EXPECT_FALSE(RateUsSettings::IsValidPackageId(bad)) << bad;
}

TEST_F(MetaPopupsTest, SettingsSwitchSoundAndVibrationAndTheyStayAfterALaunch) {
  Tap("MainMenuUI/SettingsButton");
  Run(0.3);
  ASSERT_NE(Active<SettingsPopup>(), nullptr);
  EXPECT_EQ(FindPath("SettingsPopup/LevelField"), nullptr);  // developer builds only
  EXPECT_EQ(FindPath("SettingsPopup/AbText"), nullptr);
  EXPECT_EQ(FindPath("SettingsPopup/NicknameText")->GetComponent<Text>()->text, User().GetNickname());
  EXPECT_FLOAT_EQ(KnobX("SoundToggle"), SettingsPopup::kSoundKnobOn);
  EXPECT_FLOAT_EQ(KnobX("VibrationToggle"), SettingsPopup::kVibrationKnobOn);
  Tap("SettingsPopup/SoundToggle");
  EXPECT_TRUE(cm->SettingsController->IsAudioMuted());
  EXPECT_FLOAT_EQ(KnobX("SoundToggle"), SettingsPopup::kKnobOff);
  // Three taps go off, on, off, which shows that each tap flips the state and does not merely
  // mute.
  Tap("SettingsPopup/VibrationToggle");
  Tap("SettingsPopup/VibrationToggle");
  Tap("SettingsPopup/VibrationToggle");
  EXPECT_TRUE(cm->SettingsController->IsVibrateMuted());
  EXPECT_FLOAT_EQ(KnobX("VibrationToggle"), SettingsPopup::kKnobOff);
  Tap("SettingsPopup/CloseButton");
  Run(0.3);
  EXPECT_EQ(Active<SettingsPopup>(), nullptr);
  // A new launch reads them back.
  SettingsController again;
  // A second controller on the same store plays the next launch. It shares nothing else with the
  // first, so the muted values must have reached the store.
  again.UseStore(&Prefs::Store());
  again.GetSettingsFromLocalData();
  EXPECT_TRUE(again.IsAudioMuted());
  EXPECT_TRUE(again.IsVibrateMuted());
}

TEST_F(MetaPopupsTest, TheDeveloperLevelFieldRestartsTheGameAtTheLevelTypedAndIgnoresText) {
  cm->CreativeController->EnableDev = true;
  Tap("MainMenuUI/SettingsButton");
  Run(0.3);
  ASSERT_NE(FindPath("SettingsPopup/LevelField"), nullptr);
  ASSERT_NE(FindPath("SettingsPopup/AbText"), nullptr);
  auto* popup = Active<SettingsPopup>();
  // "7x" is refused as a whole and not read as 7, and zero and negative numbers are no levels
  // either, so the level stays at 1.
  for (const char* text : {"abc", "", "7x", "-3", "0"}) {
    popup->OnLevelChanged(text);
    EXPECT_EQ(User().GetLevel(), 1) << text;
  }
  Run(0.1);
  EXPECT_EQ(engine.scene().Name(), "MenuScene");
  // The digits give 129 and the erase button drops the last one, leaving 12.
  Tap("SettingsPopup/Digit1");
  Tap("SettingsPopup/Digit2");
  Tap("SettingsPopup/Digit9");
  Tap("SettingsPopup/LevelEraseButton");
  EXPECT_EQ(popup->LevelFieldText->text, "12");
  Tap("SettingsPopup/LevelGoButton");
  EXPECT_NE(ControllerManager::Instance, cm);  // a new start
  ASSERT_TRUE(RunToScene("StarterScene", 2));
  ASSERT_TRUE(RunToScene("MenuScene", 10));
  // Read through Instance because cm still points to the manager of the first start.
  EXPECT_EQ(ControllerManager::Instance->UserController->GetLevel(), 12);
}

}  // namespace
