#!/usr/bin/env python3
"""Packs the server albums into what a static web server hands out.

For every album of content/albums/albums.json whose "delivery" is "server":
  <out>/<id>.bundle           zip: index.json + textures/<name>.png
  <out>/<id>.bundle.manifest  text with the line "Hash: <32 hex digits>"
and one collection document listing them:
  <out>/collection.json

The hash is the first 16 bytes of the SHA-256 of the bundle file. Archives are
written deterministically (sorted entries, fixed dates), so the same content
always gives the same hash and a cached copy stays valid until something changes.
See docs/delivery.md.
"""
import argparse
import hashlib
import io
import json
import os
import sys
import tempfile
import zipfile

# The game's own limits (src/platform/bundles/Bundle.h): a bundle over them is refused there.
MAX_ENTRIES = 1024
MAX_ENTRY_BYTES = 32 << 20
MAX_TOTAL_BYTES = 512 << 20
PICTURE_SUFFIXES = ("", "_bol", "_col", "_hd")
FIXED_DATE = (2020, 1, 1, 0, 0, 0)


def fail(message):
    print("pack-bundles: " + message, file=sys.stderr)
    sys.exit(1)


def bundle_hash(data):
    return hashlib.sha256(data).hexdigest()[:32]


def write_atomically(path, data):
    folder = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(prefix="." + os.path.basename(path) + ".", dir=folder)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, 0o644)  # read by whatever user the web server runs as
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def add_entry(archive, name, data, compress):
    info = zipfile.ZipInfo(name, FIXED_DATE)
    info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data)


def pack_album(album, content_dir, version):
    album_id = album["id"]
    folder = os.path.join(content_dir, album.get("folder", "server/" + album_id + "/"))
    if not os.path.isdir(folder):
        fail(f"album '{album_id}': no folder {folder}")
    textures = []
    for drawing in album.get("drawings", []):
        prefix = drawing.get("textureNamePrefix") or drawing["drawingName"]
        for suffix in PICTURE_SUFFIXES:
            name = prefix + suffix
            path = os.path.join(folder, name + ".png")
            if not os.path.isfile(path):
                fail(f"album '{album_id}': drawing '{drawing['drawingName']}' has no picture {path}")
            textures.append((name, path))
    if len(textures) + 1 > MAX_ENTRIES:
        fail(f"album '{album_id}': {len(textures) + 1} entries, the game takes at most {MAX_ENTRIES}")

    template = dict(album)
    template["folder"] = ""  # pictures come from the bundle, not from a folder
    index = {
        "format": 1,
        "name": album_id,
        "version": version,
        "templates": [{"name": album_id, "album": template}],
        "textures": [{"name": n, "file": "textures/" + n + ".png"} for n, _ in sorted(textures)],
    }
    buffer = io.BytesIO()
    total = 0
    with zipfile.ZipFile(buffer, "w") as archive:
        add_entry(archive, "index.json", json.dumps(index, indent=1, sort_keys=True).encode(), True)
        for name, path in sorted(textures):
            with open(path, "rb") as f:
                data = f.read()
            if len(data) > MAX_ENTRY_BYTES:
                fail(f"{path}: {len(data)} bytes, the game takes at most {MAX_ENTRY_BYTES} per entry")
            total += len(data)
            # PNGs are compressed already: storing them keeps unpacking cheap.
            add_entry(archive, "textures/" + name + ".png", data, False)
    if total > MAX_TOTAL_BYTES:
        fail(f"album '{album_id}': {total} bytes in all, the game takes at most {MAX_TOTAL_BYTES}")
    return buffer.getvalue(), len(textures)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--content", default=os.path.join(root, "content"), help="the content folder")
    parser.add_argument("--albums", help="albums.json (default: <content>/albums/albums.json)")
    parser.add_argument("--out", required=True, help="output folder for the web server")
    parser.add_argument("--base-url", default="",
                        help="write absolute bundle addresses under this URL (default: relative to collection.json)")
    parser.add_argument("--version", type=int, default=None,
                        help="bundle version written into every bundle (default: albums.json's \"version\")")
    parser.add_argument("--only", action="append", default=[], help="pack only this album id (repeatable)")
    args = parser.parse_args()

    albums_path = args.albums or os.path.join(args.content, "albums", "albums.json")
    with open(albums_path, encoding="utf-8") as f:
        albums = json.load(f)
    version = args.version if args.version is not None else int(albums.get("version", 1))
    server = [a for a in albums.get("albums", []) if a.get("delivery") == "server"]
    if args.only:
        server = [a for a in server if a["id"] in args.only]
    if not server:
        fail("no server albums to pack")

    os.makedirs(args.out, exist_ok=True)
    base = args.base_url.rstrip("/") + "/" if args.base_url else ""
    collection = {"format": 1, "bundles": []}
    for album in server:
        data, count = pack_album(album, args.content, int(album.get("bundleVersion", version)))
        name = album["id"] + ".bundle"
        digest = bundle_hash(data)
        manifest = (f"ManifestFileVersion: 1\nBundle: {name}\nHash: {digest}\nSize: {len(data)}\n"
                    f"Textures: {count}\n")
        # The bundle goes first: a manifest never names a bundle that is not there yet.
        write_atomically(os.path.join(args.out, name), data)
        write_atomically(os.path.join(args.out, name + ".manifest"), manifest.encode())
        collection["bundles"].append({"url": base + name, "version": int(album.get("bundleVersion", version))})
        print(f"{name}: {count} textures, {len(data)} bytes, hash {digest}")
    write_atomically(os.path.join(args.out, "collection.json"),
                     (json.dumps(collection, indent=1) + "\n").encode())
    print(f"collection.json: {len(collection['bundles'])} bundles in {args.out}")


if __name__ == "__main__":
    main()
