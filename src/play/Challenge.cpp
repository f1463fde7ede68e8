/*
 * Runs a two-player match in which grains of sand shot by one player fill the other player's
 * field. A press on a pen shoots a grain; when the grain hits a goal, the point travels by events
 * from grain to pen to player to match controller, which paints the opponent's field and tests for
 * a win. A pen opens while its player's selected colour equals the needed one, and picking that
 * colour schedules the next change. The controller drives countdown and match from one clock in
 * scaled time, so the time scale holds the game back before the start and after the end. A rematch
 * resets both players before it rebuilds their fields.
 */
#include "play/Challenge.h"

#include <algorithm>
#include <cmath>

#include "foundation/NotificationCenter.h"
#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/localization/Localization.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "play/PlayMemory.h"

namespace Tivolanti::UI {

using Platform::Color;
using Tweens::UITweener;

namespace {
// Accepts null, so callers can pass references that may be unset without testing them first.
void PlayTween(UITweener* t, bool forward) {
    if (t) UITweener::Play(t, forward, false);
}
}  // namespace

// ---- colour button --------------------------------------------------------------

bool ChallengeColor::IsHighlighted() const {
    return (tweenScale && tweenScale->Enabled()) || (blink && blink->Enabled());
}

// The player calls this on each frame in which the needed colour is not selected. The Enabled
// tests let a running tween go on; without them it would be started again every frame.
void ChallengeColor::SetColorAsDesired() {
    if (auto* t = tweenScale.Get(); t && !t->Enabled()) UITweener::Play(t, true, true);
    if (auto* b = blink.Get(); b && !b->Enabled()) UITweener::Play(b, true, true);
}

// Disabling a tween does not put its target back, so the scale is set to 1 and the blink sprite
// made transparent by hand. Repeated calls do no harm, and the player does make them every frame
// while the right colour is held.
void ChallengeColor::SetColorAsUndesired() {
    if (auto* t = tweenScale.Get()) {
        t->SetEnabled(false);
        t->transform().SetLocalScale({1, 1, 1});
    }
    if (auto* b = blink.Get()) b->SetEnabled(false);
    if (auto* s = blinkSprite.Get()) {
        Color c = s->color;
        c.a = 0;
        s->color = c;
    }
}

// ---- grain -----------------------------------------------------------------------

ChallengeProjectile::ChallengeProjectile() {
    RegisterMessage("OnTriggerEnter2D", &ChallengeProjectile::OnTriggerEnter2D);
}

// Copies the settings only. Listeners, the gone_ mark and the measured box width are left out, so
// a new grain does not report to another grain's pen. The trigger handler has to be registered
// again for the copy.
ChallengeProjectile::ChallengeProjectile(const ChallengeProjectile& other)
    : Component(other),
      projectileTag(other.projectileTag),
      goalTag(other.goalTag),
      speed(other.speed),
      maxY(other.maxY),
      projectileDirection(other.projectileDirection),
      projectileColor(other.projectileColor),
      creator(other.creator),
      pointValue(other.pointValue) {
    RegisterMessage("OnTriggerEnter2D", &ChallengeProjectile::OnTriggerEnter2D);
}

// Moves the grain, then stretches its trigger back over the path just covered. With a box 20 wide
// and a travel of 10 to the right, the width becomes 30 and the offset -5, so the box reaches from
// the old trailing edge to the new leading edge.
void ChallengeProjectile::Update() {
    float dir = projectileDirection == Direction::Right ? 1.0f : projectileDirection == Direction::Left ? -1.0f : 0.0f;
    if (dir == 0) return;
    const float travel = speed * Platform::Time::deltaTime();
    Platform::Vector3 p = transform().localPosition();
    p.x += dir * travel;
    transform().SetLocalPosition(p);
    // The trigger covers the whole way of this frame, so two fast grains cannot pass through each other.
    if (auto* box = sceneObject().GetComponent<Platform::BoxCollider2D>()) {
        // A negative baseWidth_ means not measured yet. The width is read once, before the first
        // stretch; reading it again later would add travel to travel and the box would grow each
        // frame.
        if (baseWidth_ < 0) baseWidth_ = box->size.x;
        box->size.x = baseWidth_ + travel;
        box->offset.x = -dir * travel / 2;
    }
}

// gone_ lets a grain vanish or score once: after the first hit that counts, further contacts are
// ignored even if the object still gets messages.
void ChallengeProjectile::OnTriggerEnter2D(Platform::Collider2D* other) {
    if (gone_ || !other) return;
    Platform::SceneObject& o = other->sceneObject();
    if (o.CompareTag(projectileTag)) {
        auto* grain = o.GetComponent<ChallengeProjectile>();
        // Grains of the same pen pass through each other, because their creator is equal. This
        // call destroys its own grain and leaves the other one alone.
        if (grain && grain->creator.Get() != creator.Get()) {  // both sides of a meeting go
            gone_ = true;
            Platform::Events::Notify(ProjectileDestroyed, this);
            Destroy(&sceneObject());
        }
        return;
    }
    if (o.CompareTag(goalTag)) {
        gone_ = true;
        // The impact along the goal line, −1 … 1: the goal's rectangle gives its half height at any canvas scale.
        float local = transform().position().y - o.transform().position().y;
        // maxY serves as the half height when the goal has no rectangle. With a rectangle whose
        // corners lie at y 100 and 500, half is 200, and a grain 50 above the goal's position
        // gives an impact of 0.25.
        float half = maxY;
        if (auto* rect = o.rectTransform()) {
            Platform::Vector3 c[4];
            rect->GetWorldCorners(c);
            half = (c[1].y - c[0].y) / 2;
        }
        // A goal without height gives impact 0 instead of a division by zero.
        float impact = half > 0 ? std::clamp(local / half, -1.0f, 1.0f) : 0.0f;
        // Listeners are told before Destroy, since the pen still reads pointValue from the grain.
        Platform::Events::Notify(PointMade, this, projectileColor, impact);
        Destroy(&sceneObject());
    }
}

// ---- pen -------------------------------------------------------------------------

void ChallengePen::RegisterMessages() {
    // Invoke and CancelInvoke find these methods by name, so the strings here must match the ones
    // used there. Both constructors call this.
    RegisterMessage("EndCooldown", &ChallengePen::EndCooldown);
    RegisterMessage("RestoreLifetime", &ChallengePen::RestoreLifetime);
}

ChallengePen::ChallengePen() { RegisterMessages(); }

// Takes over the settings but not the running state: shot count, cooldown, colour and stream
// belong to the pen that was copied.
ChallengePen::ChallengePen(const ChallengePen& other)
    : Component(other),
      color(other.color),
      cap(other.cap),
      sand(other.sand),
      capPositionAnimation(other.capPositionAnimation),
      capAlphaAnimation(other.capAlphaAnimation),
      customSlider(other.customSlider),
      fireRate(other.fireRate),
      projectile(other.projectile),
      projectilesContainer(other.projectilesContainer),
      projectileDirection(other.projectileDirection),
      normalLifetime(other.normalLifetime),
      sandReductionTime(other.sandReductionTime),
      sandMinSize(other.sandMinSize),
      projectilesFiredThreshold(other.projectilesFiredThreshold) {
    RegisterMessages();
}

void ChallengePen::Start() {
    streamLifetime_ = normalLifetime;
    streamOn_ = false;
}

// Called every frame by the player, so the cap tweens are played on a change only. Closing the pen
// also cuts the visible stream at once, even with the finger still down.
void ChallengePen::SetCanShoot(bool value) {
    if (value != canShoot) {
        PlayTween(capPositionAnimation.Get(), value);
        PlayTween(capAlphaAnimation.Get(), value);
    }
    canShoot = value;
    if (!value) streamOn_ = false;
}

// The colour is kept for grains shot from now on; those already in flight keep the colour they
// were given.
void ChallengePen::SetPenColor(Color c) {
    penColor_ = c;
    if (auto* image = color.Get()) image->color = c;
    if (auto* s = sand.Get())
        if (auto* g = s->GetComponent<Platform::UI::Image>()) g->color = c;
}

void ChallengePen::OnPointerDown(Platform::UI::PointerEventData& e) {
    if (auto* slider = customSlider.Get()) slider->MoveTo(e.position);
    Press();
}

// Dragging presses as well, so a moving finger goes on shooting at the pace the cooldown allows.
void ChallengePen::OnDrag(Platform::UI::PointerEventData& e) {
    if (auto* slider = customSlider.Get()) slider->MoveTo(e.position);
    Press();
}

// The stream follows canShoot even during the cooldown, while shots are spaced by it. A fireRate
// of 5 gives 0.2 s between shots; zero or less falls back to 0.1 s. The cooldown also runs after a
// refused shot, which limits how often ShootStopped is raised.
void ChallengePen::Press() {
    streamOn_ = canShoot;
    if (isInCooldown) return;
    isInCooldown = true;
    Shoot();
    Invoke("EndCooldown", fireRate > 0 ? 1.0f / fireRate : 0.1f);
}

// A closed pen raises ShootStopped instead of shooting; the player uses that to let the sand sound
// play again. ShootStarted is raised before the template is looked up, so it comes even when there
// is no grain to copy.
void ChallengePen::Shoot() {
    if (!canShoot) {
        Platform::Events::Notify(ShootStopped, this);
        return;
    }
    Platform::Events::Notify(ShootStarted, this);
    ChallengeProjectile* original = projectile.Get();
    if (!original) return;
    Platform::SceneObject* parent = projectilesContainer.Get();
    Platform::SceneObject& copy = Platform::Instantiate(original->sceneObject(), parent);
    // The template may stay inactive in the scene; the copy is switched on here.
    copy.SetActive(true);
    Platform::Vector3 start = sand ? sand->transform().position() : transform().position();
    copy.transform().SetPosition(start);
    auto* grain = copy.GetComponent<ChallengeProjectile>();
    if (!grain) return;
    grain->projectileDirection = projectileDirection;
    grain->projectileColor = penColor_;
    // The trigger handler compares creators to tell friendly grains from opposing ones, so this
    // must be set before the grain meets another.
    grain->creator = this;
    if (auto* image = copy.GetComponent<Platform::UI::Image>()) image->color = penColor_;
    grain->PointMade.Add(this, &ChallengePen::GrainPointMade);
    grain->ProjectileDestroyed.Add(this, &ChallengePen::GrainDestroyed);
    // The count is tested before it goes up. With a threshold of 10 and a sandMinSize of 0.5, the
    // first ten grains of a press are worth 1 and the eleventh onwards 0.5.
    grain->pointValue = projectilesFired < projectilesFiredThreshold ? 1.0f : sandMinSize;
    ++projectilesFired;
}

// Lifting the finger restores full value and full stream size for the next press.
void ChallengePen::OnPointerUp(Platform::UI::PointerEventData&) {
    projectilesFired = 0;
    sandReductionTimer = 0;
    streamOn_ = false;
}

// Past the threshold the stream shrinks gradually from 1 to sandMinSize, although the value of a
// grain drops at once. With a sandReductionTime of 2 and a minimum of 0.5, the size is 0.75 after
// one second. A reduction time of zero goes straight to the minimum.
void ChallengePen::Update() {
    if (projectilesFired < projectilesFiredThreshold) {
        streamSize_ = 1;
    } else {
        sandReductionTimer += Platform::Time::deltaTime();
        float t = sandReductionTime > 0 ? std::clamp(sandReductionTimer / sandReductionTime, 0.0f, 1.0f) : 1.0f;
        streamSize_ = 1 + (sandMinSize - 1) * t;
    }
    if (auto* s = sand.Get()) {
        // A stopped stream is hidden by scale 0, so its object stays active and keeps its place as
        // the starting point for grains.
        float k = streamOn_ ? streamSize_ : 0.0f;
        s->transform().SetLocalScale({k, k, 1});
    }
    if (auto* slider = customSlider.Get())
        if (auto* handle = slider->handleRect.Get()) transform().SetPosition(handle->position());
}

// Cuts the lifetime to a third for 0.3 s. Another collision within that time cancels the pending
// restore and starts the wait again, so the first one cannot end it early.
void ChallengePen::GrainDestroyed(ChallengeProjectile*) {
    streamLifetime_ = normalLifetime / 3;
    CancelInvoke("RestoreLifetime");
    Invoke("RestoreLifetime", 0.3f);
}

// Passes on the value fixed when the grain was shot, not what the pen would give now.
void ChallengePen::GrainPointMade(ChallengeProjectile* p, Color c, float impact) {
    if (!p) return;
    p->PointMade.Remove(this, &ChallengePen::GrainPointMade);
    Platform::Events::Notify(PointMade, this, c, impact, p->pointValue);
}

// Puts the pen back to its state before a match, with the slider in the middle and no change
// event.
void ChallengePen::ResetUI() {
    if (auto* slider = customSlider.Get()) slider->SetValueWithoutNotify(0.5f);
    if (auto* image = color.Get()) {
        Color c = image->color;
        c.a = 0;
        image->color = c;
    }
    for (UITweener* t :
         {static_cast<UITweener*>(capPositionAnimation.Get()), static_cast<UITweener*>(capAlphaAnimation.Get())})
        if (t) {
            // Jumps to the start of the tween and leaves it stopped, instead of playing it
            // backwards.
            t->SetTweenFactor(0);
            t->Sample(0, true);
            t->SetEnabled(false);
        }
    // Set directly because SetCanShoot would play the cap tweens that were just put at their
    // start.
    canShoot = false;
    streamOn_ = false;
    projectilesFired = 0;
    sandReductionTimer = 0;
    isInCooldown = false;
    // An EndCooldown left over from the last match would cut the first cooldown of the next one
    // short.
    CancelInvoke("EndCooldown");
}

// ---- player ----------------------------------------------------------------------

void ChallengePlayer::RegisterMessages() {
    RegisterMessage("MoveColorsPage", &ChallengePlayer::MoveColorsPage);
    RegisterMessage("ManageColorChange", &ChallengePlayer::ManageColorChange);
}

ChallengePlayer::ChallengePlayer() { RegisterMessages(); }

ChallengePlayer::ChallengePlayer(const ChallengePlayer& other)
    : Component(other),
      shootingPen(other.shootingPen),
      fieldPlane(other.fieldPlane),
      colorsFirstPage(other.colorsFirstPage),
      colorsSecondPage(other.colorsSecondPage),
      colorsTweenPosition(other.colorsTweenPosition),
      endGameMessageTweeners(other.endGameMessageTweeners),
      endGameMessageLabel(other.endGameMessageLabel),
      projectilesContainer(other.projectilesContainer),
      colorChangeTime(other.colorChangeTime),
      maxColorChangeTimeRandomizer(other.maxColorChangeTimeRandomizer),
      needReverseFieldFilling(other.needReverseFieldFilling),
      audioSource(other.audioSource),
      sandFlowClip(other.sandFlowClip),
      sandPenSelectionClip(other.sandPenSelectionClip) {
    RegisterMessages();
}

void ChallengePlayer::Start() {
    InitialSetup();
    if (auto* pen = shootingPen.Get()) {
        pen->PointMade.Add(this, &ChallengePlayer::PenPointMade);
        pen->ShootStarted.Add(this, &ChallengePlayer::PenShootStarted);
        pen->ShootStopped.Add(this, &ChallengePlayer::PenShootStopped);
    }
}

// Undoes the subscriptions made in Start, so the pen does not call a player that is gone.
void ChallengePlayer::OnDestroy() {
    if (auto* pen = shootingPen.Get()) {
        pen->PointMade.Remove(this, &ChallengePlayer::PenPointMade);
        pen->ShootStarted.Remove(this, &ChallengePlayer::PenShootStarted);
        pen->ShootStopped.Remove(this, &ChallengePlayer::PenShootStopped);
    }
}

bool ChallengePlayer::OnFirstPage(ChallengeColor* c) const {
    for (auto& x : colorsFirstPage)
        if (x.Get() == c) return true;
    return false;
}

// Sets up the colours for a match. Every counter starts at the threshold, so any colour can come
// first. The random page is flipped once more by PickNextColor, which leaves the chance even. If
// the first colour is on the second page, the page slides there at once.
void ChallengePlayer::InitialSetup() {
    pickColorFromFirstPage = Play::RandomInt(0, 1) == 0;
    for (auto* page : {&colorsFirstPage, &colorsSecondPage})
        for (auto& c : *page)
            if (c) c->colorThreshold = ColorsThreshold();
    neededColor = PickNextColor();
    if (neededColor && !OnFirstPage(neededColor.Get())) PlayTween(colorsTweenPosition.Get(), true);
    // With a colorChangeTime of 5 and a randomizer of 1, the wait lies between 4 and 6 seconds.
    timeBetweenColorChange =
        colorChangeTime + Play::RandomRange(-maxColorChangeTimeRandomizer, maxColorChangeTimeRandomizer);
}

// Alternates between the two pages and draws among the colours that have rested long enough.
// colorThreshold counts picks since a colour was last chosen: the chosen one goes to 0, the rest
// of both pages go up by 1. With a threshold of 3, a colour chosen in pick 1 stands at 1 in pick 3
// and is passed over, and can return in pick 5.
ChallengeColor* ChallengePlayer::PickNextColor() {
    pickColorFromFirstPage = !pickColorFromFirstPage;
    auto& candidates = pickColorFromFirstPage ? colorsFirstPage : colorsSecondPage;
    auto& others = pickColorFromFirstPage ? colorsSecondPage : colorsFirstPage;
    std::vector<ChallengeColor*> eligible;
    for (auto& c : candidates)
        if (c && c->colorThreshold >= ColorsThreshold()) eligible.push_back(c.Get());
    // When no colour has rested enough the result is null; the page has been switched all the
    // same, but no counter moves.
    if (eligible.empty()) return nullptr;
    ChallengeColor* chosen = eligible[size_t(Play::RandomInt(0, int(eligible.size()) - 1))];
    for (auto& c : candidates)
        if (c) c->colorThreshold = c.Get() == chosen ? 0 : c->colorThreshold + 1;
    for (auto& c : others)
        if (c) c->colorThreshold += 1;
    return chosen;
}

// Any colour can be selected during a match and tints the pen, but the wrong one schedules
// nothing. The next change is thus timed from the tap on the needed colour, not from the moment it
// was asked for.
void ChallengePlayer::PenColorWasSelected(ChallengeColor* selected) {
    if (!gameStarted || !selected) return;
    if (auto* source = audioSource.Get(); source && sandPenSelectionClip)
        source->PlayOneShot(sandPenSelectionClip.Get());
    if (auto* pen = shootingPen.Get()) pen->SetPenColor(selected->Value());
    currentSelectedColor = selected;
    if (selected != neededColor.Get()) return;
    // Fast taps on the asked-for colour schedule one change, not a burst: the pending one is
    // cancelled and its colour kept, so the pick sequence is not run through by taps.
    const bool pending = IsInvoking("ManageColorChange") && nextNeededColor;
    // The pending test above has to come before these cancels. nextNeededColor keeps its value
    // after a change, so only the live timer tells whether it is still to come.
    CancelInvoke("MoveColorsPage");
    CancelInvoke("ManageColorChange");
    if (!pending) nextNeededColor = PickNextColor();
    float slide = colorsTweenPosition ? colorsTweenPosition->duration : 0.0f;
    // The slide starts early enough to end as the colour changes: a wait of 5 s and a slide of 0.5
    // s give 4.5 s and 5 s. A slide longer than the wait starts at once.
    Invoke("MoveColorsPage", std::max(0.0f, timeBetweenColorChange - slide));
    Invoke("ManageColorChange", timeBetweenColorChange);
}

void ChallengePlayer::MoveColorsPage() {
    ChallengeColor* next = nextNeededColor.Get();
    if (!next) return;
    PlayTween(colorsTweenPosition.Get(), !OnFirstPage(next));
}

// Draws the wait for the following change, then switches the needed colour. The selected colour
// now normally differs, so the next Update closes the pen and highlights the new one.
void ChallengePlayer::ManageColorChange() {
    timeBetweenColorChange =
        colorChangeTime + Play::RandomRange(-maxColorChangeTimeRandomizer, maxColorChangeTimeRandomizer);
    neededColor = nextNeededColor;
    StopAllHighlights();
}

void ChallengePlayer::StopAllHighlights() {
    for (auto* page : {&colorsFirstPage, &colorsSecondPage})
        for (auto& c : *page)
            if (c) c->SetColorAsUndesired();
}

void ChallengePlayer::Update() {
    ChallengePen* pen = shootingPen.Get();
    // The test for a selected colour matters before the first pick: both references can be null
    // then, and comparing them alone would open the pen.
    if (pen) pen->SetCanShoot(currentSelectedColor && currentSelectedColor.Get() == neededColor.Get());
    if (!gameStarted) return;
    if (currentSelectedColor.Get() != neededColor.Get()) {
        if (auto* c = neededColor.Get()) c->SetColorAsDesired();
    } else {
        StopAllHighlights();
    }
}

// The points are added before the event goes out, because the match controller reads Points() in
// its handler to decide the win.
void ChallengePlayer::PenPointMade(ChallengePen*, Color c, float impact, float value) {
    points += value;
    Platform::Events::Notify(PointMade, this, c, impact, value);
}

// Plays the flow sound once, not once per grain. The flag stays set until a press finds the pen
// closed or the player is reset.
void ChallengePlayer::PenShootStarted(ChallengePen*) {
    if (sandAudioIsAlreadyPlaying) return;
    sandAudioIsAlreadyPlaying = true;
    if (auto* source = audioSource.Get(); source && sandFlowClip) source->PlayOneShot(sandFlowClip.Get(), 0.6f);
}

void ChallengePlayer::PenShootStopped(ChallengePen*) { sandAudioIsAlreadyPlaying = false; }

// Builds a fresh field with every row empty. The clamp keeps at least one row and one column. The
// plane is hidden while its texture is exchanged.
void ChallengePlayer::SetupField(Color color, int dimension) {
    dimension = std::clamp(dimension, 1, 4096);
    if (auto* plane = fieldPlane.Get()) plane->sceneObject().SetActive(false);
    auto* texture = Platform::AssetRegistry::Create<Platform::Texture2D>(dimension, dimension, "ChallengeField");
    const auto c32 = color.ToColor32();
    for (auto& p : texture->Pixels()) p = c32;
    texture->Apply();
    fieldTexture = texture;
    fieldRowsValues.assign(size_t(dimension), 0.0f);
    fieldRowsPreviousValues.assign(size_t(dimension), 0.0f);
    if (auto* plane = fieldPlane.Get()) {
        plane->texture = texture;
        plane->sceneObject().SetActive(true);
    }
}

// Adds one point's sand to each row, most near the impact, then paints the columns gained. Rows
// hold their length in pixels as fractions; a second array holds the lengths at the last painting.
void ChallengePlayer::ColorField(Color color, float p, float m, const Platform::AnimationCurve& g, float S, float T,
                                 float v) {
    Platform::Texture2D* texture = fieldTexture.Get();
    const int L = int(fieldRowsValues.size());
    if (!texture || L == 0) return;
    const int W = texture->width();
    // The length an evenly filled row would have had before this point. With S = 11 and m = 10, k
    // is 100.
    const float k = std::floor((S - 1) * m);
    // Rows beyond the curve's reach take what the curve gives at its end, not the full amount.
    const float curveEnd = g.length() > 0 ? g.keys().back().time : 1.0f;
    for (int i = 0; i < L; ++i) {
        float& row = fieldRowsValues[size_t(i)];
        float a = k == 0 ? 0.0f : std::max(0.0f, (row - k) / k);
        // Rows ahead of that length get less. With k = 100, T = 1, m = 10 and v = 1, a row at 100
        // gains 10, one at 150 gains 5 and one at 200 nothing. A T of zero gives no sand and never
        // divides.
        float b = a < T ? (1 - a / T) * m * v : 0.0f;
        // Maps the row number to the -1 to 1 scale of the impact: of 100 rows, row 75 lies at 0.5.
        // The distance can reach 2 when the impact is at the opposite edge.
        float d = std::fabs(p - (float(i) - float(L) / 2) / (float(L) / 2));
        b *= d <= 1 ? g.Evaluate(d) : g.Evaluate(curveEnd);
        row = std::min(row + std::max(0.0f, b), float(W));
    }
    bool painted = false;
    for (int i = 0; i < L && i < texture->height(); ++i) {
        const float value = fieldRowsValues[size_t(i)], drawn = fieldRowsPreviousValues[size_t(i)];
        const int n = int(std::floor(value - drawn));
        if (n < 1) continue;
        painted = true;
        const int start = int(std::floor(drawn));
        // Runs through n inclusive: drawn 10 and value 12.4 give n = 2 and the columns 10, 11 and
        // 12.
        for (int j = 0; j <= n; ++j) {
            const int x = start + j;
            if (x < 0 || x > W - 1) continue;  // the last pixel of a full row stays inside the field
            const int column = needReverseFieldFilling ? W - 1 - x : x;
            // A random shade for each pixel makes the area look grainy. The same percentage goes
            // to all three channels, so the hue holds: at q = 10, 0.5 becomes 0.55.
            const float q = float(Play::RandomInt(-5, 14));
            auto shade = [q](float u) { return std::clamp(u + u * q / 100.0f, 0.0f, 1.0f); };
            texture->SetPixel(column, i, Color(shade(color.r), shade(color.g), shade(color.b), 1));
        }
    }
    // If no row gained a whole pixel the drawn lengths stay as they were, so gains of 0.4 add up
    // over several points until one shows.
    if (!painted) return;
    fieldRowsPreviousValues = fieldRowsValues;
    texture->Apply();
}

// Clears a finished match. The timers go first, or an old one could change the colour in the new
// match. InitialSetup comes last because it picks a colour and may start the page slide, which the
// lines above would undo.
void ChallengePlayer::ResetUI() {
    gameStarted = false;
    CancelInvoke("MoveColorsPage");
    CancelInvoke("ManageColorChange");
    if (auto* t = colorsTweenPosition.Get()) {
        t->SetTweenFactor(0);
        t->Sample(0, true);
        t->SetEnabled(false);
    }
    StopAllHighlights();
    points = 0;
    neededColor = nullptr;
    currentSelectedColor = nullptr;
    nextNeededColor = nullptr;
    sandAudioIsAlreadyPlaying = false;
    if (auto* pen = shootingPen.Get()) pen->ResetUI();
    // Grains still in flight would score in the next match. Other children of the container stay.
    if (auto* container = projectilesContainer.Get())
        for (auto& child : container->Children())
            if (child->GetComponent<ChallengeProjectile>()) Destroy(child.get());
    InitialSetup();
}

void ChallengePlayer::ShowEndGameMessage(const std::string& key) {
    for (auto& t : endGameMessageTweeners) PlayTween(t.Get(), true);
    if (auto* label = endGameMessageLabel.Get()) label->text = Platform::Localization::Get(key);
}

void ChallengePlayer::CloseEndGameMessage() {
    for (auto& t : endGameMessageTweeners) PlayTween(t.Get(), false);
}

// ---- match -----------------------------------------------------------------------

ChallengeCanvasController::ChallengeCanvasController() {}

ChallengeCanvasController::ChallengeCanvasController(const ChallengeCanvasController& other)
    : CanvasRootController<CanvasRoot>(other),
      playerOne(other.playerOne),
      playerTwo(other.playerTwo),
      playerFieldColor(other.playerFieldColor),
      playerFieldDimension(other.playerFieldDimension),
      pointsToWin(other.pointsToWin),
      sandSurplusThreshold(other.sandSurplusThreshold),
      sandAccumulation(other.sandAccumulation),
      timerSprite(other.timerSprite),
      timerAnimations(other.timerAnimations),
      matchTimeSprite(other.matchTimeSprite),
      matchStartButton(other.matchStartButton),
      startingTime(other.startingTime),
      matchTime(other.matchTime),
      navigationBarController(other.navigationBarController),
      endMessageBackgroundTween(other.endMessageBackgroundTween),
      endMessageWinKey(other.endMessageWinKey),
      endMessageLossKey(other.endMessageLossKey),
      endMessageTieKey(other.endMessageTieKey),
      playRematchAlert(other.playRematchAlert),
      rematchTitleKey(other.rematchTitleKey),
      rematchDescriptionKey(other.rematchDescriptionKey),
      rematchPopupDelay(other.rematchPopupDelay),
      promoPopupController(other.promoPopupController) {}

// The notification lives on the stack for the length of the call, so a receiver must not keep the
// pointer.
void ChallengeCanvasController::Publish(const std::string& name, const std::string* payload) {
    auto* center = Mervanta::Utilities::NotificationCenter::DefaultCenter();
    if (!center) return;
    if (payload) {
        Mervanta::Utilities::StringNotification n(this, name, *payload);
        center->PublishNotification(&n);
    } else {
        Mervanta::Utilities::Notification n(this, name);
        center->PublishNotification(&n);
    }
}

void ChallengeCanvasController::Start() {
    Publish(StartedNotificationName, nullptr);
    // Checked before the division below, which needs a target above zero.
    if (pointsToWin < 1) {
        Platform::LogWarning("[Challenge] pointsToWin must be at least 1; playing to 1");
        pointsToWin = 1;
    }
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->SetupField(playerFieldColor, playerFieldDimension);
    // Spreads the field over the points needed: 200 columns and 20 points give 10 columns for a
    // full point.
    columnsToDrawForEachPoint = float(playerFieldDimension) / float(pointsToWin);
    if (auto* b = matchStartButton.Get()) b->interactable = true;
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->PointMade.Add(this, &ChallengeCanvasController::PlayerPointMade);
    // Update counts scaled time, so the countdown is held back until the start button sets the
    // scale to 1.
    Platform::Time::SetTimeScale(FrozenTimeScale);
}

void ChallengeCanvasController::OnDestroy() {
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->PointMade.Remove(this, &ChallengeCanvasController::PlayerPointMade);
    // The frozen game clock must not follow the child to the next screen.
    Platform::Time::SetTimeScale(1);
}

// Starts the countdown, not the match; Update starts that after startingTime. Turning the button
// off makes a second press do nothing.
void ChallengeCanvasController::MatchStartButtonWasPressed() {
    auto* b = matchStartButton.Get();
    if (b && !b->interactable) return;
    if (b) b->interactable = false;
    for (auto& t : timerAnimations) PlayTween(t.Get(), true);
    if (auto* bar = navigationBarController.Get()) bar->SetTitleKey("");
    Platform::Time::SetTimeScale(1);
}

// The countdown and the match share timeElapsed. The image shows what is left of the current
// phase: 15 s into a matchTime of 60 gives 0.75.
void ChallengeCanvasController::Update() {
    if (gameEnded) return;
    timeElapsed += Platform::Time::deltaTime();
    if (auto* image = matchTimeSprite.Get()) {
        float total = gameStarted ? matchTime : startingTime;
        image->fillAmount = total > 0 ? std::clamp(1 - timeElapsed / total, 0.0f, 1.0f) : 0.0f;
    }
    if (!gameStarted && timeElapsed >= startingTime) {
        for (auto& t : timerAnimations) PlayTween(t.Get(), false);
        for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
            if (p) p->StartGame();
        gameStarted = true;
        // Set back so the match gets its full time; the return keeps the end test out of this
        // frame.
        timeElapsed = 0;
        return;
    }
    if (gameStarted && !gameEnded && timeElapsed >= matchTime) {
        // Set before the result is shown, so a grain landing later cannot change it or end the
        // match twice.
        gameEnded = true;
        float one = playerOne ? playerOne->Points() : 0, two = playerTwo ? playerTwo->Points() : 0;
        std::string payload;
        if (one > two) {
            Win(playerOne.Get(), playerTwo.Get());
            payload = "PlayerOne";
        } else if (two > one) {
            Win(playerTwo.Get(), playerOne.Get());
            payload = "PlayerTwo";
        } else {
            Tie();
            payload = "Tied";
        }
        Publish(TimedOutNotificationName, &payload);
    }
}

// The scorer's sand goes onto the opponent's field. It is painted before the win test, so the
// deciding grain shows too. Points() already includes this point.
void ChallengeCanvasController::PlayerPointMade(ChallengePlayer* scorer, Color c, float impact, float value) {
    if (!scorer || gameEnded) return;
    ChallengePlayer* other = scorer == playerOne.Get() ? playerTwo.Get() : playerOne.Get();
    if (other)
        other->ColorField(c, impact, columnsToDrawForEachPoint, sandAccumulation, scorer->Points(),
                          sandSurplusThreshold, value);
    if (scorer->Points() >= float(pointsToWin) && !gameEnded) {
        gameEnded = true;
        Win(scorer, other);
        std::string payload = scorer == playerOne.Get() ? "PlayerOne" : "PlayerTwo";
        Publish(FinishedNotificationName, &payload);
    }
}

void ChallengeCanvasController::Win(ChallengePlayer* winner, ChallengePlayer* loser) {
    Decided();
    if (winner) winner->ShowEndGameMessage(endMessageWinKey);
    if (loser) loser->ShowEndGameMessage(endMessageLossKey);
}

void ChallengeCanvasController::Tie() {
    Decided();
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->ShowEndGameMessage(endMessageTieKey);
}

// The common end of a win and a tie. The players' messages are left to the callers, since they
// differ.
void ChallengeCanvasController::Decided() {
    Platform::Time::SetTimeScale(FrozenTimeScale);
    PlayTween(endMessageBackgroundTween.Get(), true);
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (auto* pen = p ? p->shootingPen.Get() : nullptr) pen->SetCanShoot(false);
    StartRoutine(RematchPopupAfter(rematchPopupDelay));
}

Platform::Routine ChallengeCanvasController::RematchPopupAfter(float seconds) {
    // Waits in real time, as the game clock has just been frozen.
    co_await Platform::RealSeconds{seconds};
    // A rematch begun during the wait has cleared gameEnded, and the question is then dropped.
    if (gameEnded) OpenRematchPopup();
}

void ChallengeCanvasController::OpenRematchPopup() {
    if (promoShowing_) return;
    // One count per match: the question after a promotion does not count again.
    if (matchCounted_) {
        ShowRematchQuestion();
        return;
    }
    matchCounted_ = true;
    // Set before the promotion opens, so another call does nothing until the promotion reports
    // back.
    promoShowing_ = true;
    // The promotion may end after this controller is gone; the reference then tests false and the
    // callback leaves without touching it.
    Platform::Ref<ChallengeCanvasController> self(this);
    Play::ShowPromotionAfterGame(promoPopupController, navigationBarController.Get(), [self] {
        if (!self) return;
        self->promoShowing_ = false;
        self->ShowRematchQuestion();
    });
}

void ChallengeCanvasController::ShowRematchQuestion() {
    PlayTween(endMessageBackgroundTween.Get(), false);
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->CloseEndGameMessage();
    AlertPopupController* popup = playRematchAlert.Get();
    if (!popup) return;
    popup->SetTitle(Platform::Localization::Get(rematchTitleKey));
    popup->SetupTitleUI();
    popup->SetDescription(Platform::Localization::Get(rematchDescriptionKey));
    // The same popup serves every rematch. Subscribing again for each question would run the
    // handlers several times per press.
    if (!popupSubscribed_) {
        popupSubscribed_ = true;
        popup->ConfirmButtonPressed.Add(this, &ChallengeCanvasController::RematchConfirmed);
        popup->DenyButtonPressed.Add(this, &ChallengeCanvasController::RematchDenied);
    }
    popup->Open();
}

void ChallengeCanvasController::RematchConfirmed(AlertPopupController* popup) {
    if (!gameEnded) return;  // a second press of the same question
    if (popup) popup->Close();
    Rematch();
    // Published after the reset, so receivers find the new match already set up.
    Publish(StartedNotificationName, nullptr);
}

void ChallengeCanvasController::RematchDenied(AlertPopupController* popup) {
    if (popup) popup->Close();
    // Without a configuration the scene name falls back to "MainMenu".
    const auto* config = Application::ApplicationStatesConfig::DefaultConfig();
    LoadScene(std::optional<std::string>(config ? config->MainMenuSceneName() : "MainMenu"), 0);
}

// Clears the match flags, both players and both fields, then starts the countdown without another
// press of the start button. Clearing matchCounted_ lets the new match count towards promotions;
// popupSubscribed_ stays set because the handlers are still attached.
void ChallengeCanvasController::Rematch() {
    matchCounted_ = false;
    gameStarted = false;
    gameEnded = false;
    timeElapsed = 0;
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->ResetUI();
    for (ChallengePlayer* p : {playerOne.Get(), playerTwo.Get()})
        if (p) p->SetupField(playerFieldColor, playerFieldDimension);
    Platform::Time::SetTimeScale(1);
    for (auto& t : timerAnimations) PlayTween(t.Get(), true);
}

}  // namespace Tivolanti::UI
