#pragma once
#include <string>
#include <vector>

#include "shell/Popups.h"

namespace Tivolanti::UI {

// The parental gate: a question a small child cannot answer, one correct and
// several wrong answers. Every opening draws a question and a uniformly
// shuffled order of the answer buttons; buttons without an answer are
// hidden. With no question in the pool the gate does not open (it fails
// closed: nothing behind it can be reached).
class LinkMinigameController : public PopupController {
public:
    struct Question {
        std::string textKey;
        std::string correctAnswerKey;
        std::vector<std::string> otherAnswerKeys;
        const std::string& TextKey() const { return textKey; }
        const std::string& CorrectAnswerKey() const { return correctAnswerKey; }
        const std::vector<std::string>& OtherAnswerKeys() const { return otherAnswerKeys; }
    };

    Platform::Event<LinkMinigameController*> CorrectAnswerButtonPressed, WrongAnswerButtonPressed;

    // "Gate.Q1", "Gate.Q1.Correct", "Gate.Q1.Wrong1", … of the localisation table.
    static std::vector<Question> QuestionsFromTable();

    const std::vector<Question>& Questions() const { return questions; }
    const std::vector<Platform::Ref<Platform::UI::Text>>& AnswerTexts() const { return answerTexts; }
    Platform::UI::Text* QuestionText() const { return questionText.Get(); }
    const Question* CurrentQuestion() const { return current_ >= 0 ? &questions[size_t(current_)] : nullptr; }

    void Open() override;
    void Open(bool cameraWarning);
    // False when the gate could not open (no question); nothing changed then.
    bool TryOpen(bool cameraWarning);
    void Close() override;
    const Question* GetRandomQuestion() const;
    void SetupQuestionText(const Question* question);
    void SetupAnswerTexts(const Question* question);
    void SetupAnswerText(int answerTextIndex, const std::string& key);
    void CorrectAnswerButtonWasPressed();
    void WrongAnswerButtonWasPressed();
    // Puts the answer buttons in a new uniformly random order among their siblings.
    void ShuffleAnswerButtons();

    // Scene values.
    Platform::Ref<Platform::UI::Text> questionText;
    Platform::Ref<Platform::UI::Text> questionText_Resized;
    Platform::Ref<Platform::SceneObject> cameraWarningAlternativeBody;
    std::vector<Platform::Ref<Platform::UI::Text>> answerTexts;
    std::vector<Question> questions;

private:
    int current_ = -1;
};

}  // namespace Tivolanti::UI
