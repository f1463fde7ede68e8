// Decoding a clip and converting each frame to the texture's RGBA rows, at
// the content's 640 x 360 (goal: at most 4 ms a frame) and at 1280 x 720
// (goal: at most 12 ms), beside FFmpeg's own command-line decoder
// (`ffmpeg -benchmark`) on the same file in the same run, without and with
// the same RGBA conversion. Each case's second argument is the clip's height.
//
// The 360 clip is the content's intro (content/video/intro.*) when it exists
// and is 640 x 360; otherwise a 10 s H.264 clip is made once with Debian's
// ffmpeg. The 720 clip is made once, in the content's own codec (VP8 in WebM,
// see tools/content/video.py). TIVOLANTI_VIDEO_BENCH_CLIP names another file
// for the 360 cases.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/storage/Paths.h"
#include "platform/video/VideoDecoder.h"

using namespace Platform;
namespace fs = std::filesystem;

namespace {

std::string Run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool IsSize(const std::string& path, int width, int height) {
    VideoDecoder decoder;
    std::string error;
    auto input = VideoInput::FromFile(path, VideoLimits{}, &error);
    return input && decoder.Open(input, VideoLimits{}) && decoder.Width() == width && decoder.Height() == height;
}

const std::string& Clip360() {
    static const std::string path = [] {
        if (const char* env = std::getenv("TIVOLANTI_VIDEO_BENCH_CLIP")) return std::string(env);
        for (const char* ext : {".mp4", ".webm", ".mkv"}) {
            const fs::path intro = fs::path(TIVOLANTI_DEFAULT_CONTENT_DIR) / "video" / (std::string("intro") + ext);
            if (fs::exists(intro) && IsSize(intro.string(), 640, 360)) return intro.string();
        }
        const fs::path made = fs::temp_directory_path() / "tivolanti-video-bench" / "clip-640x360.mp4";
        if (!fs::exists(made)) {
            fs::create_directories(made.parent_path());
            // A moving test picture with sound, encoded as a typical clip would be.
            Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=30 "
                "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 10 -c:v libx264 -preset medium -crf 23 "
                "-pix_fmt yuv420p -c:a aac -shortest '" + made.string() + "'");
        }
        return made.string();
    }();
    return path;
}

const std::string& Clip720() {
    static const std::string path = [] {
        const fs::path made = fs::temp_directory_path() / "tivolanti-video-bench" / "clip-1280x720.webm";
        if (!fs::exists(made) || !IsSize(made.string(), 1280, 720)) {
            fs::create_directories(made.parent_path());
            // The content's codec and frame rate at four times the pixels (and bit rate).
            Run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=24 "
                "-f lavfi -i sine=frequency=440:sample_rate=48000 -t 10 -c:v libvpx -b:v 2000k -crf 10 "
                "-deadline good -cpu-used 4 -pix_fmt yuv420p -c:a libvorbis -shortest '" +
                made.string() + "'");
        }
        return made.string();
    }();
    return path;
}

const std::string& ClipPath(const benchmark::State& state) { return state.range(1) == 720 ? Clip720() : Clip360(); }

std::shared_ptr<VideoInput> OpenInput(benchmark::State& state) {
    std::string error;
    auto input = VideoInput::FromFile(ClipPath(state), VideoLimits{}, &error);
    if (!input) state.SkipWithError(("no clip: " + error).c_str());
    return input;
}

// One iteration: the next frame decoded (and converted); the clip starts
// over at its end outside the timing.
void Decode(benchmark::State& state, bool convert) {
    auto input = OpenInput(state);
    if (!input) return;
    VideoDecoder decoder;
    decoder.SetThreadCount(int(state.range(0)));
    if (!decoder.Open(input, VideoLimits{})) {
        state.SkipWithError(decoder.Error().c_str());
        return;
    }
    std::vector<Color32> pixels(size_t(decoder.Width()) * size_t(decoder.Height()));
    double t = 0;
    for (auto _ : state) {
        t += 1.0 / 30.0;
        const auto status = decoder.Advance(t);
        if (status == VideoDecoder::Status::Error) {
            state.SkipWithError(decoder.Error().c_str());
            break;
        }
        if (convert) decoder.ConvertTo(pixels);
        benchmark::DoNotOptimize(pixels.data());
        if (status == VideoDecoder::Status::End) {
            state.PauseTiming();
            decoder.Rewind();
            t = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["width"] = decoder.Width();
    state.counters["height"] = decoder.Height();
}

void BM_OurDecodeAndConvert(benchmark::State& state) { Decode(state, true); }
void BM_OurDecodeOnly(benchmark::State& state) { Decode(state, false); }

// FFmpeg's command line over the whole clip; its wall time per frame, less
// its start-up, is the iteration time.
void Peer(benchmark::State& state, bool convert) {
    auto input = OpenInput(state);
    if (!input) return;
    // Frames in the clip, to turn ffmpeg's total into a time per frame.
    VideoDecoder counter;
    if (!counter.Open(input, VideoLimits{}) || counter.Advance(1e9) != VideoDecoder::Status::End) {
        state.SkipWithError("cannot count the clip's frames");
        return;
    }
    const int64_t frames = counter.FrameIndex() + 1;
    // The same command stopped after one frame gives its start-up and probing,
    // which is taken off so that the figure is decoding alone.
    auto command = [&](bool oneFrame) {
        return "ffmpeg -hide_banner -nostdin -benchmark -threads " + std::to_string(state.range(0)) + " -i '" +
               ClipPath(state) + "' -an " + (oneFrame ? "-frames:v 1 " : "") + (convert ? "-pix_fmt rgba " : "") +
               "-f null - 2>&1";
    };
    const std::regex rtime("rtime=([0-9.]+)s");
    auto seconds = [&](bool oneFrame) -> std::optional<double> {
        const std::string out = Run(command(oneFrame));
        std::smatch m;
        if (!std::regex_search(out, m, rtime)) return std::nullopt;
        return std::stod(m[1]);
    };
    for (auto _ : state) {
        const auto all = seconds(false), one = seconds(true);
        if (!all || !one) {
            state.SkipWithError("ffmpeg gave no benchmark line (is Debian's ffmpeg installed?)");
            break;
        }
        state.SetIterationTime(std::max(*all - *one, 0.0) / double(frames - 1));
    }
    state.counters["frames"] = double(frames);
}

void BM_FfmpegDecodeAndConvert(benchmark::State& state) { Peer(state, true); }
void BM_FfmpegDecodeOnly(benchmark::State& state) { Peer(state, false); }

}  // namespace

// Arguments: decoding threads, clip height.
#define VIDEO_CASES ->Args({1, 360})->Args({2, 360})->Args({1, 720})->Args({2, 720})
BENCHMARK(BM_OurDecodeAndConvert) VIDEO_CASES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegDecodeAndConvert) VIDEO_CASES->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurDecodeOnly) VIDEO_CASES->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FfmpegDecodeOnly) VIDEO_CASES->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
