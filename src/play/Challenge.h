/*
 * Declares the pieces of a two-sided match in which pens shoot coloured grains and scores climb
 * through events. A grain's PointMade has the parameters of the pen's GrainPointMade, the pen's
 * event those of the side's PenPointMade, and the side's event those of the controller's
 * PlayerPointMade. The controller holds both sides, the clock and the rules they share, while a
 * side holds its pen, its colour buttons and its field. The side and the controller each keep a
 * gameStarted flag of their own, and StartGame raises only the side's.
 */
#pragma once
#include <string>
#include <vector>

#include "foundation/tweens/AnimationCurve.h"
#include "foundation/tweens/TweenAlpha.h"
#include "foundation/tweens/TweenPosition.h"
#include "foundation/tweens/TweenScale.h"
#include "foundation/tweens/UITweener.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/graphics/Texture2D.h"
#include "platform/physics/Collider2D.h"
#include "platform/scene/Component.h"
#include "platform/scene/Event.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventHandlers.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "play/PlayPromotion.h"
#include "shell/CanvasRootController.h"
#include "shell/NavigationBar.h"
#include "shell/Popups.h"

namespace Tivolanti::UI {

namespace Tweens = Mervanta::Utilities::Deprecated::Tweens;
// Declared ahead because a grain refers to its pen, while the pen needs the complete
// ChallengeProjectile for its Direction enum. Swapping the two classes would not compile.
class ChallengePen;

// One colour button of a side.
class ChallengeColor : public Platform::Component {
public:
    // The button has no stored colour of its own: the tint of the linked image is the value, and a
    // button without an image counts as white.
    Platform::Color Value() const { return color ? color->color : Platform::Color::White(); }
    // Pulse and blink, each from its beginning unless already running.
    void SetColorAsDesired();
    void SetColorAsUndesired();
    bool IsHighlighted() const;

    Platform::Ref<Platform::UI::Image> color, shell, blinkSprite;
    Platform::Ref<Tweens::TweenScale> tweenScale;
    Platform::Ref<Tweens::TweenAlpha> blink;
    int32_t colorThreshold = 0;
};

// A flying grain of sand.
class ChallengeProjectile : public Platform::Component {
public:
    enum class Direction : int32_t { None = 0, Right = 1, Left = 2 };

    Platform::Event<ChallengeProjectile*, Platform::Color, float> PointMade;
    Platform::Event<ChallengeProjectile*> ProjectileDestroyed;

    ChallengeProjectile();
    // Declaring the copy constructor means the class gets no implicit move constructor. A field
    // added to this class has to be checked against this constructor's definition too.
    ChallengeProjectile(const ChallengeProjectile& other);
    void OnTriggerEnter2D(Platform::Collider2D* other);

    std::string projectileTag = "Projectile";
    std::string goalTag = "Goal";
    float speed = 600;
    float maxY = 250;
    // A bare grain starts without a direction, whereas a pen defaults to Right, so the heading has
    // to be assigned to each new grain.
    Direction projectileDirection = Direction::None;
    Platform::Color projectileColor = Platform::Color::White();
    Platform::Ref<ChallengePen> creator;
    float pointValue = 1;

protected:
    void Update() override;

private:
    bool gone_ = false;
    float baseWidth_ = -1;
};

// A side's pen: slides on its rail and shoots grains while its colour is the asked-for one.
class ChallengePen : public Platform::Component,
                     public Platform::UI::IPointerDownHandler,
                     public Platform::UI::IPointerUpHandler,
                     public Platform::UI::IInitializePotentialDragHandler,
                     public Platform::UI::IDragHandler {
public:
    // Carries the pen, the colour, the impact point and the point value. The last float is the one
    // that the grain's own event does not have.
    Platform::Event<ChallengePen*, Platform::Color, float, float> PointMade;
    Platform::Event<ChallengePen*> ShootStarted, ShootStopped;

    ChallengePen();
    ChallengePen(const ChallengePen& other);

    bool CanShoot() const { return canShoot; }
    // Permission starts as false and the flag is private, so a new pen stays silent until outside
    // code grants fire through here.
    void SetCanShoot(bool value);
    bool StreamOn() const { return streamOn_; }
    float StreamSize() const { return streamSize_; }
    float StreamLifetime() const { return streamLifetime_; }
    int ProjectilesFired() const { return projectilesFired; }
    Platform::Color PenColor() const { return penColor_; }
    void SetPenColor(Platform::Color c);
    void ResetUI();
    // Fires a grain when allowed (the cooldown is the caller's).
    void Shoot();

    void OnPointerDown(Platform::UI::PointerEventData& e) override;
    void OnPointerUp(Platform::UI::PointerEventData& e) override;
    // Without the threshold a drag begins with the first movement, so the pen does not lag behind
    // the finger before it starts to slide.
    void OnInitializePotentialDrag(Platform::UI::PointerEventData& e) override { e.useDragThreshold = false; }
    void OnDrag(Platform::UI::PointerEventData& e) override;

    // Scene values.
    Platform::Ref<Platform::UI::Image> color, cap;
    Platform::Ref<Platform::SceneObject> sand;  // the nozzle: grains start here, its size shows the stream
    Platform::Ref<Tweens::UITweener> capPositionAnimation;
    Platform::Ref<Tweens::TweenAlpha> capAlphaAnimation;
    Platform::Ref<Platform::UI::Slider> customSlider;
    float fireRate = 12;
    Platform::Ref<ChallengeProjectile> projectile;
    Platform::Ref<Platform::SceneObject> projectilesContainer;
    ChallengeProjectile::Direction projectileDirection = ChallengeProjectile::Direction::Right;
    // RestoreLifetime copies this into streamLifetime_, which itself starts at 1 whatever the
    // scene sets here.
    float normalLifetime = 1;
    float sandReductionTime = 2;
    float sandMinSize = 0.3f;
    int32_t projectilesFiredThreshold = 8;

protected:
    void Start() override;
    void Update() override;

private:
    void Press();
    // Clears the flag and nothing else. Shoot leaves the cooldown to its caller, so a direct call
    // to Shoot is not held back by this flag.
    void EndCooldown() { isInCooldown = false; }
    // Reads normalLifetime at the moment of the call, so a changed scene value takes effect at the
    // next restore.
    void RestoreLifetime() { streamLifetime_ = normalLifetime; }
    void GrainPointMade(ChallengeProjectile* p, Platform::Color c, float impact);
    void GrainDestroyed(ChallengeProjectile* p);
    void RegisterMessages();

    bool canShoot = false;
    bool isInCooldown = false;
    float sandReductionTimer = 0;
    int32_t projectilesFired = 0;
    bool streamOn_ = false;
    float streamSize_ = 1;
    float streamLifetime_ = 1;
    Platform::Color penColor_ = Platform::Color::White();
};

// One side: the colour pages, the asked-for colour and the field the opponent fills.
class ChallengePlayer : public Platform::Component {
public:
    // Names the side instead of the pen, which lets one handler in the controller serve both
    // players and still tell who scored.
    Platform::Event<ChallengePlayer*, Platform::Color, float, float> PointMade;

    ChallengePlayer();
    ChallengePlayer(const ChallengePlayer& other);

    // The highest index when both pages are counted as one list: pages of 4 and 4 give 7. The sum
    // becomes an int before the subtraction, so two empty pages give -1 and not a huge unsigned
    // number.
    int ColorsThreshold() const { return int(colorsFirstPage.size() + colorsSecondPage.size()) - 1; }
    float Points() const { return points; }
    ChallengeColor* NeededColor() const { return neededColor.Get(); }
    ChallengeColor* CurrentSelectedColor() const { return currentSelectedColor.Get(); }
    bool GameStarted() const { return gameStarted; }
    // Returned by reference, so a caller sees later changes to the rows and must not keep it
    // beyond the life of this component.
    const std::vector<float>& FieldRowsValues() const { return fieldRowsValues; }
    Platform::Texture2D* FieldTexture() const { return fieldTexture.Get(); }

    // The controller's playerFieldColor and playerFieldDimension are the scene values of the same
    // kind, which lets both sides start with equal fields.
    void SetupField(Platform::Color color, int dimension);
    // Calling it again while the game runs changes nothing, since it only sets the flag.
    void StartGame() { gameStarted = true; }
    void ResetUI();
    // Expects a text key such as "Challenge.Win", not finished text; the controller keeps one key
    // each for win, loss and tie.
    void ShowEndGameMessage(const std::string& messageKey);
    void CloseEndGameMessage();
    // The opponent's points come in as an argument because a side holds no reference to the other
    // side. The curve and the surplus threshold match scene values of the controller, so both
    // fields can follow the same rules.
    void ColorField(Platform::Color color, float relativeImpactPoint, float multiplier,
                    const Platform::AnimationCurve& curve, float opponentPoints, float sandSurplusThreshold,
                    float pointValue);
    ChallengeColor* PickNextColor();
    void PenColorWasSelected(ChallengeColor* selectedColor);

    // Scene values.
    Platform::Ref<ChallengePen> shootingPen;
    Platform::Ref<Platform::UI::RawImage> fieldPlane;
    // An unlinked slot still counts in ColorsThreshold, which looks at the list sizes and not at
    // the entries.
    std::vector<Platform::Ref<ChallengeColor>> colorsFirstPage, colorsSecondPage;
    Platform::Ref<Tweens::UITweener> colorsTweenPosition;
    std::vector<Platform::Ref<Tweens::TweenAlpha>> endGameMessageTweeners;
    Platform::Ref<Platform::UI::Text> endGameMessageLabel;
    Platform::Ref<Platform::SceneObject> projectilesContainer;
    float colorChangeTime = 6;
    float maxColorChangeTimeRandomizer = 2;
    bool needReverseFieldFilling = false;
    Platform::Ref<Platform::AudioSource> audioSource;
    Platform::Ref<Platform::AudioClip> sandFlowClip, sandPenSelectionClip;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void InitialSetup();
    void MoveColorsPage();
    void ManageColorChange();
    bool OnFirstPage(ChallengeColor* c) const;
    void StopAllHighlights();
    void PenPointMade(ChallengePen* pen, Platform::Color c, float impact, float value);
    void PenShootStarted(ChallengePen*);
    void PenShootStopped(ChallengePen*);
    void RegisterMessages();

    Platform::Ref<ChallengeColor> neededColor, currentSelectedColor, nextNeededColor;
    bool pickColorFromFirstPage = false;
    // Starts at 6 like colorChangeTime but is a separate value, so a different scene setting does
    // not reach it until code copies it over.
    float timeBetweenColorChange = 6;
    bool gameStarted = false;
    float points = 0;
    std::vector<float> fieldRowsValues, fieldRowsPreviousValues;
    bool sandAudioIsAlreadyPlaying = false;
    Platform::Ref<Platform::Texture2D> fieldTexture;
};

// The match: frozen start, countdown, clock, scoring, end messages and rematch.
class ChallengeCanvasController : public CanvasRootController<CanvasRoot> {
public:
    // Listeners match these names by their text, so changing one means changing every place that
    // spells it out. Being inline, each is a single object shared by all the sources that include
    // this header.
    static inline const std::string StartedNotificationName = "MiniGameStarted";
    static inline const std::string FinishedNotificationName = "MiniGameFinished";
    static inline const std::string TimedOutNotificationName = "MiniGameTimedOut";
    static inline const std::string InfoOpenedNotificationName = "MiniGameInfoOpened";
    // Small enough to stand still in practice, yet above zero: a real hour moves scaled time by
    // only 0.000036 seconds, while frame deltas remain positive.
    static constexpr float FrozenTimeScale = 0.00000001f;

    ChallengeCanvasController();
    ChallengeCanvasController(const ChallengeCanvasController& other);

    bool GameStarted() const { return gameStarted; }
    bool GameEnded() const { return gameEnded; }
    float ColumnsToDrawForEachPoint() const { return columnsToDrawForEachPoint; }
    float TimeElapsed() const { return timeElapsed; }

    void MatchStartButtonWasPressed();
    // Counts the decided match once (a promotion may come first), then asks for a rematch.
    void OpenRematchPopup();
    void Rematch();
    bool PromoPopupOpen() const { return promoShowing_; }

    // Scene values.
    Platform::Ref<ChallengePlayer> playerOne, playerTwo;
    Platform::Color playerFieldColor{0.98f, 0.93f, 0.82f, 1};
    int32_t playerFieldDimension = 200;
    int32_t pointsToWin = 10;
    float sandSurplusThreshold = 0.5f;
    // Runs from 1 at input 0 down to 0 at input 1, so with the default keys the effect is full at
    // the start and gone at the end.
    Platform::AnimationCurve sandAccumulation{Platform::Keyframe(0, 1), Platform::Keyframe(1, 0)};
    Platform::Ref<Platform::UI::Image> timerSprite;
    std::vector<Platform::Ref<Tweens::UITweener>> timerAnimations;
    Platform::Ref<Platform::UI::Image> matchTimeSprite;
    Platform::Ref<Platform::UI::Button> matchStartButton;
    float startingTime = 3;
    float matchTime = 60;
    Platform::Ref<NavigationBarController> navigationBarController;
    Platform::Ref<Tweens::TweenAlpha> endMessageBackgroundTween;
    std::string endMessageWinKey = "Challenge.Win", endMessageLossKey = "Challenge.Loss",
                endMessageTieKey = "Challenge.Tie";
    Platform::Ref<AlertPopupController> playRematchAlert;
    std::string rematchTitleKey = "Challenge.RematchTitle", rematchDescriptionKey = "Challenge.RematchDescription";
    // Unscaled seconds from a decision to the rematch question.
    float rematchPopupDelay = 2.5f;
    // The promotional popup between matches (the pen reload popup).
    Play::PromoPopupOpener promoPopupController;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    // The payload is a pointer and not a reference, so a notification without one can be expressed
    // as null.
    void Publish(const std::string& name, const std::string* payload);
    void PlayerPointMade(ChallengePlayer* player, Platform::Color c, float impact, float value);
    void Win(ChallengePlayer* winner, ChallengePlayer* loser);
    void Tie();
    void Decided();
    void RematchConfirmed(AlertPopupController*);
    void RematchDenied(AlertPopupController*);
    // The delay it serves is given in unscaled seconds. Were the wait scaled, 2.5 seconds at
    // FrozenTimeScale would last 250 million real seconds.
    Platform::Routine RematchPopupAfter(float seconds);

    bool gameStarted = false;
    bool gameEnded = false;
    // The default agrees with the other defaults: a field of 200 divided by 10 points to win is 20
    // columns a point. Changing either scene value does not change this one by itself.
    float columnsToDrawForEachPoint = 20;
    float timeElapsed = 0;
    bool popupSubscribed_ = false;
    bool matchCounted_ = false;  // this match is counted in the promotion schedule
    bool promoShowing_ = false;
    void ShowRematchQuestion();
};

}  // namespace Tivolanti::UI
