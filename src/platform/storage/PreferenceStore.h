#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace Platform {

// The persisted preferences: text, integer and float values by key, kept in
// one SQLite database (table prefs: key, kind, value). Setters change memory
// at once; Save writes every pending change in one transaction.
//
// A damaged database (not a database, failing its check, cut short) is
// renamed to "<file>.bad-<yyyymmdd-hhmmss>" (never deleted), one log line says
// so, and the store starts empty. A database that is only locked by another
// connection is never moved: the store waits (the lock timeout), tries again,
// and then keeps changes in memory with one log line; each later Save tries
// the file again and writes everything once the lock is gone.
class PreferenceStore {
public:
    using Value = std::variant<std::string, int32_t, float>;

    // Opens or creates the database and makes it the current store; the store
    // that was current is closed first (with a save).
    static PreferenceStore& Open(const std::string& path);
    // Saves and closes the current store. The next use of PlayerPrefs opens
    // the default database again.
    static void Close();
    static bool IsOpen();
    // The current store; opens "<data directory>/preferences.db" when none is open.
    static PreferenceStore& Current();
    static std::string DefaultPath();

    // How long to wait for another connection's lock before giving up on the
    // file (default one second).
    static void SetLockTimeout(std::chrono::milliseconds timeout);

    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool HasKey(const std::string& key) const;
    // A key that holds another kind of value reads as absent.
    std::optional<std::string> GetString(const std::string& key) const;
    std::optional<int32_t> GetInt(const std::string& key) const;
    std::optional<float> GetFloat(const std::string& key) const;
    void Set(const std::string& key, Value value);
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the pending changes in one durable transaction. False (with a log
    // line) when it fails; the changes stay pending for the next Save.
    bool Save();

    const std::string& Path() const { return path_; }
    // False when no database could be opened at all: values live in memory only.
    bool IsPersistent() const { return db_ != nullptr; }
    // The database was locked by another connection when it was opened; the
    // next Save tries it again.
    bool WaitingForLock() const { return waitingForLock_; }
    size_t PendingChanges() const { return pending_.size() + (clearPending_ ? 1 : 0); }
    size_t Count() const { return values_.size(); }

    // How an open or a load failed: only Damaged sets the file aside.
    enum class Outcome { Ok, Damaged, Locked, Unusable };

private:
    using ValueMap = std::unordered_map<std::string, Value>;
    explicit PreferenceStore(std::string path);
    Outcome Load(ValueMap& into, std::string& error);
    Outcome LoadRetrying(ValueMap& into, std::string& error);
    Outcome OpenDatabase(std::string& error);
    void CloseDatabase();
    void Recover(const std::string& reason);
    bool AttachAfterLock();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    std::unordered_map<std::string, Value> values_;
    std::map<std::string, std::optional<Value>> pending_;  // none: delete the key
    bool clearPending_ = false;
    bool warnedMemoryOnly_ = false;
    bool waitingForLock_ = false;
    bool warnedLocked_ = false;
};

// The game-facing facade over the current PreferenceStore.
class PlayerPrefs {
public:
    static bool HasKey(const std::string& key);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static int32_t GetInt(const std::string& key, int32_t defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static bool Save();
};

}  // namespace Platform
