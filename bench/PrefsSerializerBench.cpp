// PrefsSerializer::Serialize of a 200-entry record, including the preference
// store's durable Save into a temporary database, and the pieces around it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "foundation/PrefsSerializer.h"
#include "platform/storage/PreferenceStore.h"

namespace {

// Times writing, formatting and reading back a preference record. TempStore opens the preference
// store in a fresh temporary directory and must outlive the serializers' work, so each benchmark
// declares it first. MakeRecord fills the same 200 entries each time, which keeps the three
// timings comparable.
struct TempStore {
    std::string dir;
    TempStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tivolanti-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the mutable buffer, and pattern
        // holds the real path afterwards.
        dir = mkdtemp(pattern.data()) ? pattern : std::string(".");
        Platform::PreferenceStore::Open(dir + "/preferences.db");
    }
    ~TempStore() {
        // The database is closed before its directory goes. The error_code overload keeps a failed
        // removal from throwing out of the destructor.
        Platform::PreferenceStore::Close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Like "SavedProjects": project name -> drawing name.
PrefsSerializer MakeRecord(int entries) {
    PrefsSerializer s;
    s.SetKey("SavedProjects");
    for (int i = 0; i < entries; ++i)
        s.AddEntry("Project_" + std::to_string(100000 + i),
                   "Album" + std::to_string(i % 12) + "_Drawing" + std::to_string(i));
    return s;
}

void BM_Serialize200WithSave(benchmark::State& state) {
    TempStore store;
    PrefsSerializer s = MakeRecord(200);
    int round = 0;
    for (auto _ : state) {
        // This is the name MakeRecord gives entry 0, and round makes the value differ on each
        // pass.
        s.AddEntry("Project_100000", std::to_string(round++));  // a real change each time
        s.Serialize();
    }
    state.counters["record_bytes"] = double(s.RecordText().size());
}

void BM_Serialize200InMemory(benchmark::State& state) {
    TempStore store;
    PrefsSerializer s = MakeRecord(200);
    for (auto _ : state) {
        const std::string text = s.RecordText();
        benchmark::DoNotOptimize(PrefsSerializer::GetValueHash(text));
    }
}

void BM_Deserialize200(benchmark::State& state) {
    TempStore store;
    // Stored before the loop under the same key that the loop reads.
    MakeRecord(200).Serialize();
    for (auto _ : state) {
        PrefsSerializer s;
        s.SetKey("SavedProjects");
        benchmark::DoNotOptimize(s.Deserialize());
    }
}

}  // namespace

BENCHMARK(BM_Serialize200WithSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Serialize200InMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Deserialize200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
