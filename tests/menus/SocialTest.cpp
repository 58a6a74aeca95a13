// The leaderboard page, the nickname and support popups, and the rating
// stars, inside the whole game, against a scripted back-end on 127.0.0.1.
#include <gtest/gtest.h>

#include "battle/CreativeController.h"
#include "tests/menus/SocialFixture.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/NicknamePopup.h"
#include "ui/menus/RateUsPopup.h"
#include "ui/menus/SettingsPopup.h"
#include "ui/menus/SupportPopup.h"

using namespace fh;
using json = nlohmann::json;
using test::Answer;
using test::Player;
using test::Players;
using test::ScriptedBackend;
using test::Top;

namespace {

// Drives the social screens by taps and typed text and checks three things: what the player sees,
// what the back-end received and what the user record keeps. Each test starts at the menu with the
// nickname popup already open, because the new player has a guest name, so most tests close it
// first. Replies are scripted before the action that asks for them. Answers come from another
// thread, so the tests run frames until a condition holds instead of checking at once.
class SocialTest : public test::SocialFixture {};

TEST(NicknameRulesTest, GuestNamesAndTheWarningsOfTypedNames) {
  // An empty name counts as a guest name, and so does "Guest" with something after it; the bare
  // word, other casing and a prefix in front do not.
  for (const char* guest : {"", "Guest1234", "Guest1", "GuestXY"}) EXPECT_TRUE(NicknamePopup::IsGuestName(guest)) << guest;
  for (const char* own : {"Guest", "Gues12", "guest123", "Knight77", "MyGuest123"})
    EXPECT_FALSE(NicknamePopup::IsGuestName(own)) << own;
  struct Case {
    const char* name;
    std::string warning;
  };
  // Length is judged first: "a!" has a bad character too but gets the short warning. The name with
  // bytes c3 b6 is an o with two dots in UTF-8, and letters outside ASCII are invalid. An empty
  // name has no warning, since done then just closes the popup.
  for (const Case& c : {Case{"ab", NicknamePopup::kTooShort}, Case{"a!", NicknamePopup::kTooShort},
                        Case{"abc!", NicknamePopup::kInvalid}, Case{"abc def", NicknamePopup::kInvalid},
                        Case{"J\xc3\xb6rg", NicknamePopup::kInvalid}, Case{"Knight77", ""}, Case{"abc", ""},
                        Case{"", ""}})
    EXPECT_EQ(NicknamePopup::WarningFor(c.name), c.warning) << c.name;
}

TEST_F(SocialTest, TheNicknamePopupWarnsThenSendsAnAcceptedNameThatTheRecordKeepsOnSuccess) {
  ASSERT_NE(Active<NicknamePopup>(), nullptr);
  Run(0.4);
  EXPECT_FALSE(Shown("NicknamePopup/WarningText"));
  struct Case {
    const char* typed;
    const char* warning;
  };
  for (const Case& c : {Case{"ab", "At least 3 character needed!"}, Case{"abc!", "Invalid character!"}}) {
    // A warning leaves the popup open, so the field is emptied before the next name; otherwise the
    // second case could type on behind "ab".
    Popups().ActivePopup()->GetComponent<NicknamePopup>()->Input->SetText("");
    TypeInto("NicknamePopup/InputField", c.typed);
    Tap("NicknamePopup/DoneButton");
    ASSERT_NE(Active<NicknamePopup>(), nullptr) << c.typed;
    EXPECT_EQ(TextOf("NicknamePopup/WarningText"), c.warning) << c.typed;
  }
  // Warned names must stop at the popup, before anything is sent.
  EXPECT_EQ(Requests("set-nickname"), 0u);

  // Return in the field is the same as done.
  Popups().ActivePopup()->GetComponent<NicknamePopup>()->Input->SetText("");
  TypeInto("NicknamePopup/InputField", "Knight77\n");
  Run(0.4);
  EXPECT_EQ(Active<NicknamePopup>(), nullptr);
  // The popup closes before the answer has to be there, so the record is waited for separately.
  ASSERT_TRUE(RunUntil([&] { return User().GetNickname() == "Knight77"; }));
  auto sent = backend.Bodies("set-nickname");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["nickname"], "Knight77");
  EXPECT_EQ(sent[0]["userId"], "me");
  // Each refused name logged one warning event, in the order typed; the accepted name added none.
  EXPECT_EQ(Names("nickname_warning", "warning"),
            (std::vector<std::string>{"At least 3 character needed!", "Invalid character!"}));
}

TEST_F(SocialTest, ARefusedNicknameLeavesTheOldNameWhileItIsRetriedAndAnEmptyOneJustCloses) {
  // Kept to compare with later: the new name may enter the record only after a successful answer.
  const std::string guest = User().GetNickname();
  backend.Set("set-nickname", {500, "", false});
  TypeInto("NicknamePopup/InputField", "Knight77");
  Tap("NicknamePopup/DoneButton");
  // The second request proves the retry, as the name was entered only once.
  ASSERT_TRUE(RunUntil([&] { return Requests("set-nickname") >= 2; })) << "retried after a second";
  EXPECT_EQ(User().GetNickname(), guest);
  // Replaces the failing reply while the popup's request is still being retried, so a later
  // attempt succeeds without any new input.
  backend.Set("set-nickname", {200, R"({"success":true})", false});
  Run(2.5);  // the next retry waits two seconds
  ASSERT_TRUE(RunUntil([&] { return User().GetNickname() == "Knight77"; }));

  // An empty name closes without a request.
  User().IsNicknameRequestedCurrentSession = false;
  SetStoredNickname("Guest4321");
  // The retries above have left several requests in the list, so the check compares with this
  // count and not with zero.
  size_t before = Requests("set-nickname");
  ASSERT_TRUE(NicknamePopup::OfferOnce(nullptr));
  Run(0.4);
  Tap("NicknamePopup/DoneButton");
  Run(0.4);
  EXPECT_EQ(Active<NicknamePopup>(), nullptr);
  EXPECT_EQ(Requests("set-nickname"), before);
}

TEST_F(SocialTest, AGuestNameAsksOncePerLaunchAndAPlainGuestDoesNot) {
  CloseLaunchNickname();
  // The popup shown at the menu has already used up this launch's one offer.
  EXPECT_TRUE(User().IsNicknameRequestedCurrentSession);
  // The menu's check again, and the leaderboard's: not in this launch.
  MainMenuUI::Instance->CheckNicknamePopup();
  bool ran = false;
  // The leaderboard waits for this completion, so it has to run even when no popup is shown.
  Board().CheckNicknamePopup([&] { ran = true; });
  EXPECT_TRUE(ran) << "runs its completion at once";
  EXPECT_EQ(Active<NicknamePopup>(), nullptr);

  // A new launch of the same process state: "Guest1234" asks, "Guest" alone does not.
  struct Case {
    const char* name;
    bool asks;
  };
  for (const Case& c : {Case{"Guest1234", true}, Case{"Guest", false}, Case{"Knight77", false}, Case{"", true}}) {
    // Clearing the flag stands for a new launch; without it OfferOnce would refuse every case
    // after the first that asks.
    User().IsNicknameRequestedCurrentSession = false;
    SetStoredNickname(c.name);
    bool closed = false;
    // The result tells whether a popup was opened. The completion runs in both cases: at once when
    // nothing is shown, or after the popup has closed.
    EXPECT_EQ(NicknamePopup::OfferOnce([&] { closed = true; }), c.asks) << c.name;
    Run(0.4);
    EXPECT_EQ(Active<NicknamePopup>() != nullptr, c.asks) << c.name;
    if (c.asks) {
      EXPECT_FALSE(closed);
      Tap("NicknamePopup/CloseButton");
      Run(0.4);
      // The name is still a guest name here, so only the session flag can hold the second offer
      // back.
      EXPECT_FALSE(NicknamePopup::OfferOnce(nullptr)) << "once per launch: " << c.name;
    }
    EXPECT_TRUE(closed) << c.name;
  }
}

TEST_F(SocialTest, TheTablesAreFilledWithThePlayerMergedByLevel) {
  CloseLaunchNickname();
  // The stored level decides where the player is put in when the server's lists do not contain
  // them.
  SetStoredLevel(12);
  auto ids = [&](const std::vector<LeaderboardItemUI*>& rows) {
    std::vector<std::string> out;
    // Writes a row as id and rank, such as "me#3", and a hidden row as "-", so one comparison
    // covers order, rank and visibility.
    for (auto* r : rows) out.push_back(r->gameObject()->activeSelf() ? r->Id() + "#" + std::to_string(r->Order()) : "-");
    return out;
  };
  struct Case {
    const char* what;
    json top, user;
    std::vector<std::string> topRows, userRows;
    bool enabled;
  };
  // The lower table has seven rows, all hidden when there are no neighbours to show.
  const std::vector<std::string> hidden(7, "-");
  std::vector<Case> cases = {
      {"level 12 not in the lists: the player takes the third row and the entry of level 12 is not shown",
       Top({30, 20, 12, 9, 8, 7, 6, 5, 4, 3}), json::array(),
       {"t1#1", "t2#2", "me#3", "t4#4", "t5#5", "t6#6", "t7#7", "t8#8", "t9#9", "t10#10"}, hidden, true},
      {"the player in the top list is shown where the server put them",
       [] {
         json t = Top({30, 20, 15, 14, 13, 11, 10, 9, 8, 7});
         t[5] = Player("me", 6, 11, "de");
         return t;
       }(),
       json::array(), {"t1#1", "t2#2", "t3#3", "t4#4", "t5#5", "me#6", "t7#7", "t8#8", "t9#9", "t10#10"}, hidden,
       true},
      {"the player below the top ten is placed among the user rows by level",
       Top({100, 99, 98, 97, 96, 95, 94, 93, 92, 91}),
       json::array({Player("u1", 40, 14), Player("u2", 41, 13), Player("u3", 42, 12), Player("u4", 43, 11),
                    Player("u5", 44, 10)}),
       {"t1#1", "t2#2", "t3#3", "t4#4", "t5#5", "t6#6", "t7#7", "t8#8", "t9#9", "t10#10"},
       {"u1#40", "u2#41", "me#42", "u4#43", "u5#44", "-", "-"}, true},
      {"a top list shorter than ten is a failure", Top({30, 20, 12, 9, 8, 7, 6, 5, 4}),
       json::array({Player("u1", 1, 30)}), std::vector<std::string>(10, "-"), hidden, false},
  };
  // The player replaces the row at their level and takes over its rank. With levels 30, 20, 12 and
  // a player at 12, the third row becomes "me#3" and t3 drops out, while t4 keeps rank 4. Among
  // the user rows the same happens to u3, which gives "me#42".
  for (const Case& c : cases) {
    // A top list that is too short switches the table off, so each case starts from the
    // switched-on state.
    Board().EnableLeaderboard(true);
    Board().SetData(Players(c.top), Players(c.user));
    EXPECT_EQ(ids(Board()._topStandings), c.topRows) << c.what;
    EXPECT_EQ(ids(Board()._userStandings), c.userRows) << c.what;
    EXPECT_EQ(Board().NoConnection->activeSelf(), !c.enabled) << c.what;
  }
  // Rows: medals for 1-3, the rank label from 4 on, the flag of the code, the own-row overlay.
  Board().EnableLeaderboard(true);
  json top = Top({30, 20, 12, 9, 8, 7, 6, 5, 4, 3});
  top[0]["country"] = "de";
  // With no country code the row falls back to the flag named "unknown", checked below.
  top[1]["country"] = "";
  Board().SetData(Players(top), {});
  auto* first = Board()._topStandings[0];
  auto* mine = Board()._topStandings[2];
  auto* fourth = Board()._topStandings[3];
  EXPECT_TRUE(first->ShowsMedal());
  EXPECT_FALSE(first->RankText->gameObject()->activeSelf());
  EXPECT_FALSE(fourth->ShowsMedal());
  EXPECT_EQ(fourth->RankText->text, "4");
  EXPECT_EQ(first->FlagName(), "de");
  EXPECT_EQ(Board()._topStandings[1]->FlagName(), "unknown");
  // The replaced entry t3 came with "fr", so this flag is taken from the player's own record, as
  // are the nickname and level below.
  EXPECT_EQ(mine->FlagName(), "de");
  EXPECT_NE(first->Flag->picture, nullptr);
  EXPECT_TRUE(mine->IsOwnRow());
  EXPECT_TRUE(mine->OwnRowOverlay->activeSelf());
  EXPECT_FALSE(first->OwnRowOverlay->activeSelf());
  EXPECT_EQ(mine->NicknameText->text, User().GetNickname());
  EXPECT_EQ(mine->LevelText->text, "12");
}

TEST_F(SocialTest, TheTabsReloadWithTheCountryCodeAndTheLevel) {
  CloseLaunchNickname();
  SetStoredLevel(12);
  backend.Set("get-leaderboard", {200, Answer(Top({30, 20, 12, 9, 8, 7, 6, 5, 4, 3}), json::array()), false});
  EXPECT_FALSE(Shown("LeaderboardUI/WorldTab"));
  OpenBoard();
  ASSERT_TRUE(Board().IsOpen());
  EXPECT_EQ(Active<NicknamePopup>(), nullptr) << "asked once already in this launch";
  // The back-end records a request before it answers, so the count alone would be reached too
  // early; loading must have ended as well.
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading() && Requests("get-leaderboard") == 1; }));
  Frame();
  EXPECT_TRUE(Shown("LeaderboardUI/TopRow3"));
  EXPECT_FALSE(Shown("LeaderboardUI/NoConnection"));
  EXPECT_EQ(Board().CountryText->text, "Germany");

  Tap("LeaderboardUI/CountryTab");
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading() && Requests("get-leaderboard") == 2; }));
  EXPECT_EQ(Board().SelectedTabIndex(), 1);
  // The tap is checked through the count and order of requests further down: a reload here would
  // put a second "de" in the list.
  Tap("LeaderboardUI/CountryTab");  // the selected tab again: no request
  Tap("LeaderboardUI/WorldTab");
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading() && Requests("get-leaderboard") == 3; }));
  // Leaves time for a surplus request to arrive before the list is read.
  Run(0.2);
  auto sent = backend.Bodies("get-leaderboard");
  ASSERT_EQ(sent.size(), 3u);
  // The world table is asked for with an empty country, the country table with the player's code.
  EXPECT_EQ(sent[0]["country"], "");
  EXPECT_EQ(sent[1]["country"], "de");
  EXPECT_EQ(sent[2]["country"], "");
  for (auto& b : sent) EXPECT_EQ(b["level"], 12);

  // Back to the main page; the play button is tappable again.
  Tap("LeaderboardUI/BackButton");
  Run(0.5);
  EXPECT_FALSE(Shown("LeaderboardUI/WorldTab"));
  EXPECT_TRUE(FindPath("MainMenuUI/PlayButton") != nullptr);
  EXPECT_FALSE(MainMenuUI::Instance->IsDragDisabled);
}

TEST_F(SocialTest, WithoutAnAnswerTheNoConnectionPartRetriesAfterADoublingWait) {
  // Set before the page is opened, so that its first load already fails.
  backend.Set("get-leaderboard", {500, "", false});
  CloseLaunchNickname();
  // As if this launch had not asked yet: opening the page asks first, and loads once the popup closes.
  User().IsNicknameRequestedCurrentSession = false;
  OpenBoard();
  ASSERT_NE(Active<NicknamePopup>(), nullptr);
  Run(0.3);
  // The popup is still open, so the page must not have loaded yet; closing it starts the request.
  EXPECT_EQ(Requests("get-leaderboard"), 0u);
  Tap("NicknamePopup/CloseButton");
  ASSERT_TRUE(RunUntil([&] { return Requests("get-leaderboard") == 1 && !Board().IsLoading(); }));
  Frame();
  ASSERT_TRUE(Shown("LeaderboardUI/NoConnection"));
  EXPECT_FALSE(Shown("LeaderboardUI/TopRow1"));

  // The wait doubles at the tap, not at the answer: the first tap waits 1 s and RequestWaitTime
  // reads 2 at once, then 4, then 8. If the second tap counted, it would read 4 after the first
  // round.
  for (double wait : {1.0, 2.0, 4.0}) {
    size_t before = Requests("get-leaderboard");
    Tap("LeaderboardUI/RetryButton");
    Tap("LeaderboardUI/RetryButton");  // a second tap while waiting changes nothing
    EXPECT_FLOAT_EQ(Board().RequestWaitTime(), static_cast<float>(wait * 2));
    // Looks 0.2 s before the wait is over, then runs 0.3 s, which ends 0.1 s after it.
    Run(wait - 0.2);
    EXPECT_EQ(Requests("get-leaderboard"), before) << "not before " << wait << " s";
    Run(0.3);
    ASSERT_TRUE(RunUntil([&] { return Requests("get-leaderboard") == before + 1 && !Board().IsLoading(); }));
    Frame();
    EXPECT_TRUE(Shown("LeaderboardUI/NoConnection"));
  }
  // An answer puts the wait back to its start.
  backend.Set("get-leaderboard", {200, Answer(Top({30, 20, 12, 9, 8, 7, 6, 5, 4, 3}), json::array()), false});
  Tap("LeaderboardUI/RetryButton");
  // Three failed rounds have brought the wait to 8 s, so this run just outlasts it.
  Run(8.1);
  ASSERT_TRUE(RunUntil([&] { return !Board().IsLoading() && Shown("LeaderboardUI/TopRow1"); }));
  EXPECT_FALSE(Shown("LeaderboardUI/NoConnection"));
  EXPECT_FLOAT_EQ(Board().RequestWaitTime(), 1.0f);
}

TEST_F(SocialTest, SupportSendsTheTypedTextsAndClosesTwoSecondsLaterWhateverTheAnswer) {
  CloseLaunchNickname();
  struct Case {
    const char* what;
    ScriptedBackend::Reply reply;
    const char* part;  // shown after the answer (or the lack of one)
  };
  // The last case hangs, so its loading part has to stay up until the popup closes by itself.
  for (const Case& c : {Case{"success", {200, R"({"success":true})", false}, "SuccessPart"},
                        Case{"refused", {200, R"({"success":false})", false}, "FailurePart"},
                        Case{"server error", {500, "", false}, "FailurePart"},
                        Case{"no answer", {200, "", true}, "LoadingPart"}}) {
    backend.Set("support", c.reply);
    size_t before = Requests("support");
    // Through the settings popup, as a player gets there.
    Tap("MainMenuUI/SettingsButton");
    Run(0.4);
    Tap("SettingsPopup/SupportButton");
    Run(0.5);
    ASSERT_NE(Active<SupportPopup>(), nullptr) << c.what;
    EXPECT_TRUE(Shown("SupportPopup/TypingPart"));
    EXPECT_FALSE(Shown("SupportPopup/LoadingPart"));
    TypeInto("SupportPopup/EmailField", "ann@example.com");
    // Quotes, a semicolon and dashes must come through the JSON body exactly as typed; the check
    // below compares the whole text.
    TypeInto("SupportPopup/MessageField", "The \"gold\" vanished; 'x' OR 1=1 --");
    Tap("SupportPopup/SendButton");
    EXPECT_TRUE(Shown("SupportPopup/LoadingPart")) << c.what;
    EXPECT_FALSE(Shown("SupportPopup/TypingPart"));
    if (!c.reply.hang) {
      // The limit is shorter than the two seconds after which the popup closes, so a slow answer
      // fails here and not on a popup that is already gone.
      ASSERT_TRUE(RunUntil([&] { return Shown(std::string("SupportPopup/") + c.part); }, 1.5)) << c.what;
    }
    Run(1.0);
    EXPECT_TRUE(Shown(std::string("SupportPopup/") + c.part)) << c.what;
    // With the second before it this makes 2.2 s since sending, just past the closing time.
    Run(1.2);
    EXPECT_EQ(Active<SupportPopup>(), nullptr) << c.what << ": closed two seconds after sending";
    // Waited for because the request arrives on the server's thread. A hanging one counts as well,
    // since it is recorded before the wait.
    ASSERT_TRUE(RunUntil([&] { return Requests("support") == before + 1; }));
    json body = backend.Bodies("support").back();
    EXPECT_EQ(body["email"], "ann@example.com");
    EXPECT_EQ(body["message"], "The \"gold\" vanished; 'x' OR 1=1 --");
    Run(0.5);
  }
}

TEST_F(SocialTest, SettingsOpensTheNicknamePopupAndTheTypedLevelFieldTakesOnlyNumbers) {
  CloseLaunchNickname();
  cm->CreativeController->EnableDev = true;
  Tap("MainMenuUI/SettingsButton");
  Run(0.4);
  // Letters typed into the level field change nothing.
  TypeInto("SettingsPopup/LevelInput", "ab\n");
  EXPECT_EQ(User().GetLevel(), 1);
  ASSERT_NE(Active<SettingsPopup>(), nullptr);
  auto* field = Active<SettingsPopup>()->LevelField;
  EXPECT_EQ(field->GetText(), "ab");
  // The two backspaces remove "ab", which the field kept; of the six digits only the first four
  // fit.
  TypeInto("SettingsPopup/LevelInput", "\b\b123456");
  EXPECT_EQ(field->GetText(), "1234") << "four digits at most";
  Tap("SettingsPopup/NicknameButton");
  Run(0.5);
  // The settings popup has to be gone as well, so the nickname popup replaces it and does not lie
  // on top.
  EXPECT_EQ(Active<SettingsPopup>(), nullptr);
  ASSERT_NE(Active<NicknamePopup>(), nullptr);
  EXPECT_FALSE(Shown("SettingsPopup"));
}

TEST_F(SocialTest, FiveStarsOpenTheStoreAndThreeDoNotAndADisabledStarShowsEmpty) {
  CloseLaunchNickname();
  struct Case {
    int star;
    bool store;
  };
  // Three stars come first on purpose: five stars mark the record as submitted and log a store
  // event, and both would still be there for a case that expects neither.
  for (const Case& c : {Case{3, false}, Case{5, true}}) {
    ASSERT_TRUE(Popups().ShowPopup(PopupKind::RateUs, nullptr));
    Run(0.4);
    Tap("RateUsPopup/Star" + std::to_string(c.star));
    auto* popup = Active<RateUsPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->RateValue(), c.star);
    if (c.star == 5) {
      // A star switched off loses its fill, and shows empty when it is back.
      popup->Stars[4]->SetEnabled(false);
      EXPECT_FALSE(popup->Stars[4]->IsFilled());
      popup->Stars[4]->SetEnabled(true);
      // The star came back empty, so it is tapped again to have five stars chosen when the rating
      // is sent.
      Tap("RateUsPopup/Star5");
    }
    Tap("RateUsPopup/RateButton");
    Run(0.4);
    EXPECT_EQ(Active<RateUsPopup>(), nullptr);
    EXPECT_EQ(User().IsRateUsSubmitted(), c.store) << c.star;
    EXPECT_EQ(Names("store_page_opened", "url").size(), c.store ? 1u : 0u) << c.star;
  }
}

}  // namespace
