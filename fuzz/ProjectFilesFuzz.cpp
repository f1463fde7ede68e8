// The project files a previous run left in the data directory, as an
// attacker or a broken disk could leave them: raw pixel dumps (".data"),
// commit records of an interrupted save, and the "SavedProjects" and
// "FillLevels" records of the preference store. The first byte picks the
// kind; the rest is the content.
//
// Checked: a pixel dump is read only when it holds exactly four bytes per
// pixel, and then byte for byte; a commit record never touches a file of
// another project or outside the data directory; project names from the
// record never become paths outside it; fill levels read 0..1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/PrefsSerializer.h"
#include "platform/core/Log.h"
#include "platform/storage/Paths.h"
#include "platform/storage/PreferenceStore.h"
#include "projects/ProjectUndoController.h"
#include "projects/SandFillLevelsSerializer.h"

namespace fs = std::filesystem;
using Tivolanti::Drawings::ProjectUndoController;

namespace {

fs::path& DataDir() {
    static fs::path dir;
    return dir;
}

void Init() {
    static bool done = false;
    if (done) return;
    done = true;
    Platform::SetLogSink([](Platform::LogLevel, const std::string&) {});
    DataDir() = fs::temp_directory_path() / ("tivolanti-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(DataDir() / "data");
    fs::create_directories(DataDir() / "outside");
    Platform::PathSettings paths;
    paths.dataDir = (DataDir() / "data").string();
    paths.contentDir = (DataDir() / "content").string();
    paths.cacheDir = (DataDir() / "cache").string();
    paths.picturesDir = (DataDir() / "pictures").string();
    Platform::Paths::Configure(paths);
    Platform::PreferenceStore::Open((DataDir() / "prefs.db").string());
}

void Write(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void Touch(const fs::path& path) { std::ofstream(path) << "keep"; }

bool InsideData(const std::string& path) {
    const std::string base = (DataDir() / "data").string() + "/";
    return path.compare(0, base.size(), base) == 0 && path.find("/../") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Init();
    if (size < 2) return 0;
    const uint8_t kind = data[0] % 4;
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    const fs::path dir = DataDir() / "data";
    ProjectUndoController files;

    if (kind == 0) {
        // A pixel dump read into a texture of 1 ... 64 pixels.
        const size_t pixels = size_t(body[0] % 64) + 1;
        Write(dir / "fz_col0.data", body + 1, bodySize - 1);
        std::vector<Platform::Color32> colors(pixels, Platform::Color32{7, 7, 7, 7});
        const auto result = files.ReadSerializationData("fz", "_col", 0, colors);
        if (result == ProjectUndoController::ReadResult::Read) {
            if (bodySize - 1 != pixels * 4 || std::memcmp(colors.data(), body + 1, pixels * 4) != 0) std::abort();
        } else {
            for (auto c : colors)
                if (c.r != 7 || c.a != 7) std::abort();  // refused: untouched
            if (bodySize - 1 == pixels * 4) std::abort();
        }
        fs::remove(dir / "fz_col0.data");
    } else if (kind == 1) {
        // The commit record of a save of "fz" that was cut short.
        Touch(dir / "other.png");
        Touch(dir / "fz2_tex0.data");
        Touch(DataDir() / "outside" / "secret.txt");
        Touch(dir / "fz_tex0.data.staged");
        Write(dir / "fz.commit", body, bodySize);
        ProjectUndoController::CompleteInterruptedSave("fz");
        if (!fs::exists(dir / "other.png") || !fs::exists(dir / "fz2_tex0.data") ||
            !fs::exists(DataDir() / "outside" / "secret.txt") || fs::exists(dir / "fz.commit"))
            std::abort();
        for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    } else {
        // A record that passes its integrity check: whatever it holds is read.
        const std::string key = kind == 2 ? "SavedProjects" : "FillLevels";
        const std::string text(reinterpret_cast<const char*>(body), bodySize);
        PrefsSerializer probe;
        probe.SetKey(key);
        Platform::PlayerPrefs::SetString(key, text);
        Platform::PlayerPrefs::SetInt(probe.GetKeyHash(), PrefsSerializer::GetValueHash(text));
        if (kind == 2) {
            PrefsSerializer record;
            record.SetKey(key);
            record.Deserialize();
            for (const auto& [name, drawing] : record.Entries()) {
                for (const std::string& usage : {ProjectUndoController::ColorsFileUsage, ProjectUndoController::TexturesFileUsage})
                    if (auto path = ProjectUndoController::DataFilePath(name, usage, 0); path && !InsideData(*path))
                        std::abort();
                if (auto path = ProjectUndoController::ProjectFilePath(name + ".png"); path && !InsideData(*path))
                    std::abort();
                files.IsProjectValid(name);
            }
        } else {
            Tivolanti::Drawings::SandFillLevelsSerializer levels;
            for (int c = 0; c < SandPenController::ColorCategoryCount; ++c) {
                const float level = levels.FillLevel(SandPenController::ColorCategory(c));
                if (!(level >= 0.0f && level <= 1.0f)) std::abort();
            }
            (void)levels.PenSize();
            (void)levels.PenIsThinned();
        }
        Platform::PlayerPrefs::DeleteKey(key);
    }
    return 0;
}
