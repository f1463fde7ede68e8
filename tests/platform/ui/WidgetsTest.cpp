/*
 * Drives buttons, toggles and input fields through scripted taps, hovers and keys, then checks
 * their state and the callbacks they fired. Each test places its widget at known screen
 * coordinates, and the numbers passed to the script are chosen to land inside or outside that box.
 * Script calls are checked straight away, while a value set directly from code may first need a
 * Step().
 */
#include <gtest/gtest.h>

#include "UIFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"

using namespace Platform;
using namespace Platform::UI;

namespace {

class WidgetsTest : public UITest::UIFixture {};

TEST_F(WidgetsTest, ButtonsClickOnlyWhileInteractable) {
    auto& o = Box("Button", {0, 0, 200, 100});
    auto& button = o.AddComponent<Button>();
    int clicks = 0;
    button.onClick.push_back([&] { ++clicks; });
    // Two listeners, so a single tap must raise the count by two, and a blocked tap leaves it at
    // 2.
    button.onClick.push_back([&] { ++clicks; });
    script.Tap({50, 50});
    EXPECT_EQ(clicks, 2);
    button.interactable = false;
    script.Tap({50, 50});
    EXPECT_EQ(clicks, 2);
    button.interactable = true;
    // The button itself is interactable again here; the group on the same object must be enough to
    // block it.
    o.AddComponent<CanvasGroup>().interactable = false;
    script.Tap({50, 50});
    EXPECT_EQ(clicks, 2);
}

TEST_F(WidgetsTest, ColourTintFollowsTheState) {
    auto& o = Box("Button", {300, 300, 200, 100});
    auto& button = o.AddComponent<Button>();
    // Without a fade the tint jumps to its target, so the checks do not read a colour half way
    // between two states.
    button.colors.fadeDuration = 0;
    auto* image = o.GetComponent<UI::Image>();
    // The button covers x 300 to 500 and y 300 to 400, so this point is outside it.
    script.Hover({900, 700});
    EXPECT_EQ(image->TintColor(), button.colors.normalColor);
    script.Hover({350, 350});
    EXPECT_EQ(image->TintColor(), button.colors.highlightedColor);
    script.Press({350, 350});
    EXPECT_EQ(image->TintColor(), button.colors.pressedColor);
    script.Release({350, 350});
    button.interactable = false;
    // Nothing moved the pointer, so a frame has to pass for the button to take on its disabled
    // colour.
    Step();
    EXPECT_EQ(image->TintColor(), button.colors.disabledColor);
}

TEST_F(WidgetsTest, TogglesFlipAndAGroupKeepsOneOn) {
    auto& groupObject = Box("Group", {0, 0, 600, 100});
    // This image spans the whole row but is just a container, so it is taken out of hit testing.
    groupObject.GetComponent<UI::Image>()->raycastTarget = false;
    auto& group = groupObject.AddComponent<ToggleGroup>();
    std::vector<Toggle*> toggles;
    std::vector<std::string> changes;
    for (int i = 0; i < 3; ++i) {
        // The toggles cover x 0 to 180, 200 to 380 and 400 to 580, so a tap at x 250 hits T1.
        auto& o = Box("T" + std::to_string(i), {float(i) * 200, 0, 180, 100}, &groupObject);
        auto& t = o.AddComponent<Toggle>();
        t.group = &group;
        // Set before the listener is added, so the starting states do not show up in the list of
        // changes.
        t.isOn = i == 0;
        // The index is captured by value because the callback runs long after the loop has ended.
        t.onValueChanged.push_back([&changes, i](bool on) { changes.push_back(std::to_string(i) + (on ? "+" : "-")); });
        toggles.push_back(&t);
    }
    Step();
    script.Tap({250, 50});
    EXPECT_FALSE(toggles[0]->isOn);
    EXPECT_TRUE(toggles[1]->isOn);
    // The toggle that gives way reports first, then the new one.
    EXPECT_EQ(changes, (std::vector<std::string>{"0-", "1+"}));
    script.Tap({250, 50});  // the one that is on stays on
    EXPECT_TRUE(toggles[1]->isOn);
    group.allowSwitchOff = true;
    script.Tap({250, 50});
    EXPECT_FALSE(group.AnyTogglesOn());
    toggles[2]->SetIsOnWithoutNotify(true);
    // The three entries are "0-", "1+" and "1-". Neither the tap on the toggle that stayed on nor
    // the silent change added one.
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(WidgetsTest, InputFieldTakesTypedTextUpToItsLimit) {
    auto& o = Box("Field", {100, 100, 400, 60});
    auto& field = o.AddComponent<InputField>();
    auto& label = SceneObject::CreateUI("Text", &o);
    label.rectTransform()->StretchToParent();
    auto& text = label.AddComponent<UI::Text>();
    text.fontSize = 24;
    field.textComponent = &text;
    // Counts characters, not bytes: the full text below has 6 characters in 9 bytes.
    field.characterLimit = 6;
    std::vector<std::string> changed, ended;
    field.onValueChanged.push_back([&](const std::string& s) { changed.push_back(s); });
    field.onEndEdit.push_back([&](const std::string& s) { ended.push_back(s); });

    script.Tap({200, 130});
    EXPECT_TRUE(field.isFocused());
    script.Type("Ană");
    script.Type("șțXYZ");  // only three more fit
    EXPECT_EQ(field.text, "AnășțX");
    EXPECT_EQ(text.text, "AnășțX");
    script.PressKey(KeyCode::Backspace);
    EXPECT_EQ(field.text, "Anășț");
    // Moves the caret to the front, so the next character goes before the A instead of at the end.
    script.PressKey(KeyCode::Home);
    script.Type("¡");
    EXPECT_EQ(field.text, "¡Anășț");
    EXPECT_EQ(changed.back(), "¡Anășț");
    script.PressKey(KeyCode::Return);
    EXPECT_FALSE(field.isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"¡Anășț"}));
    // Escape restores what was there when editing began.
    script.Tap({200, 130});
    script.Type("!");
    script.PressKey(KeyCode::Escape);
    EXPECT_EQ(field.text, "¡Anășț");
    // Tapping elsewhere ends the edit.
    script.Tap({200, 130});
    script.Tap({900, 700});
    EXPECT_FALSE(field.isFocused());
    // Return, Escape and the tap outside each end the edit once.
    EXPECT_EQ(ended.size(), 3u);
}

TEST_F(WidgetsTest, NumberFieldsRejectOtherCharacters) {
    auto& o = Box("Field", {100, 100, 400, 60});
    auto& field = o.AddComponent<InputField>();
    field.contentType = InputField::ContentType::IntegerNumber;
    // Gives the field focus without a tap. It has no text component either, and typing must still
    // work.
    field.ActivateInputField();
    script.Type("-12a3.4");
    // Unfit characters are dropped one at a time: the a and the point go, and the digits after
    // them are still taken.
    EXPECT_EQ(field.text, "-1234");
}

}  // namespace
