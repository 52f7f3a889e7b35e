// The navmesh cache file: the built mesh tiles and tile cache layers under the geometry's key,
// with a checksum, written to a temporary name and renamed so a crash never leaves half a file.
#include "engine/nav/detour/NavWorldImpl.h"

#include "engine/nav/detour/NavCacheFormat.h"

#include "engine/core/Log.h"

#include <DetourCommon.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zs::navdetail {

namespace {

constexpr uint32_t kMaxBlob = 64u << 20;

template <typename T>
void put(std::vector<unsigned char>& out, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

struct Reader {
    const unsigned char* p;
    size_t left;
    template <typename T>
    bool get(T& v) {
        if (left < sizeof(T)) return false;
        std::memcpy(&v, p, sizeof(T));
        p += sizeof(T);
        left -= sizeof(T);
        return true;
    }
    bool blob(std::vector<unsigned char>& out) {
        uint32_t n = 0;
        if (!get(n) || n > left || n > kMaxBlob) return false;
        out.assign(p, p + n);
        p += n;
        left -= n;
        return true;
    }
};

size_t a4(size_t x) { return (x + 3) & ~size_t(3); }

bool finite(const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// Reads `count` points of three floats at `at` (tile data is only byte aligned in our vectors):
// each must be finite and inside the tile's box, give or take a unit. Detour measures distances
// between them with no checks of its own (its crowd's wall segments break on far-off ones).
bool pointsInside(const unsigned char* at, size_t count, const float* bmin, const float* bmax) {
    constexpr float kSlack = 1.f;
    for (size_t i = 0; i < count; ++i) {
        float v[3];
        std::memcpy(v, at + i * sizeof(v), sizeof(v));
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(v[k]) || v[k] < bmin[k] - kSlack || v[k] > bmax[k] + kSlack) return false;
    }
    return true;
}

// A tile's or layer's box lies within the grid's, give or take two tiles (the last tile
// overhangs the bounds, and tiles carry a border).
bool insideGrid(const float* bmin, const float* bmax, const MeshGrid& grid) {
    if (!finite(bmin, 3) || !finite(bmax, 3)) return false;
    const float slack = 2.f * grid.meshParams.tileWidth;
    for (int k = 0; k < 3; ++k)
        if (bmin[k] < grid.bmin[k] - slack || bmax[k] > grid.bmax[k] + slack || bmin[k] > bmax[k])
            return false;
    return true;
}

}  // namespace

bool validNavTile(const unsigned char* data, size_t size, const MeshGrid& grid, std::string& why) {
    const dtNavMeshParams& params = grid.meshParams;
    if (size < sizeof(dtMeshHeader)) return why = "tile shorter than its header", false;
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof(h));
    if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
        return why = "tile header is not a navmesh tile", false;
    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    for (int c : counts)
        if (c < 0 || c > (1 << 20)) return why = "tile counts out of range", false;
    if (h.polyCount > params.maxPolys) return why = "tile has more polygons than the mesh allows", false;
    if (h.x < 0 || h.x >= grid.tilesX || h.y < 0 || h.y >= grid.tilesZ || h.layer < 0 ||
        h.layer >= kLayersPerTile)
        return why = "tile lies outside the mesh's grid", false;
    if (!insideGrid(h.bmin, h.bmax, grid) || !std::isfinite(h.walkableHeight) ||
        !std::isfinite(h.walkableRadius) || !std::isfinite(h.walkableClimb) ||
        !std::isfinite(h.bvQuantFactor))
        return why = "tile bounds out of range", false;
    // Ground polygons come first, then one per off-mesh link. Detour reads a ground polygon's
    // detail mesh for every height and closest point it gives (the builder always makes them).
    if (h.offMeshBase < 0 || h.offMeshBase + h.offMeshConCount != h.polyCount)
        return why = "tile off-mesh links out of range", false;
    if (h.detailMeshCount != h.offMeshBase) return why = "tile detail meshes do not match its polygons", false;
    const size_t header = a4(sizeof(dtMeshHeader)), verts = a4(sizeof(float) * 3 * h.vertCount),
                 polys = a4(sizeof(dtPoly) * h.polyCount), links = a4(sizeof(dtLink) * h.maxLinkCount),
                 dmeshes = a4(sizeof(dtPolyDetail) * h.detailMeshCount),
                 dverts = a4(sizeof(float) * 3 * h.detailVertCount),
                 dtris = a4(4 * size_t(h.detailTriCount)), bv = a4(sizeof(dtBVNode) * h.bvNodeCount),
                 off = a4(sizeof(dtOffMeshConnection) * h.offMeshConCount);
    if (header + verts + polys + links + dmeshes + dverts + dtris + bv + off != size)
        return why = "tile size does not match its counts", false;

    if (!pointsInside(data + header, size_t(h.vertCount), h.bmin, h.bmax) ||
        !pointsInside(data + header + verts + polys + links + dmeshes, size_t(h.detailVertCount), h.bmin, h.bmax))
        return why = "tile vertices are not finite or lie outside the tile", false;
    const unsigned char* polyData = data + header + verts;
    for (int i = 0; i < h.polyCount; ++i) {
        dtPoly p;
        std::memcpy(&p, polyData + sizeof(dtPoly) * i, sizeof(p));
        const bool offMesh = i >= h.offMeshBase;
        if (offMesh != (p.getType() == DT_POLYTYPE_OFFMESH_CONNECTION))
            return why = "polygon type does not match its place in the tile", false;
        if (offMesh ? p.vertCount != 2 : (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON))
            return why = "polygon vertex count out of range", false;
        for (int j = 0; j < p.vertCount; ++j) {
            if (p.verts[j] >= h.vertCount) return why = "polygon vertex out of range", false;
            unsigned short n = p.neis[j];
            if (!(n & DT_EXT_LINK) && n != 0 && n - 1 >= h.polyCount)
                return why = "polygon neighbour out of range", false;
        }
    }
    const unsigned char* dm = polyData + polys + links;
    const unsigned char* dt = dm + dmeshes + dverts;
    for (int i = 0; i < h.detailMeshCount; ++i) {
        dtPolyDetail d;
        std::memcpy(&d, dm + sizeof(dtPolyDetail) * i, sizeof(d));
        dtPoly p;
        std::memcpy(&p, polyData + sizeof(dtPoly) * i, sizeof(p));
        if (size_t(d.vertBase) + d.vertCount > size_t(h.detailVertCount) ||
            size_t(d.triBase) + d.triCount > size_t(h.detailTriCount))
            return why = "detail mesh out of range", false;
        // Closest points walk the detail triangles' edges: at least one triangle, and corners
        // that are three distinct vertices, or the walk finds no edge at all.
        if (d.triCount == 0) return why = "polygon without detail triangles", false;
        for (int t = 0; t < d.triCount; ++t) {
            const unsigned char* tri = dt + (size_t(d.triBase) + t) * 4;
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= p.vertCount + d.vertCount) return why = "detail triangle out of range", false;
            if (tri[0] == tri[1] || tri[1] == tri[2] || tri[0] == tri[2])
                return why = "detail triangle with a repeated corner", false;
        }
    }
    const unsigned char* bvData = dt + dtris;
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode n;
        std::memcpy(&n, bvData + sizeof(dtBVNode) * i, sizeof(n));
        if ((n.i >= 0 && n.i >= h.polyCount) || (n.i < 0 && -n.i > h.bvNodeCount))
            return why = "bounding volume node out of range", false;
    }
    const unsigned char* offData = bvData + bv;
    for (int i = 0; i < h.offMeshConCount; ++i) {
        dtOffMeshConnection c;
        std::memcpy(&c, offData + sizeof(c) * i, sizeof(c));
        if (c.poly >= h.polyCount) return why = "off-mesh link polygon out of range", false;
    }
    return true;
}

bool validLayer(const unsigned char* data, size_t size, const MeshGrid& grid, std::string& why) {
    if (size < sizeof(dtTileCacheLayerHeader)) return why = "layer shorter than its header", false;
    dtTileCacheLayerHeader h;
    std::memcpy(&h, data, sizeof(h));
    if (h.magic != DT_TILECACHE_MAGIC || h.version != DT_TILECACHE_VERSION)
        return why = "layer header is not a tile cache layer", false;
    if (h.width == 0 || h.height == 0 || h.minx > h.maxx || h.maxx >= h.width ||
        h.miny > h.maxy || h.maxy >= h.height || h.tx < 0 || h.ty < 0 || h.tlayer < 0 ||
        h.tlayer >= kLayersPerTile)
        return why = "layer bounds out of range", false;
    if (a4(sizeof(dtTileCacheLayerHeader)) + size_t(h.width) * h.height * 3 != size)
        return why = "layer size does not match its grid", false;
    // Detour builds each layer into a tile of the cache's width and height at (tx, ty).
    if (h.width != grid.cacheParams.width || h.height != grid.cacheParams.height ||
        h.tx >= grid.tilesX || h.ty >= grid.tilesZ || h.hmin > h.hmax)
        return why = "layer does not fit the mesh's grid", false;
    if (!insideGrid(h.bmin, h.bmax, grid)) return why = "layer bounds out of range", false;
    // Heights, areas, then connections, one byte per cell each (layers are stored as they are).
    // Detour follows a cell's connection bits to its neighbours without a bounds check, and
    // its contour walk divides by the length of a border that a connection off the grid lets
    // vanish: every connection stays inside the layer.
    const size_t w = h.width, ht = h.height;
    const unsigned char* cons = data + a4(sizeof(dtTileCacheLayerHeader)) + 2 * w * ht;
    for (size_t y = 0; y < ht; ++y)
        for (size_t x = 0; x < w; ++x) {
            const unsigned char con = cons[x + y * w] & 0xf;
            // Directions 0..3 step to x-1, y+1, x+1, y-1.
            if (((con & 1) && x == 0) || ((con & 2) && y + 1 == ht) || ((con & 4) && x + 1 == w) ||
                ((con & 8) && y == 0))
                return why = "layer connection leaves the grid", false;
        }
    return true;
}

bool writeCache(const std::string& path, uint64_t key, const MeshBlobs& blobs) {
    std::vector<unsigned char> out;
    put(out, kCacheMagic);
    put(out, kCacheVersion);
    put(out, key);
    put(out, blobs.meshParams);
    put(out, blobs.cacheParams);
    put(out, uint32_t(blobs.navTiles.size()));
    put(out, uint32_t(blobs.layers.size()));
    for (const auto* list : {&blobs.navTiles, &blobs.layers})
        for (const auto& b : *list) {
            put(out, uint32_t(b.size()));
            out.insert(out.end(), b.begin(), b.end());
        }
    put(out, cacheChecksum(out.data(), out.size()));

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        if (!f) {
            logWarning("Navmesh: cannot write cache file ", tmp);
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        logWarning("Navmesh: cannot write cache file ", path, ": ", ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool readCache(const std::string& path, uint64_t key, const MeshGrid& grid, MeshBlobs& blobs,
               bool& damaged, std::string& why) {
    damaged = false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)),
                                     std::istreambuf_iterator<char>());
    damaged = true;
    if (bytes.size() < 8 + sizeof(uint64_t)) return why = "file too short", false;
    uint64_t sum = 0;
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof(sum), sizeof(sum));
    if (cacheChecksum(bytes.data(), bytes.size() - sizeof(sum)) != sum) return why = "checksum mismatch", false;

    Reader r{bytes.data(), bytes.size() - sizeof(sum)};
    uint32_t magic = 0, version = 0, navCount = 0, layerCount = 0;
    uint64_t fileKey = 0;
    if (!r.get(magic) || !r.get(version) || magic != kCacheMagic || version != kCacheVersion)
        return why = "not a navmesh cache of this version", false;
    if (!r.get(fileKey) || fileKey != key) return why = "key does not match the geometry", false;
    if (!r.get(blobs.meshParams) || !r.get(blobs.cacheParams) || !r.get(navCount) ||
        !r.get(layerCount))
        return why = "header cut short", false;
    // The parameters are what this geometry and these settings lay out, bit for bit: the tile
    // cache and the mesh believe them (cell sizes, origin, tile counts) without question.
    if (std::memcmp(&blobs.meshParams, &grid.meshParams, sizeof(dtNavMeshParams)) != 0 ||
        std::memcmp(&blobs.cacheParams, &grid.cacheParams, sizeof(dtTileCacheParams)) != 0)
        return why = "mesh parameters do not match the geometry", false;
    if (navCount > uint32_t(grid.meshParams.maxTiles) || layerCount > uint32_t(grid.cacheParams.maxTiles) ||
        (uint64_t(navCount) + layerCount) * sizeof(uint32_t) > r.left)
        return why = "tile counts out of range", false;
    blobs.navTiles.resize(navCount);
    blobs.layers.resize(layerCount);
    for (auto& b : blobs.navTiles)
        if (!r.blob(b) || !validNavTile(b.data(), b.size(), grid, why))
            return why = "navmesh tile: " + (why.empty() ? std::string("cut short") : why), false;
    for (auto& b : blobs.layers)
        if (!r.blob(b) || !validLayer(b.data(), b.size(), grid, why))
            return why = "layer: " + (why.empty() ? std::string("cut short") : why), false;
    if (r.left != 0) return why = "trailing bytes", false;
    damaged = false;
    return true;
}

}  // namespace zs::navdetail
