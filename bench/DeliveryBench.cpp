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
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/bundles/BundleCache.h"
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
BENCHMARK_CAPTURE(CurlTool, CurlTool, "/garden.bundle")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(CurlTool, CurlToolStartOnly, "/small")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
