/*
 * Edits a UTF-8 string from keyboard input and shows it through a separate text component, with an
 * image as the caret. While focused, Update reads the keys, decodes the string into code points,
 * changes it at the caret and encodes it back, then refreshes the display and calls the listeners.
 * caret_ counts code points, not bytes. Focus and the event system's selection follow each other:
 * activating the field selects its object, and losing the selection ends the edit.
 */
#include "platform/ui/InputField.h"

#include <cmath>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Platform::UI {

namespace {
bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// Letters of the Latin alphabets (accented ones too) for names.
bool IsLetter(char32_t c) {
    // The two code points left out are the multiplication and division signs, which sit among the
    // accented letters.
    return IsAsciiLetter(c) || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) || (c >= 0x1E00 && c <= 0x1EFF);
}
}  // namespace

// current is the text built so far and at the index where c would go, so each character of a
// longer insertion is judged against those already accepted before it.
bool InputField::Accepts(char32_t c, const std::u32string& current, size_t at) const {
    // Tested before the control characters, since a newline is below 0x20 and would be refused
    // there.
    if (c == U'\n') return lineType == LineType::MultiLineNewline && contentType == ContentType::Standard;
    if (c < 0x20 || c == 0x7F) return false;
    switch (contentType) {
        case ContentType::Standard:
            return true;
        case ContentType::IntegerNumber:
            // A minus must come first and only once: in "12" with the caret at 1 it is refused.
            return IsAsciiDigit(c) || (c == U'-' && at == 0 && current.find(U'-') == std::u32string::npos);
        case ContentType::DecimalNumber:
            if (c == U'.') return current.find(U'.') == std::u32string::npos;
            return IsAsciiDigit(c) || (c == U'-' && at == 0 && current.find(U'-') == std::u32string::npos);
        case ContentType::Alphanumeric:
            return IsAsciiDigit(c) || IsAsciiLetter(c);
        case ContentType::Name:
            return IsLetter(c) || c == U' ' || c == U'\'' || c == U'-';
    }
    return true;
}

void InputField::SetCaretPosition(int position) {
    const int n = static_cast<int>(Utf8::Length(text));
    caret_ = std::clamp(position, 0, n);
    // Restarting the blink puts the caret in its visible half, so it can be seen right after a
    // move.
    blinkStart_ = Time::unscaledTime();
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    std::u32string cps = Utf8::Decode(value);
    // Cutting code points rather than bytes never splits a character's encoding. The content type
    // is not checked here; Insert does that for typed text.
    if (characterLimit > 0 && cps.size() > size_t(characterLimit)) cps.resize(size_t(characterLimit));
    text = Utf8::Encode(cps);
    caret_ = std::min(caret_, static_cast<int>(cps.size()));
    UpdateDisplay();
}

void InputField::SetText(const std::string& value) {
    const std::string before = text;
    SetTextWithoutNotify(value);
    if (text != before) Changed();
}

void InputField::Changed() {
    // A callback may destroy this field or change the list, so the loop runs over a copy and tests
    // self before each call.
    Ref<InputField> self(this);
    auto callbacks = onValueChanged;
    for (auto& cb : callbacks) {
        if (!self) return;
        if (cb) cb(text);
    }
}

void InputField::ActivateInputField() {
    if (focused_ || !IsActiveAndEnabled() || !IsInteractable()) return;
    // Set before the selection call below, because selecting the object can lead through OnSelect
    // back here, where the focus test then stops the recursion.
    focused_ = true;
    textAtFocus_ = text;
    SetCaretPosition(static_cast<int>(Utf8::Length(text)));
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedSceneObject() != &sceneObject())
        es->SetSelectedSceneObject(&sceneObject());
}

void InputField::DeactivateInputField() {
    if (focused_) EndEdit(false);
}

void InputField::EndEdit(bool restore) {
    // Cleared first, so that a deselection or a listener that leads back to DeactivateInputField
    // does not end the edit twice.
    focused_ = false;
    if (Image* c = caretImage_.Get()) c->SetEnabled(false);
    if (restore && text != textAtFocus_) {
        SetTextWithoutNotify(textAtFocus_);
        Changed();
    }
    Ref<InputField> self(this);
    auto callbacks = onEndEdit;
    for (auto& cb : callbacks) {
        if (!self) return;
        if (cb) cb(text);
    }
    // The last callback may have destroyed the field, and the loop does not test for that after
    // it.
    if (!self) return;
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedSceneObject() == &sceneObject())
        es->SetSelectedSceneObject(nullptr);
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    ActivateInputField();
}

void InputField::OnSelect(BaseEventData& e) {
    Selectable::OnSelect(e);
    ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
    Selectable::OnDeselect(e);
    DeactivateInputField();
}

void InputField::OnDisable() {
    if (focused_) EndEdit(false);
    Selectable::OnDisable();
}

// Refused characters are skipped, while a full field stops the loop: "1a2" typed into an integer
// field inserts "12". Text and caret are written back once, and the listeners hear one change for
// the whole run.
void InputField::Insert(const std::u32string& chars) {
    std::u32string cps = Utf8::Decode(text);
    size_t at = size_t(std::clamp(caret_, 0, static_cast<int>(cps.size())));
    bool changed = false;
    for (char32_t c : chars) {
        if (c == U'\r') c = U'\n';
        if (characterLimit > 0 && cps.size() >= size_t(characterLimit)) break;
        if (!Accepts(c, cps, at)) continue;
        cps.insert(cps.begin() + long(at), c);
        ++at;
        changed = true;
    }
    if (!changed) return;
    text = Utf8::Encode(cps);
    caret_ = static_cast<int>(at);
    blinkStart_ = Time::unscaledTime();
    UpdateDisplay();
    Changed();
}

void InputField::Update() {
    Selectable::Update();
    if (!focused_) return;
    if (!IsInteractable()) {
        EndEdit(false);
        return;
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Handled before Return, so Escape wins when both go down in one frame.
        EndEdit(true);
        return;
    }
    const bool enter = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter);
    if (enter && lineType == LineType::SingleLine) {
        EndEdit(false);
        return;
    }
    // Comes after Escape and Return so that a read-only field can still be left by keyboard. Caret
    // keys are ignored too.
    if (readOnly) return;
    std::u32string cps = Utf8::Decode(text);
    const int n = static_cast<int>(cps.size());
    auto edited = [&] {
        text = Utf8::Encode(cps);
        blinkStart_ = Time::unscaledTime();
        UpdateDisplay();
        Changed();
    };
    if (Input::GetKeyDown(KeyCode::Backspace) && caret_ > 0) {
        // The caret sits between characters. In "abc" with the caret at 2, Backspace removes b and
        // moves it to 1, while Delete removes c and leaves it.
        cps.erase(size_t(caret_ - 1), 1);
        --caret_;
        edited();
    } else if (Input::GetKeyDown(KeyCode::Delete) && caret_ < n) {
        cps.erase(size_t(caret_), 1);
        edited();
    }
    if (Input::GetKeyDown(KeyCode::LeftArrow)) SetCaretPosition(caret_ - 1);
    if (Input::GetKeyDown(KeyCode::RightArrow)) SetCaretPosition(caret_ + 1);
    if (Input::GetKeyDown(KeyCode::Home)) SetCaretPosition(0);
    if (Input::GetKeyDown(KeyCode::End)) SetCaretPosition(static_cast<int>(Utf8::Length(text)));
    std::u32string typed = Utf8::Decode(Input::inputString());
    // A newline already in the typed text stands for the key press, so none is added then.
    if (enter && lineType == LineType::MultiLineNewline && typed.find(U'\n') == std::u32string::npos)
        typed.push_back(U'\n');
    if (!typed.empty()) Insert(typed);
}

// Running each frame makes the caret blink and picks up direct writes to the public text field.
void InputField::LateUpdate() { UpdateDisplay(); }

Image* InputField::EnsureCaret() {
    if (Image* c = caretImage_.Get()) return c;
    Text* t = textComponent.Get();
    if (!t) return nullptr;
    SceneObject& o = SceneObject::CreateUI("Caret", &t->sceneObject());
    Image& image = o.AddComponent<Image>();
    // Keeps the caret from catching clicks meant for what lies under it.
    image.raycastTarget = false;
    caretImage_ = &image;
    return &image;
}

void InputField::UpdateDisplay() {
    Text* t = textComponent.Get();
    if (t && t->text != text) t->text = text;
    if (Graphic* p = placeholder.Get()) p->SetEnabled(text.empty() && !focused_);
    if (!t) return;
    if (!focused_) {
        if (Image* c = caretImage_.Get()) c->SetEnabled(false);
        return;
    }
    Image* caret = EnsureCaret();
    if (!caret) return;
    const TextLayout& layout = t->Layout();
    Canvas* canvas = t->canvas();
    const float ppu = canvas ? canvas->rootCanvas()->scaleFactor() : 1.0f;
    // Held to the last stop, as the layout may have fewer stops than the caret index.
    const size_t index = std::min(size_t(std::max(0, caret_)), layout.carets.empty() ? 0 : layout.carets.size() - 1);
    CaretStop stop = layout.carets.empty() ? CaretStop{} : layout.carets[index];
    if (RectTransform* rt = caret->rectTransform()) {
        rt->SetAnchors({0, 0}, {0, 0});
        rt->SetPivot({0, 0});
        // Layout positions are divided by the canvas scale: x of 30 at scale 2 becomes 15.
        rt->SetAnchoredPosition({stop.x / ppu, stop.y / ppu});
        const float height = stop.height > 0 ? stop.height / ppu : float(t->fontSize) * 1.2f;
        rt->SetSizeDelta({caretWidth, height});
    }
    caret->color = caretColor;
    // A rate of 0.85 gives a period of about 1.18 seconds, with the caret shown for the first
    // 0.59. Zero or less keeps it on.
    const double period = caretBlinkRate > 0 ? 1.0 / caretBlinkRate : 0;
    const bool on = period <= 0 || std::fmod(Time::unscaledTime() - blinkStart_, period) < period * 0.5;
    caret->SetEnabled(on);
}

}  // namespace Platform::UI
