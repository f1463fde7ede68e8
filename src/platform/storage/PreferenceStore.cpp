/*
 * Keeps preferences in memory and writes the changes to a small SQLite file in one transaction per
 * Save. Open loads the table into values_, which answers the reads; Set, DeleteKey and DeleteAll
 * change it at once and also record the change in pending_ or clearPending_ for the next Save. A
 * damaged file is moved aside and replaced, a locked one is tried again at later saves, and an
 * unusable one leaves the store in memory only. PlayerPrefs is a thin layer over the one current
 * store, which opens itself at the default path on first use.
 */
#include "platform/storage/PreferenceStore.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/storage/Paths.h"

namespace fs = std::filesystem;

namespace Platform {
namespace {

std::unique_ptr<PreferenceStore>& CurrentStore() {
    static std::unique_ptr<PreferenceStore> store;
    return store;
}

// Read when a database is opened, so a new value does not reach a connection that is already open.
std::chrono::milliseconds& LockTimeout() {
    static std::chrono::milliseconds timeout{1000};
    return timeout;
}

constexpr const char* KindString = "string";
constexpr const char* KindInt = "int";
constexpr const char* KindFloat = "float";

// SQLite allocates the message, so it is copied into `error` and then freed; freeing null is
// harmless.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// Finalises on each way out of a scope, early returns included. Finalising a null statement does
// nothing, so a failed prepare needs no special case.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Answers -1 on failure; the size check in OpenDatabase relies on that to skip a comparison it
// cannot make.
int64_t QueryInt(sqlite3* db, const char* sql) {
    Statement stmt;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt.stmt, nullptr) != SQLITE_OK || sqlite3_step(stmt.stmt) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(stmt.stmt, 0);
}

// UTC to the second, so two calls can give the same text; MoveAside adds a number when the name is
// taken.
std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
    return text;
}

// Renames the database and its journals out of the way; returns the new name
// of the database (empty when there was nothing to move or it failed).
std::string MoveAside(const std::string& path, std::string& error) {
    std::error_code ec;
    std::string target = path + ".bad-" + Timestamp();
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name. The
    // first clash gets "-2", the next "-3".
    for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n)
        target = path + ".bad-" + Timestamp() + "-" + std::to_string(n);
    std::string moved;
    if (fs::exists(fs::symlink_status(path, ec))) {
        fs::rename(path, target, ec);
        // Leaves before the journals are touched: if the database cannot move, they must stay
        // beside it.
        if (ec) {
            error = ec.message();
            return {};
        }
        moved = target;
    }
    // A stale journal beside a fresh database would be rolled back into it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string side = path + suffix;
        // The journals take the database's new name plus their own suffix, so the set still
        // belongs together if someone inspects it.
        if (fs::exists(fs::symlink_status(side, ec))) fs::rename(side, target + suffix, ec);
    }
    return moved;
}

// Parameter 1 is the key, 2 the kind, 3 the value, matching the SQL in OpenDatabase. A null value
// binds the key alone, as the delete statement needs. Lengths are passed explicitly, so text with
// a NUL inside is bound whole. After a first failure the remaining binds are skipped and the error
// code is kept.
bool Bind(sqlite3_stmt* stmt, const std::string& key, const PreferenceStore::Value* value) {
    int rc = sqlite3_bind_text(stmt, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    if (value) {
        if (const auto* s = std::get_if<std::string>(value)) {
            if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 2, KindString, -1, SQLITE_STATIC);
            if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 3, s->data(), int(s->size()), SQLITE_TRANSIENT);
        } else if (const auto* i = std::get_if<int32_t>(value)) {
            if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 2, KindInt, -1, SQLITE_STATIC);
            if (rc == SQLITE_OK) rc = sqlite3_bind_int64(stmt, 3, *i);
        } else {
            if (rc == SQLITE_OK) rc = sqlite3_bind_text(stmt, 2, KindFloat, -1, SQLITE_STATIC);
            if (rc == SQLITE_OK) rc = sqlite3_bind_double(stmt, 3, double(std::get<float>(*value)));
        }
    }
    return rc == SQLITE_OK;
}

// Only a file SQLite finds damaged is set aside; a lock is someone else's
// transaction, and other errors (permissions, a full disk) are not the file's fault.
PreferenceStore::Outcome Classify(int rc) {
    // The low byte is the primary code, the rest detail: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY. The short read below is compared in full, because its low byte is
    // shared by all I/O errors.
    switch (rc & 0xff) {
        case SQLITE_OK:
        case SQLITE_ROW:
        case SQLITE_DONE:
            return PreferenceStore::Outcome::Ok;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return PreferenceStore::Outcome::Locked;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return PreferenceStore::Outcome::Damaged;
        default:
            // A short read of a local file is a file cut short.
            return rc == SQLITE_IOERR_SHORT_READ ? PreferenceStore::Outcome::Damaged
                                                 : PreferenceStore::Outcome::Unusable;
    }
}

// With the default timeout of 1000 ms, a file that stays locked holds up Open or Save for about
// three seconds.
constexpr int LockAttempts = 3;

// Resets the statement and drops its bindings whatever the result, so the next row can reuse it.
// The statements run through here return no rows, so SQLITE_DONE is the only success.
bool Step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

}  // namespace

PreferenceStore::PreferenceStore(std::string path) : path_(std::move(path)) {}

// Only closes the database. Unsaved changes are written by Close, which calls Save before it
// destroys the store.
PreferenceStore::~PreferenceStore() { CloseDatabase(); }

// Closes the old store first, so its changes are in the file before this one reads it. A store
// comes back in each case; a failed load only decides whether it has a database behind it.
// References to the previous store are invalid afterwards.
PreferenceStore& PreferenceStore::Open(const std::string& path) {
    Close();
    std::unique_ptr<PreferenceStore> store(new PreferenceStore(path));
    std::string error;
    switch (store->LoadRetrying(store->values_, error)) {
        case Outcome::Ok:
            break;
        case Outcome::Damaged:
            store->Recover(error);
            break;
        case Outcome::Locked:
            // The first flag makes Save try the file again; the second keeps it from logging the
            // same lock a second time.
            store->waitingForLock_ = store->warnedLocked_ = true;
            LogWarning("PreferenceStore: '" + path + "' is locked by another program (" + error +
                       "); keeping changes in memory and trying again at each save");
            break;
        case Outcome::Unusable:
            store->warnedMemoryOnly_ = true;
            LogError("PreferenceStore: cannot use '" + path + "' (" + error + "); keeping preferences in memory only");
            break;
    }
    CurrentStore() = std::move(store);
    return *CurrentStore();
}

void PreferenceStore::Close() {
    if (auto& store = CurrentStore()) {
        store->Save();
        store.reset();
    }
}

bool PreferenceStore::IsOpen() { return CurrentStore() != nullptr; }

PreferenceStore& PreferenceStore::Current() {
    if (!CurrentStore()) Open(DefaultPath());
    return *CurrentStore();
}

std::string PreferenceStore::DefaultPath() { return Paths::PersistentDataPath() + "/preferences.db"; }

void PreferenceStore::SetLockTimeout(std::chrono::milliseconds timeout) { LockTimeout() = timeout; }

PreferenceStore::Outcome PreferenceStore::OpenDatabase(std::string& error) {
    // Quietly: the caller reports a failure in its one line.
    auto failWith = [&](int rc) {
        // The text belongs to the connection, so it is copied before closing. A failed open
        // usually still leaves a handle, which has to be closed too.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        CloseDatabase();
        const Outcome outcome = Classify(rc);
        // A step that ended without the expected row carries SQLITE_DONE, which Classify calls Ok;
        // here it is still a failure.
        return outcome == Outcome::Ok ? Outcome::Unusable : outcome;
    };
    std::error_code ec;
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failWith(rc);
    // Without extended codes Classify could not tell a short read, which means damage, from other
    // I/O errors.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, int(LockTimeout().count()));
    // Check before anything writes to the file: a damaged one is kept as it is.
    // quick_check reports damage through its rows, a lock or a non-database
    // through its result code.
    {
        // The block finalises the check, and so ends its read transaction, before the statements
        // further down write.
        Statement check;
        rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.stmt, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(check.stmt);
        if (rc != SQLITE_ROW) return failWith(rc);
        // An intact file gives the single row "ok"; otherwise the first row describes a problem,
        // which is enough for the log.
        const unsigned char* verdict = sqlite3_column_text(check.stmt, 0);
        if (!verdict || std::string(reinterpret_cast<const char*>(verdict)) != "ok") {
            error = verdict ? reinterpret_cast<const char*>(verdict) : "the check gave no answer";
            CloseDatabase();
            return Outcome::Damaged;
        }
    }
    // SQLite reads a short last page as zeros, so a file cut inside its last
    // page can pass the check; whole pages are the rule, so insist on them.
    {
        // Five pages of 4096 bytes need 20480 bytes, so a file of 18000 is refused. A newly
        // created file has no pages and no bytes, 0 == 0, and passes.
        const int64_t pages = QueryInt(db_, "PRAGMA page_count"), pageSize = QueryInt(db_, "PRAGMA page_size");
        std::error_code sizeError;
        const auto bytes = fs::file_size(path_, sizeError);
        if (!sizeError && pages >= 0 && pageSize > 0 && int64_t(bytes) != pages * pageSize) {
            error = "the file holds " + std::to_string(bytes) + " bytes, not " + std::to_string(pages) +
                    " whole pages: it was cut short";
            CloseDatabase();
            return Outcome::Damaged;
        }
    }
    // A rollback journal with synchronous=FULL: every committed Save is on
    // disk before Save returns, and the store stays one file between saves.
    // Saves are rare (after batches), so the extra syncs cost nothing visible.
    for (const char* sql : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL",
                            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)"})
        if ((rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)) != SQLITE_OK) return failWith(rc);
    // Prepared last, because SQLite compiles a statement against the existing schema and the prefs
    // table must be there. CloseDatabase finalises all three.
    for (auto [sql, stmt] : {std::pair{"INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                                       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                                       &upsert_},
                             std::pair{"DELETE FROM prefs WHERE key = ?1", &remove_},
                             std::pair{"DELETE FROM prefs", &clear_}})
        if ((rc = sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr)) != SQLITE_OK) return failWith(rc);
    return Outcome::Ok;
}

// Safe to repeat, since the pointers are nulled and finalising null does nothing; the error paths
// of OpenDatabase and Recover both come through here.
void PreferenceStore::CloseDatabase() {
    for (sqlite3_stmt** stmt : {&upsert_, &remove_, &clear_}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (db_) sqlite3_close_v2(db_);  // v2: closes once any live statement is finalised
    db_ = nullptr;
}

// On Ok the database stays open with its statements ready for Save; on failure it is closed and
// `into` holds no partly read rows.
PreferenceStore::Outcome PreferenceStore::Load(ValueMap& into, std::string& error) {
    if (const Outcome opened = OpenDatabase(error); opened != Outcome::Ok) return opened;
    Statement select;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &select.stmt, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
            const char* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 0));
            // The byte count is asked for after the text, so it is the length of the UTF-8 form,
            // and a key containing NUL keeps its full length.
            std::string key(keyText ? keyText : "", size_t(sqlite3_column_bytes(select.stmt, 0)));
            const char* kindText = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 1));
            const std::string kind = kindText ? kindText : "";
            const int type = sqlite3_column_type(select.stmt, 2);
            // Rows of an unknown kind (a later version's) are left alone.
            if (kind == KindString && type == SQLITE_TEXT) {
                const char* text = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 2));
                into[key] = std::string(text ? text : "", size_t(sqlite3_column_bytes(select.stmt, 2)));
            } else if (kind == KindInt && type == SQLITE_INTEGER) {
                const sqlite3_int64 v = sqlite3_column_int64(select.stmt, 2);
                // A number such as 3000000000 does not fit and is skipped, not wrapped to a
                // negative one; its row stays in the file.
                if (v >= INT32_MIN && v <= INT32_MAX) into[key] = int32_t(v);
            } else if (kind == KindFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
                into[key] = float(sqlite3_column_double(select.stmt, 2));
            }
        }
    }
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db_);
        into.clear();
        // Finalised by hand so that CloseDatabase closes the connection at once; the null then
        // stops the destructor from finalising it again.
        sqlite3_finalize(select.stmt);
        select.stmt = nullptr;
        CloseDatabase();
        const Outcome outcome = Classify(rc);
        return outcome == Outcome::Ok ? Outcome::Unusable : outcome;
    }
    return Outcome::Ok;
}

// Each attempt already waits the lock timeout inside SQLite.
PreferenceStore::Outcome PreferenceStore::LoadRetrying(ValueMap& into, std::string& error) {
    // Starts as Locked only to enter the loop; any other outcome ends it, since waiting would not
    // help.
    Outcome outcome = Outcome::Locked;
    for (int attempt = 0; attempt < LockAttempts && outcome == Outcome::Locked; ++attempt) {
        into.clear();
        outcome = Load(into, error);
    }
    return outcome;
}

// The store opened on a locked file: reads it now, under the changes made
// since, which win.
bool PreferenceStore::AttachAfterLock() {
    // A separate map keeps values_ untouched if the read fails. Load is called once, not through
    // LoadRetrying, so a save on a file that is still locked waits for fewer timeouts.
    ValueMap stored;
    std::string error;
    switch (Load(stored, error)) {
        case Outcome::Ok:
            break;
        case Outcome::Locked:
            return false;
        case Outcome::Damaged:
            // Damaged since: keep it aside and start the file afresh with what is in memory.
            {
                // Recover empties values_, so the values in use are moved out and put back
                // afterwards. pending_ is not touched and goes into the new file when Save
                // continues.
                ValueMap kept = std::move(values_);
                Recover(error);
                values_ = std::move(kept);
            }
            waitingForLock_ = false;
            return db_ != nullptr;
        case Outcome::Unusable:
            LogError("PreferenceStore: cannot use '" + path_ + "' (" + error + "); keeping preferences in memory only");
            waitingForLock_ = false;
            warnedMemoryOnly_ = true;
            return false;
    }
    waitingForLock_ = false;
    // Say the file holds a=1, b=2 and c=3, and since opening a was set to 5 and b deleted. Both
    // are in pending_, b as a deletion, so only c is taken from the file. After a DeleteAll
    // nothing is taken, or the old values would come back.
    if (!clearPending_)
        for (auto& [key, value] : stored)
            if (!pending_.count(key)) values_.emplace(key, std::move(value));
    return true;
}

// The database must be closed before its file is renamed. A new one is opened only if the move did
// not fail, so a damaged file that could not be moved is not opened again. The outcome is gathered
// into one log line.
void PreferenceStore::Recover(const std::string& reason) {
    CloseDatabase();
    values_.clear();
    std::string moveError;
    const std::string moved = MoveAside(path_, moveError);
    std::string line = "PreferenceStore: cannot use '" + path_ + "' (" + reason + ")";
    if (!moved.empty())
        line += "; moved it to '" + moved + "'";
    else if (!moveError.empty())
        line += "; cannot move it aside (" + moveError + ")";
    std::string error;
    if (moveError.empty() && OpenDatabase(error) == Outcome::Ok) {
        line += "; starting with empty preferences";
    } else {
        CloseDatabase();
        line += "; keeping preferences in memory only";
        warnedMemoryOnly_ = true;
    }
    LogError(line);
}

bool PreferenceStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }

// Reads memory only. A key stored as another kind gives none, just like a missing key; the other
// two getters follow the same rule.
std::optional<std::string> PreferenceStore::GetString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* v = std::get_if<std::string>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<int32_t> PreferenceStore::GetInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* v = std::get_if<int32_t>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<float> PreferenceStore::GetFloat(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    if (const auto* v = std::get_if<float>(&it->second)) return *v;
    return std::nullopt;
}

// values_ serves reads at once, pending_ is what Save still has to write. It holds one entry per
// key, so ten changes to a key between saves cost one row.
void PreferenceStore::Set(const std::string& key, Value value) {
    values_[key] = value;
    pending_[key] = std::move(value);
}

void PreferenceStore::DeleteKey(const std::string& key) {
    values_.erase(key);
    // An empty optional means "delete this row"; merely dropping the entry would leave the old
    // value in the file.
    pending_[key] = std::nullopt;
}

// Earlier pending changes are pointless once the table is emptied. Those made afterwards gather in
// pending_ and survive: set a, DeleteAll, set b, Save leaves only b.
void PreferenceStore::DeleteAll() {
    values_.clear();
    pending_.clear();
    clearPending_ = true;
}

// Writes all pending changes in one transaction, or none of them. With nothing to write it
// succeeds even without a database. On failure the changes stay pending, so a later call tries
// them again.
bool PreferenceStore::Save() {
    if (pending_.empty() && !clearPending_) return true;
    if (!db_ && waitingForLock_ && !AttachAfterLock()) return false;  // said so when it opened
    if (!db_) {
        if (!warnedMemoryOnly_) LogError("PreferenceStore: no database; preferences are not saved");
        warnedMemoryOnly_ = true;
        return false;
    }
    std::string error;
    // Set to busy so that the loop runs at least once. BEGIN IMMEDIATE takes the write lock up
    // front, so a competing writer shows up here and not halfway through the changes.
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt < LockAttempts && (rc & 0xff) == SQLITE_BUSY; ++attempt)
        rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        // A lock is reported once and then kept quiet until a save succeeds; other failures are
        // logged each time.
        if (Classify(rc) != Outcome::Locked || !warnedLocked_)
            LogError("PreferenceStore: cannot save to '" + path_ + "': " + error +
                     (Classify(rc) == Outcome::Locked ? "; keeping changes in memory until it is free" : ""));
        if (Classify(rc) == Outcome::Locked) warnedLocked_ = true;
        return false;
    }
    // The clear has to come first, or it would delete the rows written just after it.
    bool ok = !clearPending_ || Step(clear_);
    for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
        sqlite3_stmt* stmt = it->second ? upsert_ : remove_;
        ok = Bind(stmt, it->first, it->second ? &*it->second : nullptr) && Step(stmt);
    }
    // Read before ROLLBACK, which would replace the connection's message.
    if (!ok) error = sqlite3_errmsg(db_);
    if (ok && !Exec(db_, "COMMIT", error)) ok = false;
    if (!ok) {
        std::string ignored;
        Exec(db_, "ROLLBACK", ignored);
        LogError("PreferenceStore: cannot save to '" + path_ + "': " + error);
        return false;
    }
    // Forgotten only after COMMIT has succeeded; a lock met later is then worth a new log line.
    pending_.clear();
    clearPending_ = false;
    warnedLocked_ = false;
    return true;
}

bool PlayerPrefs::HasKey(const std::string& key) { return PreferenceStore::Current().HasKey(key); }

// The default is returned both for a missing key and for one stored as another kind, and it is not
// written to the store.
std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    return PreferenceStore::Current().GetString(key).value_or(defaultValue);
}

int32_t PlayerPrefs::GetInt(const std::string& key, int32_t defaultValue) {
    return PreferenceStore::Current().GetInt(key).value_or(defaultValue);
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    return PreferenceStore::Current().GetFloat(key).value_or(defaultValue);
}

// Changes memory only; the value reaches the file at the next Save, or when the store is closed
// through PreferenceStore::Close.
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    PreferenceStore::Current().Set(key, value);
}
void PlayerPrefs::SetInt(const std::string& key, int32_t value) { PreferenceStore::Current().Set(key, value); }
void PlayerPrefs::SetFloat(const std::string& key, float value) { PreferenceStore::Current().Set(key, value); }
void PlayerPrefs::DeleteKey(const std::string& key) { PreferenceStore::Current().DeleteKey(key); }
void PlayerPrefs::DeleteAll() { PreferenceStore::Current().DeleteAll(); }
bool PlayerPrefs::Save() { return PreferenceStore::Current().Save(); }

}  // namespace Platform
