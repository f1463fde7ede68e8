// Downloading, verifying and unpacking an album bundle from a loopback HTTP
// server, beside the `curl` command-line tool fetching the same file from the
// same server in the same run.
//
// The bundle is the packer's garden album (tools/content/pack-bundles.py run on
// the build's content folder), served by cpp-httplib inside this process.
//   Download          our client: GET into memory (what curl does)
//   DownloadVerify    + the 128-bit hash checked against the manifest
//   DownloadUnpack    + the archive opened and every entry unpacked
//   DownloadDecode    + every picture decoded (what an arriving album costs)
//   OursSmall         our client on a 5-byte answer: one request's fixed cost
//   CurlTool          `curl -s -o /dev/null URL`, process start included
//   CurlToolStartOnly `curl -s -o /dev/null` of a 5-byte answer: curl's start-up alone
//   ArrivalFrames     the album's complete pictures decoded as an arriving album
//                     decodes them: rows until a 4 ms budget is spent, then the next
//                     frame; counters give the worst frame and the frames it took,
//                     beside the worst single picture decoded whole in one frame
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/bundles/BundleCache.h"
#include "platform/graphics/Texture2D.h"
#include "platform/storage/File.h"

using namespace Platform;

namespace {

struct Fixture {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string bundle;
    BundleHash hash;
    bool ok = false;

    Fixture() {
        std::string out = (std::filesystem::temp_directory_path() / "tivolanti-delivery-bench").string();
        std::string content = TIVOLANTI_DEFAULT_CONTENT_DIR;
        std::string tool = std::filesystem::path(content).parent_path().string() + "/tools/content/pack-bundles.py";
        std::string command = "python3 '" + tool + "' --content '" + content + "' --out '" + out +
                              "' --only garden > /dev/null";
        if (std::system(command.c_str()) != 0) return;
        bundle = File::ReadAllText(out + "/garden.bundle", 64u << 20).value_or("");
        auto manifest = ParseManifestHash(File::ReadAllText(out + "/garden.bundle.manifest", 4096).value_or(""));
        if (bundle.empty() || !manifest) return;
        hash = *manifest;
        server.Get("/garden.bundle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(bundle, "application/octet-stream");
        });
        server.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("hello", "text/plain"); });
        server.set_tcp_nodelay(true);  // answers go out in two writes; Nagle would hold the second
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ok = true;
    }
    ~Fixture() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

Fixture& TheFixture() {
    static Fixture f;
    return f;
}

enum class Stage { Download, Verify, Unpack, Decode };

void Ours(benchmark::State& state, Stage stage) {
    auto& f = TheFixture();
    if (!f.ok) return state.SkipWithError("could not pack or serve the garden bundle");
    HttpClient client;
    for (auto _ : state) {
        auto r = client.Get(f.Url("/garden.bundle"));
        while (!r->IsDone()) client.Wait(5);
        if (!r->Succeeded()) return state.SkipWithError(r->Error().c_str());
        if (stage >= Stage::Verify && BundleHash::Of(r->Bytes()) != f.hash) return state.SkipWithError("hash");
        if (stage >= Stage::Unpack) {
            auto bundle = Bundle::Open(r->Bytes(), "garden.bundle");
            if (!bundle) return state.SkipWithError("open");
            size_t bytes = 0;
            for (const auto& e : bundle->EntryNames()) bytes += bundle->ReadEntry(e)->size();
            benchmark::DoNotOptimize(bytes);
            if (stage >= Stage::Decode)
                for (const auto& t : bundle->Textures()) benchmark::DoNotOptimize(bundle->LoadImage(t.name));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bundle.size()));
}

void ArrivalFrames(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    auto& f = TheFixture();
    if (!f.ok) return state.SkipWithError("could not pack or serve the garden bundle");
    auto bundle = Bundle::Open(std::vector<uint8_t>(f.bundle.begin(), f.bundle.end()), "garden.bundle");
    if (!bundle) return state.SkipWithError("open");
    std::vector<std::string> complete;
    for (const auto& t : bundle->Textures())
        if (t.name.size() > 4 && t.name.ends_with("_col")) complete.push_back(t.name);
    double worstFrame = 0, worstWhole = 0, frames = 0;
    for (auto _ : state) {
        // As the drawing texture cache does it: decode within the budget; a
        // picture done past the budget gets its texture at the next frame's start.
        std::unique_ptr<ImageDecoder> job;
        std::optional<Image> decoded;
        std::deque<std::string> names(complete.begin(), complete.end());
        int frameCount = 0;
        while (!names.empty() || job) {
            const auto start = Clock::now();
            const auto deadline = start + std::chrono::milliseconds(4);
            do {
                if (!job) {
                    job = ImageDecoder::Start(*bundle->ReadTextureBytes(names.front()));
                    names.pop_front();
                }
                if (!decoded) {
                    if (!job->Step(deadline)) break;
                    decoded = job->Take();
                    if (Clock::now() >= deadline) break;
                }
                Texture2D texture(1, 1);
                texture.FromImage(std::move(*decoded));
                benchmark::DoNotOptimize(texture.GetPixels32().data());
                decoded.reset();
                job.reset();
            } while ((!names.empty() || job) && Clock::now() < deadline);
            worstFrame = std::max(worstFrame, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++frameCount;
        }
        frames = frameCount;
    }
    // The peer: each picture decoded whole, as a frame that takes it at once would.
    for (const auto& name : complete) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(bundle->LoadImage(name));
        worstWhole = std::max(worstWhole, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    state.counters["worst_frame_ms"] = worstFrame;
    state.counters["frames"] = frames;
    state.counters["whole_picture_worst_ms"] = worstWhole;
    state.counters["pictures"] = double(complete.size());
}

void CurlTool(benchmark::State& state, const char* path) {
    auto& f = TheFixture();
    if (!f.ok) return state.SkipWithError("could not pack or serve the garden bundle");
    std::string command = "curl -s -f -o /dev/null '" + f.Url(path) + "'";
    if (std::system(command.c_str()) != 0) return state.SkipWithError("curl is missing or failed");
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) return state.SkipWithError("curl failed");
    if (std::string(path) != "/small")
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bundle.size()));
}

BENCHMARK_CAPTURE(Ours, Download, Stage::Download)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, DownloadVerify, Stage::Verify)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, DownloadUnpack, Stage::Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Ours, DownloadDecode, Stage::Decode)->Unit(benchmark::kMillisecond)->UseRealTime();
// A 5-byte answer: the cost of one request (connection, server round trip) alone.
void OursSmall(benchmark::State& state) {
    auto& f = TheFixture();
    if (!f.ok) return state.SkipWithError("could not pack or serve the garden bundle");
    HttpClient client;
    for (auto _ : state) {
        auto r = client.Get(f.Url("/small"));
        while (!r->IsDone()) client.Wait(5);
        if (!r->Succeeded()) return state.SkipWithError(r->Error().c_str());
    }
}
BENCHMARK(OursSmall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ArrivalFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(CurlTool, CurlTool, "/garden.bundle")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CurlTool, CurlToolStartOnly, "/small")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
