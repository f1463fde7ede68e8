/*
 * Merges configured virtual cameras and detected V4L2 devices into one list of uniquely named
 * cameras, and opens streams by those names. The settings live in one process-wide State, filled
 * from settings.json on first use unless Configure supplied them. Devices, FindDevice and Open
 * each build the list afresh through ListAll, so a name is resolved against the cameras present at
 * that call.
 */
#include "platform/camera/CameraService.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/camera/V4l2Camera.h"
#include "platform/core/Log.h"
#include "platform/storage/File.h"
#include "platform/storage/Paths.h"

namespace Platform {

namespace {

struct State {
    // Empty means not loaded yet, which differs from loaded with default values; Settings reads
    // the file only in the empty case.
    std::optional<CameraSettings> settings;
};
State& Current() {
    static State state;
    return state;
}

// Reduces an angle to whole degrees, turning negative ones into their positive equivalent: 450
// gives 90, and -90 gives 270. Non-finite input gives 0, because lround has no meaningful result
// for it.
int NormalizedRotation(double degrees) {
    if (!std::isfinite(degrees)) return 0;
    long r = std::lround(std::fmod(degrees, 360.0));
    return int(r < 0 ? r + 360 : r);
}

// Appends one virtual camera to the settings. A field that is absent or of the wrong type keeps
// the default from VirtualCameraConfig, so one bad value does not discard the camera; only a
// non-object is dropped entirely.
void ReadVirtual(const nlohmann::json& j, CameraSettings& out) {
    if (!j.is_object()) {
        LogWarning("[Camera] settings: a virtual camera must be an object");
        return;
    }
    VirtualCameraConfig config;
    // The contains test must come first: on a const JSON object, operator[] with a missing key is
    // undefined behaviour rather than an insertion.
    if (j.contains("name") && j["name"].is_string()) config.name = j["name"].get<std::string>();
    if (j.contains("frames")) {
        if (j["frames"].is_array()) {
            for (const auto& f : j["frames"])
                if (f.is_string())
                    config.frames.push_back(f.get<std::string>());
                else
                    LogWarning("[Camera] settings: a virtual camera frame must be a path");
        } else {
            LogWarning("[Camera] settings: virtual camera \"frames\" must be a list of paths");
        }
    }
    if (j.contains("fps") && j["fps"].is_number()) config.fps = j["fps"].get<float>();
    if (j.contains("frontFacing") && j["frontFacing"].is_boolean()) config.frontFacing = j["frontFacing"].get<bool>();
    if (j.contains("rotation") && j["rotation"].is_number())
        config.rotation = NormalizedRotation(j["rotation"].get<double>());
    if (j.contains("verticallyMirrored") && j["verticallyMirrored"].is_boolean())
        config.verticallyMirrored = j["verticallyMirrored"].get<bool>();
    out.virtualCameras.push_back(std::move(config));
}

CameraSettings LoadSettingsFile() {
    const auto path = Paths::SafeJoin(Paths::ContentPath(), "settings.json");
    // A missing file is an ordinary case and gives default settings without a log line, unlike a
    // file that exists but cannot be read.
    if (!path || !File::Exists(*path)) return {};
    auto text = File::ReadAllText(*path, File::MaxTextBytes);
    if (!text) {
        LogWarning("[Camera] settings cannot be read: " + *path);
        return {};
    }
    return CameraSettings::FromJson(*text);
}

}  // namespace

CameraSettings CameraSettings::FromJson(const std::string& text) {
    CameraSettings out;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        LogWarning("[Camera] settings are not a JSON object; no camera settings used");
        return out;
    }
    if (doc.contains("virtualCamera")) {
        const auto& v = doc["virtualCamera"];
        // Both forms end in ReadVirtual. In an array each element is judged by itself, so a
        // malformed one does not stop those after it.
        if (v.is_array())
            for (const auto& one : v) ReadVirtual(one, out);
        else
            ReadVirtual(v, out);
    }
    if (doc.contains("hardwareCameras") && doc["hardwareCameras"].is_boolean())
        out.hardwareCameras = doc["hardwareCameras"].get<bool>();
    if (doc.contains("cameras")) {
        if (!doc["cameras"].is_array()) {
            LogWarning("[Camera] settings: \"cameras\" must be a list");
        } else {
            for (const auto& c : doc["cameras"]) {
                if (!c.is_object() || !c.contains("match") || !c["match"].is_string()) {
                    LogWarning("[Camera] settings: a camera entry needs a \"match\" name");
                    // Without a name to match, the entry could not be tied to a device, so it is
                    // skipped and the rest are still read.
                    continue;
                }
                Device d;
                d.match = c["match"].get<std::string>();
                if (c.contains("frontFacing") && c["frontFacing"].is_boolean())
                    d.frontFacing = c["frontFacing"].get<bool>();
                if (c.contains("rotation") && c["rotation"].is_number())
                    d.rotation = NormalizedRotation(c["rotation"].get<double>());
                if (c.contains("verticallyMirrored") && c["verticallyMirrored"].is_boolean())
                    d.verticallyMirrored = c["verticallyMirrored"].get<bool>();
                out.devices.push_back(std::move(d));
            }
        }
    }
    return out;
}

namespace {

// One listed camera and where it comes from.
struct Listed {
    CameraDevice device;
    // Null for a hardware camera. Otherwise it points into the vector held by the current
    // settings, so a Listed must not be kept across Configure or Reset.
    const VirtualCameraConfig* virtualConfig = nullptr;
    V4l2DeviceInfo hardware;
};

// Builds the list in a fixed order, virtual cameras first. That order also decides who keeps a
// plain name when two collide, as the later camera gets the suffix.
std::vector<Listed> ListAll() {
    const CameraSettings& settings = CameraService::Settings();
    std::vector<Listed> out;
    std::set<std::string> names;
    auto unique = [&](std::string name) {
        if (name.empty()) name = "Camera";
        std::string candidate = name;
        // Counts up until a free name is found: a second "Cam" becomes "Cam (2)", or "Cam (3)" if
        // a camera is already called "Cam (2)".
        for (int n = 2; names.count(candidate); ++n) candidate = name + " (" + std::to_string(n) + ")";
        names.insert(candidate);
        return candidate;
    };
    for (const VirtualCameraConfig& v : settings.virtualCameras) {
        Listed l;
        l.device.name = unique(v.name);
        l.device.isFrontFacing = v.frontFacing;
        l.device.rotation = v.rotation;
        l.device.verticallyMirrored = v.verticallyMirrored;
        l.virtualConfig = &v;
        out.push_back(std::move(l));
    }
    if (settings.hardwareCameras) {
        for (V4l2DeviceInfo& info : ListV4l2Devices()) {
            Listed l;
            l.device.name = unique(info.card.empty() ? info.path : info.card);
            // The unique name is also compared, so an entry for "Cam (2)" can single out the
            // second of two identical devices. The first match wins, so such an entry must stand
            // before a general one for "Cam", which fits both.
            for (const CameraSettings::Device& d : settings.devices)
                if (d.match == info.card || d.match == info.path || d.match == l.device.name) {
                    l.device.isFrontFacing = d.frontFacing;
                    l.device.rotation = d.rotation;
                    l.device.verticallyMirrored = d.verticallyMirrored;
                    break;
                }
            // Moved only after the matching loop, which still reads the card and path from info.
            l.hardware = std::move(info);
            out.push_back(std::move(l));
        }
    }
    return out;
}

}  // namespace

std::vector<CameraDevice> CameraService::Devices() {
    std::vector<CameraDevice> out;
    for (Listed& l : ListAll()) out.push_back(std::move(l.device));
    return out;
}

std::optional<CameraDevice> CameraService::FindDevice(const std::string& name) {
    for (Listed& l : ListAll())
        if (l.device.name == name) return std::move(l.device);
    return std::nullopt;
}

std::unique_ptr<CameraStream> CameraService::Open(const std::string& name, int width, int height) {
    for (Listed& l : ListAll()) {
        if (l.device.name != name) continue;
        if (l.virtualConfig) {
            VirtualCameraConfig config = *l.virtualConfig;
            // The stream gets the listed name, which may carry a suffix the configured one lacks.
            // The change is made on a copy so the stored settings stay as they were.
            config.name = l.device.name;
            return OpenVirtualCamera(config);
        }
        // The requested size matters only here; a virtual camera is opened without it.
        return OpenV4l2Camera(l.hardware, width, height);
    }
    LogWarning("[Camera] no camera named \"" + name + "\"");
    return nullptr;
}

void CameraService::Configure(CameraSettings settings) { Current().settings = std::move(settings); }

const CameraSettings& CameraService::Settings() {
    State& s = Current();
    // The result is kept even when it is all defaults, so a settings file added or edited later is
    // not noticed until Reset.
    if (!s.settings) s.settings = LoadSettingsFile();
    return *s.settings;
}

void CameraService::Reset() { Current().settings.reset(); }

}  // namespace Platform
