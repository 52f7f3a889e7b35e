// Private state of NavWorld: the Detour mesh, tile cache, query and crowd, and the pieces the
// build, the cache file and the runtime share.
#pragma once

#include "engine/nav/NavWorld.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <string>
#include <vector>

namespace zs {

namespace navdetail {

inline const float* toDt(const Vec3& v) { return &v.x; }
inline Vec3 fromDt(const float* v) { return {v[0], v[1], v[2]}; }

constexpr unsigned short kPolyFlagWalk = 0x01;
constexpr int kLayersPerTile = 4;

/// Layers are stored as they are: they are small, and the cache file is read at level load
/// where copying beats decompression.
struct PlainCompressor : dtTileCacheCompressor {
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize,
                        unsigned char* buffer, const int maxBufferSize, int* bufferSize) override;
};

/// Marks every polygon the tile cache builds as walkable ground.
struct WalkableFlags : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override;
};

/// A built mesh as bytes: what the cache file holds (all buffers dtAlloc'ed or plain vectors).
struct MeshBlobs {
    dtNavMeshParams meshParams{};
    dtTileCacheParams cacheParams{};
    std::vector<std::vector<unsigned char>> navTiles;
    std::vector<std::vector<unsigned char>> layers;
};

/// The tile grid that a build of some geometry with some settings lays out: the bounds, the
/// tile counts and the parameters Detour is initialised with. A cache file must match it
/// exactly, since Detour trusts its parameters (a cell of a nanometre makes every obstacle or
/// query walk billions of tiles).
struct MeshGrid {
    float bmin[3] = {0.f, 0.f, 0.f};
    float bmax[3] = {0.f, 0.f, 0.f};
    int tilesX = 0, tilesZ = 0;
    dtNavMeshParams meshParams{};
    dtTileCacheParams cacheParams{};
};
/// False when the geometry has no vertex or the grid would be absurd (non-finite bounds).
bool planGrid(const NavBuildInput& input, const NavSettings& settings, MeshGrid& grid);

/// Writes the blobs under `key`; logs and returns false on failure.
bool writeCache(const std::string& path, uint64_t key, const MeshBlobs& blobs);
/// Reads and checks a cache file against the grid the geometry gives. Missing: false, silently.
/// Damaged: false with `damaged` set.
bool readCache(const std::string& path, uint64_t key, const MeshGrid& grid, MeshBlobs& blobs,
               bool& damaged, std::string& why);
/// Structural checks of one navmesh tile and one tile cache layer, so that bytes from a file
/// never send Detour out of bounds or into endless loops.
bool validNavTile(const unsigned char* data, size_t size, const MeshGrid& grid, std::string& why);
bool validLayer(const unsigned char* data, size_t size, const MeshGrid& grid, std::string& why);

/// Runs the voxel pipeline over every tile into tile cache layers (parallel over tiles).
bool buildLayers(const NavBuildInput& input, const NavSettings& settings, MeshBlobs& out,
                 int& walkableTriangles);

}  // namespace navdetail

struct NavWorld::Impl {
    NavSettings settings;
    navdetail::PlainCompressor compressor;
    navdetail::WalkableFlags meshProcess;
    dtTileCacheAlloc allocator;
    dtNavMesh* mesh = nullptr;
    dtTileCache* tileCache = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    std::vector<char> pinned;  // per crowd agent index
    std::vector<Vec3> pinPositions;
    int polygons = 0;
    bool upToDate = true;
    uint32_t version = 0;

    // scratch for path queries (no allocation per call once warmed)
    mutable std::vector<dtPolyRef> polys;
    mutable std::vector<float> straight;

    Impl();
    ~Impl();
    void release();
    /// Creates mesh, tile cache, query and crowd from the blobs; takes the layers' bytes.
    bool install(const navdetail::MeshBlobs& blobs, bool withNavTiles);
    bool nearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out) const;
    void collect(navdetail::MeshBlobs& blobs) const;
    int countPolygons() const;
};

}  // namespace zs
