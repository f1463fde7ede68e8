/*
 * Keeps the rotation of promotion entries and decides which one is due. The position in the
 * rotation, the number of games played and the answers to the review request live in a preferences
 * store, which is read again before each value is returned and written after each change.
 * CurrentEntry walks the rotation from the stored position and passes over entries that do not
 * qualify. Entries become valid through CheckValidity, which starts one routine for each, so an
 * entry that has not been checked may be passed over.
 */
#include "promo/PromoController.h"

#include "device/NotificationsController.h"
#include "foundation/AppSettings.h"
#include "foundation/SingletonUtility.h"
#include "platform/scene/Scene.h"
#include "promo/PromoTemplates.h"

using namespace Platform;

namespace Tivolanti::Promo {

// The child list and the serializer are left out; the copy builds its own on first use, the list
// from its own EntriesContainer.
PromoController::PromoController(const PromoController& other)
    : Component(other),
      entriesContainer(other.entriesContainer),
      introEntry(other.introEntry),
      activeEntries(other.activeEntries),
      gamesPerPromo(other.gamesPerPromo),
      buildCode(other.buildCode) {}

PromoController* PromoController::SharedController() {
    CreateSharedController();
    return sharedController.Get();
}

void PromoController::CreateSharedController() {
    if (IsSharedControllerCreated()) return;
    if (SceneObject* found = SceneObject::Find(TemplateName))
        if (auto* c = found->GetComponent<PromoController>()) {
            sharedController = c;
            return;
        }
    RegisterPromoTemplates();
    sharedController =
        Mervanta::Utilities::SingletonUtility::LoadSingletonFromTemplate<PromoController>(TemplateName);
    // The packaged set-up is checked as soon as it exists, whichever screen
    // the program starts on; the promotion document checks it again.
    if (auto* c = sharedController.Get()) c->CheckValidity();
}

bool PromoController::IsSharedControllerCreated() { return static_cast<bool>(sharedController); }

// The fallback is used when there is no controller, when the intro entry is not a video, or when
// its clip is empty.
std::string PromoController::IntroClip(const std::string& fallback) {
    auto* controller = SharedController();
    auto* entry = controller ? dynamic_cast<PromoVideoEntry*>(controller->IntroEntry()) : nullptr;
    if (!entry) return fallback;
    std::string clip = entry->VideoClip();
    return clip.empty() ? fallback : clip;
}

void PromoController::Awake() {
    // The first instance to wake stays the shared one; a later one does not replace it.
    if (!sharedController) sharedController = this;
}

void PromoController::OnDestroy() {
    if (sharedController.Get() == this) sharedController = {};
}

SceneObject* PromoController::EntriesContainer() {
    return entriesContainer ? entriesContainer.Get() : &sceneObject();
}

Mervanta::Utilities::Collections::ChildComponentList<PromoEntry>& PromoController::Entries() {
    // Built once, for the container set at that moment. A later change of `entriesContainer` does
    // not reach the list.
    if (!entries_)
        entries_ = std::make_unique<Mervanta::Utilities::Collections::ChildComponentList<PromoEntry>>(
            EntriesContainer(), false, false);
    return *entries_;
}

std::vector<PromoEntry*> PromoController::ActiveEntries() const {
    std::vector<PromoEntry*> out;
    out.reserve(activeEntries.size());
    // References that point to nothing are passed on as null, so positions match `activeEntries`
    // and callers must test each pointer.
    for (auto& e : activeEntries) out.push_back(e.Get());
    return out;
}

// The stored counter is not reset. GetCurrentEntry takes it modulo the new size, so the rotation
// goes on from there and may start in the middle.
void PromoController::SetActiveEntries(const std::vector<PromoEntry*>& entries) {
    activeEntries.clear();
    for (auto* e : entries) activeEntries.emplace_back(e);
}

PrefsSerializer& PromoController::Serializer() {
    if (!serializer_) {
        serializer_ = std::make_unique<PrefsSerializer>();
        serializer_->SetKey(SerializerKey);
        serializer_->Deserialize();
    }
    return *serializer_;
}

void PromoController::Refresh() {
    // Read the store again: another screen may have written it.
    Serializer();
    PrefsSerializer fresh;
    fresh.SetKey(SerializerKey);
    // When reading fails, the values already in memory stay in use.
    if (fresh.Deserialize()) *serializer_ = fresh;
}

int32_t PromoController::ReadInt(const std::string& key) {
    Refresh();
    // A counter for which GetValue sets nothing reads as 0.
    int32_t value = 0;
    Serializer().GetValue(key, value);
    return value;
}

void PromoController::WriteInt(const std::string& key, int32_t value) {
    Serializer().AddEntry(key, PrefsSerializer::ToText(value));
    // Saved at once, because the next read calls Refresh, which replaces the copy in memory with
    // the stored one and would lose an unsaved change.
    Serializer().Serialize();
}

int32_t PromoController::CurrentEntryCounter() { return (ReadInt(CurrentEntryCounterKey)); }
void PromoController::SetCurrentEntryCounter(int32_t value) { WriteInt(CurrentEntryCounterKey, value); }
int32_t PromoController::ReviewGivenVersion() { return (ReadInt(ReviewGivenVersionKey)); }
void PromoController::SetReviewGivenVersion(int32_t value) { WriteInt(ReviewGivenVersionKey, value); }

int32_t PromoController::BuildCode() const {
    // A positive value set on the component takes the place of the application's build code.
    return buildCode > 0 ? buildCode : Application::AppSettings::Current().buildCode;
}

// A review counts for the build it was given on and for lower ones: given on build 120, it holds
// on 120 but not on 121, where the review may be offered again.
bool PromoController::IsReviewGiven() { return ReviewGivenVersion() >= BuildCode(); }
void PromoController::SetIsReviewGiven(bool given) {
    // Passing false changes nothing; a version stored earlier stays.
    if (given) SetReviewGivenVersion(BuildCode());
}

Clock::Date PromoController::ReviewDeniedDate() {
    std::string text;
    Refresh();
    // Stands for "never refused": one day after 1 January of year 1 is still long past, so
    // WasReviewDeniedToday gives false. A missing or unreadable date ends up here as well.
    Clock::Date date{1, 1, 1};
    if (!Serializer().GetValue(ReviewDeniedDateKey, text) || !Clock::ParseShortDate(text, date)) return {1, 1, 1};
    return date;
}

void PromoController::SetReviewDeniedDate(Clock::TimePoint when) {
    Serializer().AddEntry(ReviewDeniedDateKey, Clock::ShortDate(Clock::DateOf(when)));
    Serializer().Serialize();
}

// Refused at some time of a day: not offered again until that day is over.
bool PromoController::WasReviewDeniedToday() { return Clock::AddDays(ReviewDeniedDate(), 1) > Clock::Today(); }

// A refusal on 5 March blocks that day, since 6 March is later than today. On 6 March the two
// dates are equal and the review is available again.
bool PromoController::IsReviewAvailable() { return !IsReviewGiven() && !WasReviewDeniedToday(); }

bool PromoController::IsNotificationsPromptAvailable() {
    Notifications::NotificationsController::CreateSharedController();
    return false;
}

int32_t PromoController::NumberOfGamesPlayed() { return (ReadInt(GamesPlayedKey)); }
void PromoController::SetNumberOfGamesPlayed(int32_t value) { WriteInt(GamesPlayedKey, value); }
void PromoController::MoveToNextGame() { SetNumberOfGamesPlayed(NumberOfGamesPlayed() + 1); }

bool PromoController::ShouldPlayEntryAfterGame() {
    const int32_t played = NumberOfGamesPlayed();
    // Also keeps zero from reaching the modulo below. Without a positive interval, only a count of
    // 0 gives true.
    if (gamesPerPromo <= 0) return played == 0;
    // With an interval of 3 the answer is true at 0, 3, 6 and so on.
    return played % gamesPerPromo == 0;
}

PromoEntry* PromoController::GetCurrentEntry() {
    const int count = int(activeEntries.size());
    if (count == 0) return nullptr;
    // A stored counter may be negative (edited, or wrapped): never a negative index.
    int index = CurrentEntryCounter() % count;
    // In C++ the remainder takes the sign of the counter: -1 % 3 is -1, which becomes index 2.
    if (index < 0) index += count;
    return activeEntries[size_t(index)].Get();
}

bool PromoController::Qualifies(PromoEntry* entry) {
    // Tested first, since a slot of the rotation can be null.
    if (!entry || !entry->IsValid()) return false;
    if (entry->IsReview() && !IsReviewAvailable()) return false;
    if (entry->IsNotificationsPrompt() && !IsNotificationsPromptAvailable()) return false;
    return true;
}

PromoEntry* PromoController::CurrentEntry() {
    const size_t count = activeEntries.size();
    // One try per slot at most, so the loop ends even when nothing qualifies. Passing over an
    // entry moves the stored counter, so merely asking for the current entry can write to the
    // store.
    for (size_t step = 0; step < count; ++step) {
        PromoEntry* entry = GetCurrentEntry();
        if (Qualifies(entry)) return entry;
        MoveToNextEntry();
    }
    return nullptr;
}

void PromoController::MoveToNextEntry() {
    const int32_t counter = CurrentEntryCounter();
    // Wrap before the integer would overflow; the rotation only needs the remainder.
    const int32_t count = int32_t(std::max<size_t>(activeEntries.size(), 1));
    const int32_t position = counter < 0 ? 0 : counter;
    // With 3 entries and a counter of 2147483646, the remainder 0 gives 1, the same index that
    // 2147483647 would have given.
    SetCurrentEntryCounter(position >= INT32_MAX - 1 ? (position % count) + 1 : position + 1);
}

void PromoController::CheckValidity() {
    // The intro entry is held apart from the rotation, so the loop below would not reach it. Each
    // check has its own routine and does not wait for the others.
    if (introEntry) StartRoutine(CheckPromoValidity(introEntry));
    for (auto& e : activeEntries)
        if (e) StartRoutine(CheckPromoValidity(e));
}

Routine PromoController::CheckPromoValidity(Ref<PromoEntry> promoEntry) {
    if (!promoEntry) co_return;
    co_await promoEntry->CheckValidity();
    // The entry can be destroyed during the wait, so the reference is tested again before use.
    // Only a valid entry is preloaded.
    if (promoEntry && promoEntry->IsValid()) promoEntry->Preload();
}

}  // namespace Tivolanti::Promo
