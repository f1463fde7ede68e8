#pragma once
#include <string>
#include <vector>

#include "foundation/tweens/UITweener.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "shell/MusicController.h"

namespace Tivolanti::UI {

// Base of every popup: fades in and out through its canvas group; closed
// it lets pointer input through.
class PopupController : public Platform::Component {
public:
    using Tweeners = std::vector<Platform::Ref<Mervanta::Utilities::Deprecated::Tweens::UITweener>>;
    Platform::Event<PopupController*> WillOpen, DidOpen, WillClose, DidClose;

    Platform::UI::CanvasGroup* CanvasGroup();
    const Tweeners& FadeTweeners() const { return fadeTweeners; }
    bool DestroyOnClose() const { return destroyOnClose; }
    bool IsOpen();

    virtual void Open();
    virtual void Close();
    void SetCanvasGroupInteractable(bool interactable);
    // Bound to the end of the fade tweens.
    void FadeTweenersFinished();

    // Scene values.
    Tweeners fadeTweeners;
    bool destroyOnClose = false;

protected:
    void Awake() override;

private:
    Platform::Ref<Platform::UI::CanvasGroup> canvasGroup_;
};

class InfoPopupController : public PopupController {
public:
    Platform::UI::Text* DescriptionText() const { return descriptionText.Get(); }
    const std::string& Description() const { return description; }
    void SetDescription(std::string text);
    void SetupUI();
    void SetupDescriptionText();

    Platform::Ref<Platform::UI::Text> descriptionText;
    std::string description;
};

// A question with a confirm and a deny button; closing is left to the listener.
class AlertPopupController : public InfoPopupController {
public:
    Platform::Event<AlertPopupController*> ConfirmButtonPressed, DenyButtonPressed;

    Platform::UI::Text* TitleText() const { return titleText.Get(); }
    const std::string& Title() const { return title; }
    void SetTitle(std::string text);
    void SetupTitleUI();
    // Labels of the two buttons (nothing without the widgets).
    void SetButtonTexts(const std::string& confirm, const std::string& deny);
    void ConfirmButtonWasPressed();
    void DenyButtonWasPressed();

    Platform::Ref<Platform::UI::Text> titleText;
    std::string title;
    Platform::Ref<Platform::UI::Text> confirmButtonText, denyButtonText;
};

// The music choice: one button per track, random and silence.
class AudioPopupController : public PopupController {
public:
    Platform::Event<AudioPopupController*, int> MusicButtonPressed;
    Platform::Event<AudioPopupController*> MusicOffButtonPressed, MusicRandomButtonPressed;

    const std::vector<Platform::Ref<Audio::AudioButton>>& Buttons() const { return buttons; }
    void SetupUI();
    void MusicButtonWasPressed(int trackIndex);
    void MusicOffButtonWasPressed();
    void MusicRandomButtonWasPressed();
    void Open() override;

    std::vector<Platform::Ref<Audio::AudioButton>> buttons;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void MusicTrackChanged(Audio::MusicController*);
};

}  // namespace Tivolanti::UI
