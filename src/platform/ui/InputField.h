#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Selectable.h"

namespace Platform::UI {

class Graphic;
class Image;
class Text;

// A one-line (or multi-line) text entry. A click focuses it; typed text
// (Input::inputString) goes in at the caret, Backspace/Delete remove one
// character, the arrows, Home and End move the caret; Return ends the edit
// (a new line in multi-line fields), Escape ends it and restores the text
// it had when focused. characterLimit counts characters, not bytes.
class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Name };
    enum class LineType { SingleLine, MultiLineNewline };

    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    std::string text;
    int characterLimit = 0;  // 0: none
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    float caretBlinkRate = 0.85f;
    float caretWidth = 2.0f;
    Color caretColor{0.196f, 0.196f, 0.196f, 1};
    std::vector<std::function<void(const std::string&)>> onValueChanged;
    std::vector<std::function<void(const std::string&)>> onEndEdit;

    bool isFocused() const { return focused_; }
    int caretPosition() const { return caret_; }
    void SetCaretPosition(int position);
    void SetText(const std::string& value);
    void SetTextWithoutNotify(const std::string& value);
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;

protected:
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    bool Accepts(char32_t c, const std::u32string& current, size_t at) const;
    void Insert(const std::u32string& chars);
    void Changed();
    void EndEdit(bool restore);
    void UpdateDisplay();
    Image* EnsureCaret();

    bool focused_ = false;
    int caret_ = 0;
    std::string textAtFocus_;
    double blinkStart_ = 0;
    Ref<Image> caretImage_;
};

}  // namespace Platform::UI
