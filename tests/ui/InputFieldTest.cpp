// The text field: focus by a tap, typing through Input in order with the
// taps, limits, filters, backspace over multi-byte characters, return.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Ui.h"

using namespace fh;

namespace {

// Drives two text fields on one canvas, either through the static Input queue and engine frames or
// by calling a field directly. Input is shared by the whole process, so the fixture resets it
// before building the canvas and again on teardown. Queued taps and text take effect when Steps
// runs frames, whereas Type and SetText change the text at once. The last test uses no fixture or
// engine and checks the queue order that the tap tests rely on.
class InputFieldTest : public ::testing::Test {
 protected:
  InputFieldTest() {
    Input::Reset();
    EventSystem::Ensure();
    canvas = UiFactory::CanvasRoot("Canvas", 0);
    field = MakeField("Name", {0, 400});
    other = MakeField("Other", {0, -400});
  }
  ~InputFieldTest() override { Input::Reset(); }
  // The two boxes are 120 high with centres 800 apart, so a tap at one centre misses the other.
  InputField* MakeField(const std::string& name, Vec2 pos) {
    GameObject* box = UiFactory::Panel(name, canvas, {0.5f, 0.5f}, pos, {600, 120}, Color::White());
    box->AddComponent<Button>();
    auto* f = box->AddComponent<InputField>();
    f->TextComponent = UiFactory::Label("Text", box, {0.5f, 0.5f}, {0, 0}, {580, 100}, "", 48);
    f->Placeholder = UiFactory::Label("Placeholder", box, {0.5f, 0.5f}, {0, 0}, {580, 100}, "Your name", 48);
    f->caretBlinkSeconds = 0;  // the caret always shows while focused
    return f;
  }
  Vec2 Centre(InputField* f) {
    Rect r = f->GetComponent<RectTransform>()->ScreenRect();
    return {r.CenterX(), r.CenterY()};
  }
  // Press and release fed before the frames, as the window does between two frames.
  void FeedTap(InputField* f) {
    Input::PointerPress(Centre(f));
    Input::PointerRelease(Centre(f));
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.Step();
  }
  Engine engine;
  GameObject* canvas;
  InputField* field;
  InputField* other;
};

TEST_F(InputFieldTest, TextTypedAfterATapReachesTheFieldTheTapFocused) {
  EXPECT_TRUE(field->Placeholder->gameObject()->activeSelf());
  Input::TypeText("lost");  // nothing has the focus yet
  FeedTap(field);
  Input::TypeText("Ann");  // queued behind the tap
  // The press comes out in one frame and the release, with the text behind it, in the next, so a
  // single step would be too few.
  Steps(3);
  EXPECT_TRUE(field->IsFocused());
  EXPECT_TRUE(Input::TextInputWanted());
  EXPECT_EQ(field->GetText(), "Ann");
  // The caret is added to the label and not to the stored text, and it goes when the focus moves.
  EXPECT_EQ(field->TextComponent->text, "Ann|");
  EXPECT_FALSE(field->Placeholder->gameObject()->activeSelf());

  // A tap on the other field moves the focus; a tap on nothing drops it.
  FeedTap(other);
  Input::TypeText("Bo");
  Steps(3);
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(field->TextComponent->text, "Ann");
  EXPECT_EQ(other->GetText(), "Bo");
  Input::PointerPress({5, 5});
  Input::PointerRelease({5, 5});
  Input::TypeText("zz");
  Steps(3);
  EXPECT_EQ(InputField::Focused(), nullptr);
  EXPECT_FALSE(Input::TextInputWanted());
  EXPECT_EQ(other->GetText(), "Bo");
}

TEST_F(InputFieldTest, LimitFilterBackspaceAndReturn) {
  std::vector<std::string> ended, changed;
  field->OnEndEdit = [&](const std::string& t) { ended.push_back(t); };
  field->OnValueChanged = [&](const std::string& t) { changed.push_back(t); };
  field->characterLimit = 5;
  field->Focus();
  struct Case {
    const char* typed;
    const char* want;
  };
  // Characters, not bytes: "é" and "€" are one each; control characters never get in.
  for (const Case& c : {Case{"ab\tc", "abc"}, Case{"\xc3\xa9\xe2\x82\xac", "abc\xc3\xa9\xe2\x82\xac"},
                        Case{"xyz", "abc\xc3\xa9\xe2\x82\xac"}, Case{"\b", "abc\xc3\xa9"}, Case{"\b\b\b", "a"},
                        Case{"\b\b\b", ""}, Case{"\xff\xc3", ""}}) {
    // The cases share one field, so each starts from the text the previous one left. After the
    // second, the text is five characters in eight bytes, so xyz finds no room; the next backspace
    // removes all three bytes of the euro sign.
    field->Type(c.typed);
    EXPECT_EQ(field->GetText(), c.want) << c.typed;
  }
  // The filter gets one character at a time as a string, so the size check turns away multi-byte
  // characters. The cast keeps isdigit within its defined range.
  field->Filter = [](const std::string& ch) { return ch.size() == 1 && std::isdigit(static_cast<unsigned char>(ch[0])); };
  field->Type("1a2b3");
  EXPECT_EQ(field->GetText(), "123");
  // The text is 123 and the limit five, so the 5 would still have fitted; its absence shows that
  // the return cut the input off.
  field->Type("4\n5");
  EXPECT_EQ(field->GetText(), "1234") << "return ends the editing; what follows is not typed";
  EXPECT_FALSE(field->IsFocused());
  EXPECT_EQ(ended, std::vector<std::string>{"1234"});
  EXPECT_EQ(changed.back(), "1234");
  EXPECT_EQ(field->TextComponent->text, "1234");
  field->SetText("98765432");
  EXPECT_EQ(field->GetText(), "98765") << "the limit holds for set text too";
}

TEST_F(InputFieldTest, ALongTextShowsItsEnd) {
  field->visibleCharacters = 4;
  field->SetText("abcdefgh");
  Steps(1);
  // The field has no focus here, so all four visible places hold text and no caret follows.
  EXPECT_EQ(field->TextComponent->text, "efgh");
  EXPECT_EQ(field->GetText(), "abcdefgh");
}

TEST(InputTypingTest, TypedTextLastsOneFrameAndRidesBehindQueuedPointerEvents) {
  Input::Reset();
  Input::PointerPress({1, 1});
  Input::PointerRelease({1, 1});
  Input::TypeText("a");
  EXPECT_TRUE(Input::GetPointerDown());
  EXPECT_EQ(Input::TypedText(), "");
  Input::EndFrame();
  EXPECT_TRUE(Input::GetPointerUp());
  EXPECT_EQ(Input::TypedText(), "a");
  // No pointer event is waiting any more, so both keys join the current frame's text behind the a.
  Input::TypeBackspace();
  Input::TypeReturn();
  EXPECT_EQ(Input::TypedText(), "a\b\n");
  Input::EndFrame();
  EXPECT_EQ(Input::TypedText(), "");
  Input::Reset();
}

}  // namespace
