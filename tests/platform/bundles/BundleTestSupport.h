/*
 * Turns lists of name and data pairs into complete archives without touching the disk. AlbumFiles
 * supplies a valid set, with pictures made by Png, which a test can extend or alter before MakeZip
 * packs it; Patch then changes bytes in the finished archive.
 */
#pragma once
// Builds zip archives in memory for the bundle tests, and damages them on purpose.
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/ImageCodec.h"

namespace BundleTestSupport {

using Bytes = std::vector<uint8_t>;

inline Bytes MakeZip(const std::vector<std::pair<std::string, std::string>>& files) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &err);
    // zip_close gives up the archive's hold on this source. The extra reference keeps the written
    // bytes readable until the zip_source_free at the end.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &err);
    for (const auto& [name, data] : files) {
        // The added byte keeps the request above zero for empty data, where malloc may return
        // null.
        void* copy = std::malloc(data.size() + 1);
        std::memcpy(copy, data.data(), data.size());
        // The 1 hands the copy to libzip, which frees it together with the source.
        zip_source_t* s = zip_source_buffer_create(copy, data.size(), 1, &err);
        if (name.back() == '/') {
            // A name ending in a slash becomes a directory entry, which takes no data, so the
            // source must be released here. Names must not be empty, since back() needs a
            // character.
            zip_source_free(s);
            zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        }
    }
    // The archive is written only now; the buffer must not be read earlier.
    zip_close(za);
    Bytes bytes;
    if (zip_source_open(out) == 0) {
        zip_source_seek(out, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(out);
        zip_source_seek(out, 0, SEEK_SET);
        bytes.resize(size_t(size));
        zip_source_read(out, bytes.data(), zip_uint64_t(size));
        zip_source_close(out);
    }
    zip_source_free(out);
    zip_error_fini(&err);
    return bytes;
}

inline std::string Png(int w, int h) {
    Platform::Image image{w, h, std::vector<Platform::Color32>(size_t(w) * h, Platform::Color32{200, 100, 50, 255})};
    auto png = Platform::EncodePng(image);
    return std::string(png.begin(), png.end());
}

// An album bundle as the packer makes it: one template, two textures.
inline std::vector<std::pair<std::string, std::string>> AlbumFiles() {
    // A braced list whose items are all pairs starting with a string becomes an object, any other
    // an array; the extra braces make templates and textures arrays of objects.
    nlohmann::json index = {
        {"format", 1},
        {"name", "party"},
        {"templates", {{{"name", "party"}, {"album", {{"albumName", "Party"}}}}}},
        {"textures",
         {{{"name", "party_cake"}, {"file", "textures/party_cake.png"}},
          {{"name", "party_cake_col"}, {"file", "textures/party_cake_col.png"}}}},
    };
    return {{"index.json", index.dump()},
            {"textures/party_cake.png", Png(8, 6)},
            {"textures/party_cake_col.png", Png(4, 3)}};
}

// Replaces every occurrence of `from` with `to` (same length) in the archive's bytes.
inline void Patch(Bytes& bytes, const std::string& from, const std::string& to) {
    // Adding on the left avoids the wrap-around that subtracting would cause when the text is
    // longer than the archive. Equal lengths keep the offsets stored in the archive right.
    for (size_t i = 0; i + from.size() <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, from.data(), from.size()) == 0) std::memcpy(bytes.data() + i, to.data(), to.size());
}

}  // namespace BundleTestSupport
