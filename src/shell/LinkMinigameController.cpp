/*
 * Runs a quiz popup: it reads questions from the localisation table, draws one at random, fills
 * the labels and shuffles the answer buttons before the popup opens. Label 0 carries the correct
 * answer, and the shuffle moves whole buttons and not texts, so the correct text stays with the
 * same button wherever that lands. The two press methods only raise events; what follows a right
 * or wrong answer is left to the listeners.
 */
#include "shell/LinkMinigameController.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/localization/Localization.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "shell/ShellRandom.h"

using namespace Platform;
using Platform::UI::Text;

namespace Tivolanti::UI {

std::vector<LinkMinigameController::Question> LinkMinigameController::QuestionsFromTable() {
    std::vector<Question> out;
    // Numbering must have no gaps: with Q1, Q2 and Q4 in the table the loop ends at 3 and Q4 is
    // not read. The same holds for the wrong answers. A question without wrong answers is left out
    // but does not end the search.
    for (int n = 1; n < 100; ++n) {
        const std::string key = "Gate.Q" + std::to_string(n);
        if (!Localization::HasKey(key) || !Localization::HasKey(key + ".Correct")) break;
        Question q{key, key + ".Correct", {}};
        for (int m = 1; Localization::HasKey(key + ".Wrong" + std::to_string(m)); ++m)
            q.otherAnswerKeys.push_back(key + ".Wrong" + std::to_string(m));
        if (!q.otherAnswerKeys.empty()) out.push_back(std::move(q));
    }
    return out;
}

const LinkMinigameController::Question* LinkMinigameController::GetRandomQuestion() const {
    if (questions.empty()) return nullptr;
    return &questions[RandomIndex(questions.size())];
}

void LinkMinigameController::Open() { TryOpen(false); }
void LinkMinigameController::Open(bool cameraWarning) { TryOpen(cameraWarning); }

bool LinkMinigameController::TryOpen(bool cameraWarning) {
    const Question* question = GetRandomQuestion();
    if (!question) {
        LogWarning("[Gate] no question to ask: the gate stays closed");
        return false;
    }
    // The pointer lies inside questions, so the difference is its index; CurrentQuestion looks the
    // entry up again by that index.
    current_ = int(question - questions.data());
    SetupQuestionText(question);
    SetupAnswerTexts(question);
    ShuffleAnswerButtons();
    if (cameraWarning) {
        if (auto* t = questionText.Get()) t->SetEnabled(false);
        if (auto* body = cameraWarningAlternativeBody.Get()) body->SetActive(true);
    }
    // The qualified call matters: a plain Open() would come back here through the override and
    // never end.
    PopupController::Open();
    return true;
}

void LinkMinigameController::Close() {
    PopupController::Close();
    if (auto* t = questionText.Get()) t->SetEnabled(true);
    if (auto* body = cameraWarningAlternativeBody.Get()) body->SetActive(false);
}

void LinkMinigameController::SetupQuestionText(const Question* question) {
    if (!question || !questionText) return;
    const std::string text = Localization::Get(question->textKey);
    questionText->text = text;
    if (auto* t = questionText_Resized.Get()) t->text = text;
}

void LinkMinigameController::SetupAnswerTexts(const Question* question) {
    if (!question) return;
    // Label 0 is the correct answer's; labels without an answer hide their buttons.
    for (size_t i = 0; i < answerTexts.size(); ++i) {
        // With three labels and one wrong answer, label 1 gets that answer and label 2 gets null.
        // Index 0 is handled first, so i - 1 cannot wrap.
        const std::string* key = i == 0                                     ? &question->correctAnswerKey
                                 : i - 1 < question->otherAnswerKeys.size() ? &question->otherAnswerKeys[i - 1]
                                                                            : nullptr;
        Text* label = answerTexts[i].Get();
        if (!label) continue;
        SceneObject* button = label->sceneObject().Parent();
        if (key) SetupAnswerText(int(i), *key);
        if (button) button->SetActive(key != nullptr);
    }
}

void LinkMinigameController::SetupAnswerText(int answerTextIndex, const std::string& key) {
    if (answerTextIndex < 0 || size_t(answerTextIndex) >= answerTexts.size()) return;
    if (Text* label = answerTexts[size_t(answerTextIndex)].Get()) label->text = Localization::Get(key);
}

void LinkMinigameController::ShuffleAnswerButtons() {
    std::vector<SceneObject*> buttons;
    for (auto& t : answerTexts)
        if (Text* label = t.Get())
            if (SceneObject* b = label->sceneObject().Parent()) buttons.push_back(b);
    if (buttons.size() < 2) return;
    // The buttons' places among their siblings, handed out in a random order.
    std::vector<int> places;
    // Buttons at places 4, 2 and 3 give the sorted list 2, 3, 4, and the shuffled buttons take
    // these in turn. Siblings that are not answer buttons are not in the list; hidden answer
    // buttons are shuffled too.
    for (SceneObject* b : buttons) places.push_back(b->SiblingIndex());
    std::sort(places.begin(), places.end());
    std::shuffle(buttons.begin(), buttons.end(), ShellRandom());
    for (size_t i = 0; i < buttons.size(); ++i) buttons[i]->SetSiblingIndex(places[i]);
}

void LinkMinigameController::CorrectAnswerButtonWasPressed() { Events::Notify(CorrectAnswerButtonPressed, this); }
void LinkMinigameController::WrongAnswerButtonWasPressed() { Events::Notify(WrongAnswerButtonPressed, this); }

}  // namespace Tivolanti::UI
