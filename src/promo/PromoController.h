#pragma once
#include <memory>
#include <string>
#include <vector>

#include "foundation/ChildComponentList.h"
#include "foundation/PrefsSerializer.h"
#include "platform/core/Clock.h"
#include "platform/scene/Component.h"
#include "promo/PromoEntry.h"

namespace Tivolanti::Promo {

// Owns the promotion entries, the rotation of active entries and the
// persisted counters that say which entry comes next, whether the review
// request may still be shown and when a promotion is due after games.
class PromoController : public Platform::Component {
public:
    static inline const std::string TemplateName = "PromoController";
    static inline const std::string SerializerKey = "Promo";
    static inline const std::string CurrentEntryCounterKey = "CurrentEntryCounter";
    static inline const std::string ReviewGivenVersionKey = "GivenVersion";
    static inline const std::string ReviewDeniedDateKey = "DeniedDate";
    static inline const std::string GamesPlayedKey = "GamesPlayed";

    static PromoController* SharedController();
    static void CreateSharedController();
    static bool IsSharedControllerCreated();
    // The intro entry's packaged clip when the shared controller has a valid
    // one, else `fallback`.
    static std::string IntroClip(const std::string& fallback);

    PromoController() = default;
    PromoController(const PromoController& other);

    Platform::SceneObject* EntriesContainer();
    Mervanta::Utilities::Collections::ChildComponentList<PromoEntry>& Entries();
    PromoEntry* IntroEntry() const { return introEntry.Get(); }
    std::vector<PromoEntry*> ActiveEntries() const;
    void SetActiveEntries(const std::vector<PromoEntry*>& entries);
    int32_t GamesPerPromo() const { return gamesPerPromo; }
    PrefsSerializer& Serializer();

    int32_t CurrentEntryCounter();
    void SetCurrentEntryCounter(int32_t value);
    int32_t ReviewGivenVersion();
    void SetReviewGivenVersion(int32_t value);
    int32_t BuildCode() const;
    bool IsReviewGiven();
    void SetIsReviewGiven(bool given);
    Platform::Clock::Date ReviewDeniedDate();
    void SetReviewDeniedDate(Platform::Clock::TimePoint when);
    bool WasReviewDeniedToday();
    bool IsReviewAvailable();
    bool IsNotificationsPromptAvailable();
    int32_t NumberOfGamesPlayed();
    void SetNumberOfGamesPlayed(int32_t value);
    void MoveToNextGame();
    bool ShouldPlayEntryAfterGame();

    // The entry at the counter's place in the rotation (none without entries).
    PromoEntry* GetCurrentEntry();
    // The first entry from the counter on that may be shown; skipped entries
    // move the counter on. None when no entry qualifies in one pass.
    PromoEntry* CurrentEntry();
    void MoveToNextEntry();
    void CheckValidity();
    Platform::Routine CheckPromoValidity(Platform::Ref<PromoEntry> promoEntry);

    // Scene values.
    Platform::Ref<Platform::SceneObject> entriesContainer;
    Platform::Ref<PromoEntry> introEntry;
    std::vector<Platform::Ref<PromoEntry>> activeEntries;
    int32_t gamesPerPromo = 3;
    // 0: the build code of the settings file.
    int32_t buildCode = 0;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Refresh();
    int32_t ReadInt(const std::string& key);
    void WriteInt(const std::string& key, int32_t value);
    bool Qualifies(PromoEntry* entry);
    static inline Platform::Ref<PromoController> sharedController;
    std::unique_ptr<PrefsSerializer> serializer_;
    std::unique_ptr<Mervanta::Utilities::Collections::ChildComponentList<PromoEntry>> entries_;
};

}  // namespace Tivolanti::Promo
