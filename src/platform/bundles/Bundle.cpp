/*
 * Turns the bytes of a zip archive into a checked bundle and unpacks its entries on demand. Open
 * walks the archive's directory first, then unpacks only index.json to fill the template and
 * texture lists. Later lookups go from texture name to entry name to archive position, and end in
 * Read, which does the unpacking. The archive handle reads straight from bytes_, so that buffer
 * must stay unchanged until Unload has discarded the handle.
 */
#include "platform/bundles/Bundle.h"

#include <zip.h>

#include <set>

#include "platform/core/Assets.h"
#include "platform/core/Log.h"
#include "platform/graphics/Texture2D.h"
#include "platform/storage/Paths.h"

namespace Platform {

namespace {

// Compared with the full entry name, so an index.json inside a subdirectory does not count.
constexpr std::string_view IndexName = "index.json";

zip_t* Archive(void* p) { return static_cast<zip_t*>(p); }

// Entry names become file names only through SafeJoin; the same rules apply
// here so that a bundle naming a path outside itself is refused whole.
bool IsSafeEntryName(std::string_view name, bool& isDirectory) {
    // Zip marks a directory by a trailing slash. One slash is cut before the check: "art/" is
    // judged as "art", while "/" alone becomes empty and is refused.
    isDirectory = !name.empty() && name.back() == '/';
    std::string_view path = isDirectory ? name.substr(0, name.size() - 1) : name;
    if (path.empty() || path.size() > 512) return false;
    if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
    // Only whether the join succeeds matters; the joined path is dropped and nothing touches the
    // disk.
    return Paths::SafeJoin("/bundle", path).has_value();
}

}  // namespace

std::shared_ptr<Bundle> Bundle::Open(std::vector<uint8_t> bytes, std::string name, const BundleLimits& limits,
                                     std::string* error) {
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<Bundle> b(new Bundle());
    b->name_ = std::move(name);
    b->limits_ = limits;
    b->bytes_ = std::move(bytes);
    // Each refusal returns through here. The half-built bundle is then released by its destructor,
    // which also discards the archive once archive_ is set.
    auto fail = [&](const std::string& why) -> std::shared_ptr<Bundle> {
        std::string line = "Bundle '" + b->name_ + "' refused: " + why;
        if (error) *error = line;
        else LogError(line);
        return nullptr;
    };
    if (b->bytes_.empty()) return fail("empty data");

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The 0 leaves ownership of the buffer with the bundle: libzip neither copies nor frees it.
    zip_source_t* src = zip_source_buffer_create(b->bytes_.data(), b->bytes_.size(), 0, &zerr);
    if (!src) {
        zip_error_fini(&zerr);
        return fail("cannot read the data");
    }
    // On success the archive takes over src. On failure src is still ours and has to be freed, and
    // the message is copied out before zip_error_fini releases it.
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (!za) {
        std::string why = zip_error_strerror(&zerr);
        zip_source_free(src);
        zip_error_fini(&zerr);
        return fail("not a sound zip archive (" + why + ")");
    }
    zip_error_fini(&zerr);
    // From here on the destructor closes the archive, so the later refusals need no cleanup of
    // their own.
    b->archive_ = za;

    zip_int64_t count = zip_get_num_entries(za, 0);
    if (count < 0) return fail("no entry list");
    if (uint64_t(count) > limits.maxEntries)
        return fail(std::to_string(count) + " entries, more than " + std::to_string(limits.maxEntries));
    uint64_t total = 0;
    std::set<std::string> seen;
    int64_t indexEntry = -1;
    uint64_t indexSize = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW returns the name as stored, without converting its character encoding, so
        // the checks and later lookups see the archive's own bytes.
        if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return fail("entry " + std::to_string(i) + " is unreadable");
        std::string entry = st.name ? st.name : "";
        bool isDirectory = false;
        if (!IsSafeEntryName(entry, isDirectory))
            return fail("entry name '" + entry + "' leaves the bundle or is not allowed");
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return fail("entry '" + entry + "' is encrypted");
        // Directories take part in the name and duplicate checks but are skipped before the size
        // sums and the entry lists.
        if (!seen.insert(entry).second) return fail("entry '" + entry + "' appears twice");
        if (isDirectory) continue;
        if (st.size > limits.maxEntryBytes)
            return fail("entry '" + entry + "' unpacks to " + std::to_string(st.size) + " bytes, more than " +
                        std::to_string(limits.maxEntryBytes));
        // Each size was capped before being added, and the sum is tested after each step. With the
        // default limits, sixteen entries of 32 MiB reach exactly 512 MiB and pass; one more byte
        // is refused.
        total += st.size;
        if (total > limits.maxTotalBytes)
            return fail("entries unpack to more than " + std::to_string(limits.maxTotalBytes) + " bytes");
        if (entry == IndexName) {
            indexEntry = i;
            indexSize = st.size;
        }
        // These three lists run in parallel. Their positions differ from archive positions once a
        // directory is skipped: for "art/", "art/a.png", "index.json" the lists hold archive
        // positions 1 and 2.
        b->entries_.push_back(entry);
        b->entryIndex_.push_back(i);
        b->entrySize_.push_back(st.size);
    }
    if (indexEntry < 0) return fail("no index.json");
    if (indexSize > limits.maxIndexBytes) return fail("index.json is larger than " + std::to_string(limits.maxIndexBytes) + " bytes");
    std::string why;
    auto indexBytes = b->Read(indexEntry, indexSize, &why);
    if (!indexBytes) return fail("index.json: " + why);
    // With exceptions turned off, a syntax error yields a discarded value, which the next line
    // turns into a refusal.
    auto index = nlohmann::json::parse(indexBytes->begin(), indexBytes->end(), nullptr, false);
    if (index.is_discarded() || !index.is_object()) return fail("index.json is not a JSON object");
    auto format = index.find("format");
    // The value must be a JSON integer, so 1.0 and "1" are refused as well.
    if (format == index.end() || !format->is_number_integer() || format->get<int64_t>() != 1)
        return fail("index.json has an unknown format (expected \"format\": 1)");
    auto templates = index.find("templates");
    if (templates != index.end()) {
        if (!templates->is_array()) return fail("index.json: \"templates\" is not a list");
        for (const auto& t : *templates) {
            auto n = t.is_object() ? t.find("name") : t.end();
            // The object test comes first, so the iterator is not dereferenced for a template that
            // is no object.
            if (!t.is_object() || n == t.end() || !n->is_string() || n->get_ref<const std::string&>().empty())
                return fail("index.json: a template is not an object with a \"name\"");
            b->templates_.push_back(t);
        }
    }
    auto textures = index.find("textures");
    if (textures != index.end()) {
        if (!textures->is_array()) return fail("index.json: \"textures\" is not a list");
        std::set<std::string> names;
        for (const auto& t : *textures) {
            auto n = t.is_object() ? t.find("name") : t.end();
            auto f = t.is_object() ? t.find("file") : t.end();
            if (!t.is_object() || n == t.end() || f == t.end() || !n->is_string() || !f->is_string() ||
                n->get_ref<const std::string&>().empty() || n->get_ref<const std::string&>().size() > 255)
                return fail("index.json: a texture is not an object with a \"name\" and a \"file\"");
            TextureEntry e{n->get<std::string>(), f->get<std::string>()};
            if (std::find(b->entries_.begin(), b->entries_.end(), e.file) == b->entries_.end())
                return fail("index.json: texture '" + e.name + "' names the missing entry '" + e.file + "'");
            // Names must be unique because FindTexture stops at the first match. Two names may
            // still share one file.
            if (!names.insert(e.name).second) return fail("index.json: texture '" + e.name + "' is listed twice");
            b->textures_.push_back(std::move(e));
        }
    }
    return b;
}

Bundle::~Bundle() { Unload(); }

void Bundle::Unload() {
    // The archive goes before its buffer, since it still points into it. zip_discard writes
    // nothing back, and a second call finds archive_ null.
    if (archive_) zip_discard(Archive(archive_));
    archive_ = nullptr;
    bytes_.clear();
    bytes_.shrink_to_fit();
}

// Takes the position in the archive, not in entries_, and the size its directory states. Open uses
// it for the index before the bundle is handed out.
std::optional<std::vector<uint8_t>> Bundle::Read(int64_t index, uint64_t expected, std::string* error) const {
    if (!archive_) {
        if (error) *error = "the bundle is unloaded";
        return std::nullopt;
    }
    zip_file_t* f = zip_fopen_index(Archive(archive_), zip_uint64_t(index), 0);
    if (!f) {
        if (error) *error = zip_error_strerror(zip_get_error(Archive(archive_)));
        return std::nullopt;
    }
    // Never more than the directory promised (itself within the cap): a
    // stream that goes on past it is damaged.
    std::vector<uint8_t> out(size_t(expected) + 1);
    uint64_t got = 0;
    bool failed = false;
    // The spare byte exposes streams that run on: with 100 expected, a stream of 150 stops at 101
    // and fails the size check. It also forces a read at the end of the data, where libzip reports
    // a checksum mismatch.
    while (got < out.size()) {
        zip_int64_t n = zip_fread(f, out.data() + got, out.size() - got);
        if (n < 0) {
            failed = true;
            if (error) *error = zip_error_strerror(zip_file_get_error(f));
            break;
        }
        if (n == 0) break;
        got += uint64_t(n);
    }
    zip_fclose(f);
    if (failed) return std::nullopt;
    if (got != expected) {
        if (error) *error = "unpacks to a size other than its directory says";
        return std::nullopt;
    }
    out.resize(size_t(got));
    return out;
}

std::optional<std::vector<uint8_t>> Bundle::ReadEntry(std::string_view entryName) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] != entryName) continue;
        std::string why;
        auto bytes = Read(entryIndex_[i], entrySize_[i], &why);
        if (!bytes) LogError("Bundle '" + name_ + "': entry '" + std::string(entryName) + "' is damaged: " + why);
        return bytes;
    }
    LogWarning("Bundle '" + name_ + "': no entry '" + std::string(entryName) + "'");
    return std::nullopt;
}

// The pointer leads into textures_, which only Open fills, so it holds for as long as the bundle
// lives.
const Bundle::TextureEntry* Bundle::FindTexture(std::string_view textureName) const {
    for (const auto& t : textures_)
        if (t.name == textureName) return &t;
    return nullptr;
}

bool Bundle::HasTexture(std::string_view textureName) const { return FindTexture(textureName) != nullptr; }

std::optional<Image> Bundle::LoadImage(std::string_view textureName) const {
    const TextureEntry* t = FindTexture(textureName);
    if (!t) return std::nullopt;
    auto bytes = ReadEntry(t->file);
    if (!bytes) return std::nullopt;
    std::string why;
    // The pixel cap is needed besides the byte caps, because a few compressed bytes can describe a
    // huge picture.
    auto image = DecodeImage(*bytes, &why, limits_.maxPicturePixels);
    if (!image) LogError("Bundle '" + name_ + "': texture '" + t->name + "' does not decode: " + why);
    return image;
}

std::optional<std::vector<uint8_t>> Bundle::ReadTextureBytes(std::string_view textureName) const {
    const TextureEntry* t = FindTexture(textureName);
    if (!t) return std::nullopt;
    return ReadEntry(t->file);
}

// Nothing is created until decoding has succeeded, so a failure leaves no empty texture behind.
// Results are not remembered here; a second call unpacks and decodes again.
Texture2D* Bundle::LoadTexture(std::string_view textureName) const {
    auto image = LoadImage(textureName);
    if (!image) return nullptr;
    auto* texture = AssetRegistry::Create<Texture2D>(image->width, image->height, std::string(textureName));
    texture->FromImage(*image);
    texture->Apply();
    return texture;
}

Bundle::Contents Bundle::LoadAll() const {
    Contents c;
    // templates_ survives Unload, so without this test an unloaded bundle would still hand out
    // templates, and log an error for each texture.
    if (!archive_) return c;
    c.templates = templates_;
    for (const auto& t : textures_)
        if (auto* texture = LoadTexture(t.name)) c.textures.push_back(texture);
    return c;
}

}  // namespace Platform
