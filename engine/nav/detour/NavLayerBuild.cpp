// The voxel part of a navmesh build: geometry rasterised per tile into tile cache layers.
#include "engine/nav/detour/NavWorldImpl.h"

#include "engine/core/Log.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

namespace zs::navdetail {

// Turns the scene's triangles into tile cache layers, one grid tile at a time. planGrid derives
// the bounds, tile counts and Detour parameters; buildLayers merges the meshes, sorts the
// triangles into one TileJob per tile, runs rasterizeTile on them from several threads and joins
// the results in tile order. Layers are stored unpacked: the compressor just copies bytes, which
// is why validLayer can read a layer's cells straight from the data. WalkableFlags comes in later,
// when the tile cache turns a layer into a navmesh tile.
dtStatus PlainCompressor::compress(const unsigned char* buffer, const int bufferSize,
                                   unsigned char* compressed, const int maxCompressedSize,
                                   int* compressedSize) {
    if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(compressed, buffer, bufferSize);
    *compressedSize = bufferSize;
    return DT_SUCCESS;
}

// The mirror of compress: a stored block must fit the buffer it is given, or the call fails before
// a byte is copied.
dtStatus PlainCompressor::decompress(const unsigned char* compressed, const int compressedSize,
                                     unsigned char* buffer, const int maxBufferSize,
                                     int* bufferSize) {
    // Cache files are checked against the grid size before they get here (validLayer).
    if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    std::memcpy(buffer, compressed, compressedSize);
    *bufferSize = compressedSize;
    return DT_SUCCESS;
}

void WalkableFlags::process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                            unsigned short* polyFlags) {
    // Detour's query filter skips a polygon without flags, so each one gets the flag that
    // NavWorld's filter asks for. The tile cache's own walkable area number becomes area 0; other
    // area numbers stay as they are.
    for (int i = 0; i < params->polyCount; ++i) {
        if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = 0;
        polyFlags[i] = kPolyFlagWalk;
    }
}

namespace {

// The input meshes merged into one list. tris holds three vertex numbers per triangle and verts
// three floats per vertex, so corner k of triangle t starts at verts[tris[t * 3 + k] * 3]. The
// workers read it at the same time without a lock, so it must not change once they run.
struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> walkable;  // per triangle: from a walkable mesh
    std::vector<float> triMinMax;         // per triangle: minx, minz, maxx, maxz
};

// The work for one tile. A triangle near a tile's edge is listed in the jobs of the neighbours
// too, because each tile is rasterised with a border.
struct TileJob {
    int tx, ty;
    std::vector<int> tris;  // triangle indices touching the tile
};

struct LayerOut {
    std::vector<std::vector<unsigned char>> layers;
};

// Runs one tile through Recast's voxel steps and appends its layers to `out`. It writes to nothing
// else that is shared, so calls for different tiles can run side by side, each with its own
// context and output.
bool rasterizeTile(rcContext& ctx, const rcConfig& base, const Geometry& g, const TileJob& job,
                   LayerOut& out) {
    rcConfig cfg = base;
    const float tcs = cfg.tileSize * cfg.cs;
    // The box is the tile's own square grown by the border on all four sides; the height range
    // stays that of the whole grid. With 48 cells of 0.25 and a border of 6, tile 1 covers 12 to
    // 24 from the origin and is rasterised from 10.5 to 25.5, 60 cells wide.
    cfg.bmin[0] = base.bmin[0] + job.tx * tcs - cfg.borderSize * cfg.cs;
    cfg.bmin[2] = base.bmin[2] + job.ty * tcs - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = base.bmin[0] + (job.tx + 1) * tcs + cfg.borderSize * cfg.cs;
    cfg.bmax[2] = base.bmin[2] + (job.ty + 1) * tcs + cfg.borderSize * cfg.cs;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;

    // Frees the Recast objects on each way out, including the early failures; a pointer still null
    // is fine for Recast's free functions.
    struct Owned {
        rcHeightfield* solid = nullptr;
        rcCompactHeightfield* chf = nullptr;
        rcHeightfieldLayerSet* lset = nullptr;
        ~Owned() {
            rcFreeHeightField(solid);
            rcFreeCompactHeightfield(chf);
            rcFreeHeightfieldLayerSet(lset);
        }
    } o;
    o.solid = rcAllocHeightfield();
    if (!o.solid || !rcCreateHeightfield(&ctx, *o.solid, cfg.width, cfg.height, cfg.bmin,
                                         cfg.bmax, cfg.cs, cfg.ch))
        return false;

    std::vector<int> tris;
    std::vector<unsigned char> areas;
    tris.reserve(job.tris.size() * 3);
    areas.reserve(job.tris.size());
    for (int t : job.tris) {
        tris.insert(tris.end(), &g.tris[t * 3], &g.tris[t * 3] + 3);
        // Zero means not walkable. The marking below raises it for triangles that are flat enough
        // and leaves the steep ones alone.
        areas.push_back(0);
    }
    const int nt = int(job.tris.size());
    const int nv = int(g.verts.size() / 3);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nv, tris.data(), nt,
                            areas.data());
    // Triangles of a non-walkable mesh lose the mark again but are still rasterised, so they stand
    // as solid matter that blocks the space instead of leaving a hole.
    for (int i = 0; i < nt; ++i)
        if (!g.walkable[job.tris[i]]) areas[i] = RC_NULL_AREA;
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nv, tris.data(), areas.data(), nt, *o.solid,
                              cfg.walkableClimb))
        return false;
    // The order matters. Low steps within climbing height are made walkable first; then ledges
    // with too deep a drop and spans with too little headroom lose their mark, and so can strike
    // out what the first filter let in.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *o.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *o.solid);

    o.chf = rcAllocCompactHeightfield();
    if (!o.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb,
                                             *o.solid, *o.chf))
        return false;
    // Pulls the walkable area back from walls and edges by the agent's radius, so that an agent's
    // centre may stand anywhere on the finished mesh. The obstacles carved later are grown by the
    // same radius for that reason.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *o.chf)) return false;
    o.lset = rcAllocHeightfieldLayerSet();
    if (!o.lset || !rcBuildHeightfieldLayers(&ctx, *o.chf, cfg.borderSize, cfg.walkableHeight,
                                             *o.lset))
        return false;

    PlainCompressor comp;
    // Layers above the limit are dropped: planGrid reserves exactly kLayersPerTile slots per tile,
    // and validLayer refuses a higher layer number.
    for (int i = 0; i < std::min(o.lset->nlayers, kLayersPerTile); ++i) {
        const rcHeightfieldLayer& layer = o.lset->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = job.tx;
        header.ty = job.ty;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
        std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
        // The narrowing is lossless: a layer has the tile's size without the border, and tileSize
        // is clamped to at most 128.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int size = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&comp, &header, layer.heights, layer.areas,
                                                 layer.cons, &data, &size)))
            return false;
        // Detour allocated the block, so it is copied into a vector and handed back through
        // dtFree.
        out.layers.emplace_back(data, data + size);
        dtFree(data);
    }
    return true;
}

// Recast reports through its context; a quiet one keeps the build off the log.
class QuietContext : public rcContext {
public:
    QuietContext() : rcContext(false) {}
};

}  // namespace

// Works out the grid from the input and settings alone, so build and buildLayers get the same
// answer when each calls it, and readCache can compare a file's parameters bit for bit. On false
// `grid` may be half filled and must not be used.
bool planGrid(const NavBuildInput& input, const NavSettings& s, MeshGrid& grid) {
    grid = {};
    bool any = false;
    for (const NavTriangleMesh& m : input.meshes)
        for (const Vec3& v : m.vertices) {
            const float p[3] = {v.x, v.y, v.z};
            for (int k = 0; k < 3; ++k) {
                grid.bmin[k] = any ? std::min(grid.bmin[k], p[k]) : p[k];
                grid.bmax[k] = any ? std::max(grid.bmax[k], p[k]) : p[k];
            }
            any = true;
        }
    // A little headroom so that agents standing on the top surface are inside the bounds.
    grid.bmax[1] += s.agentHeight;
    // `any` now also stands for bounds that are usable: an infinite coordinate would make the cell
    // counts meaningless.
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(grid.bmin[k]) || !std::isfinite(grid.bmax[k])) any = false;
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones.
    if (!any || !(s.cellSize > 0.f) || !(s.cellHeight > 0.f)) return false;
    const int tileSize = std::clamp(s.tileSize, 16, 128);
    int gw = 0, gh = 0;
    rcCalcGridSize(grid.bmin, grid.bmax, s.cellSize, &gw, &gh);
    // Rounds up so the last, partly filled tile is counted: 100 cells in tiles of 48 give (100 +
    // 47) / 48 = 3. Geometry with no extent along x or z gives 0 tiles and is refused below.
    grid.tilesX = (gw + tileSize - 1) / tileSize;
    grid.tilesZ = (gh + tileSize - 1) / tileSize;
    if (grid.tilesX <= 0 || grid.tilesZ <= 0) return false;

    dtTileCacheParams& tc = grid.cacheParams;
    std::memcpy(tc.orig, grid.bmin, sizeof(tc.orig));
    tc.cs = s.cellSize;
    tc.ch = s.cellHeight;
    tc.width = tileSize;
    tc.height = tileSize;
    tc.walkableHeight = s.agentHeight;
    tc.walkableRadius = s.agentRadius;
    tc.walkableClimb = s.agentMaxClimb;
    tc.maxSimplificationError = s.maxSimplificationError;
    tc.maxTiles = grid.tilesX * grid.tilesZ * kLayersPerTile;
    tc.maxObstacles = std::max(1, s.maxObstacles);

    // 32-bit polygon refs: tile and polygon bits share 22 bits, the rest is the salt.
    int tileBits = 1;
    while ((1 << tileBits) < tc.maxTiles && tileBits < 14) ++tileBits;
    dtNavMeshParams& mp = grid.meshParams;
    std::memcpy(mp.orig, grid.bmin, sizeof(mp.orig));
    mp.tileWidth = tileSize * s.cellSize;
    mp.tileHeight = mp.tileWidth;
    // The mesh wants a power of two. For 800 cache tiles the loop stops at 10 bits: 1024 tiles and
    // 1 << 12 = 4096 polygons per tile. At the cap of 14 bits, 256 polygons per tile remain.
    mp.maxTiles = 1 << tileBits;
    mp.maxPolys = 1 << (22 - tileBits);
    return true;
}

bool buildLayers(const NavBuildInput& input, const NavSettings& s, MeshBlobs& out,
                 int& walkableTriangles) {
    Geometry g;
    walkableTriangles = 0;
    for (const NavTriangleMesh& m : input.meshes) {
        // Indices count from zero within each mesh; adding the number of vertices already merged
        // makes them point into the common list.
        const int base = int(g.verts.size() / 3);
        for (const Vec3& v : m.vertices) g.verts.insert(g.verts.end(), {v.x, v.y, v.z});
        // The i + 2 test ignores one or two leftover indices at the end of a mesh.
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            if (m.indices[i] >= m.vertices.size() || m.indices[i + 1] >= m.vertices.size() ||
                m.indices[i + 2] >= m.vertices.size())
                continue;  // a bad index drops its triangle, not the build
            for (int k = 0; k < 3; ++k) g.tris.push_back(base + int(m.indices[i + k]));
            g.walkable.push_back(m.walkable ? 1 : 0);
            if (m.walkable) ++walkableTriangles;
        }
    }
    const int nt = int(g.walkable.size());
    // Without a walkable triangle there is nothing to stand on, so `out` is left untouched and
    // NavWorld::build reports an empty mesh.
    if (nt == 0 || walkableTriangles == 0) return false;

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Sizes in cells are rounded to the cautious side: height and radius up, climb down. With
    // cells of 0.25, a height of 1.8 becomes 8 cells (2.0), a climb of 0.4 becomes 1 (0.25) and a
    // radius of 0.6 becomes 3 (0.75).
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = int(s.minRegionArea * s.minRegionArea);
    cfg.mergeRegionArea = int(s.mergeRegionArea * s.mergeRegionArea);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = std::clamp(s.tileSize, 16, 128);
    // Erosion at a tile's rim needs to see walls up to one radius beyond it; the extra cells are a
    // margin, so that neighbouring tiles agree along their shared edge.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : cfg.cs * s.detailSampleDistance;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    MeshGrid grid;
    if (!planGrid(input, s, grid)) return false;
    std::memcpy(cfg.bmin, grid.bmin, sizeof(cfg.bmin));
    std::memcpy(cfg.bmax, grid.bmax, sizeof(cfg.bmax));
    const int tw = grid.tilesX, th = grid.tilesZ;

    // Bucket triangles by the tiles (with border) they touch.
    std::vector<TileJob> jobs(size_t(tw) * th);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) jobs[size_t(y) * tw + x].tx = x, jobs[size_t(y) * tw + x].ty = y;
    const float tcs = cfg.tileSize * cfg.cs;
    const float border = cfg.borderSize * cfg.cs;
    for (int t = 0; t < nt; ++t) {
        float mnx = 1e30f, mnz = 1e30f, mxx = -1e30f, mxz = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float* v = &g.verts[g.tris[t * 3 + k] * 3];
            mnx = std::min(mnx, v[0]), mxx = std::max(mxx, v[0]);
            mnz = std::min(mnz, v[2]), mxz = std::max(mxz, v[2]);
        }
        // The border widens the range on both sides. With tiles of 12 and a border of 1.5, a
        // triangle from 12.5 to 13 lies in tile 1 but also lands in tile 0, since (12.5 - 1.5) /
        // 12 rounds down to 0. At the grid's rim the border would give -1 or one tile too many,
        // hence the clamp.
        int x0 = std::clamp(int(std::floor((mnx - border - cfg.bmin[0]) / tcs)), 0, tw - 1);
        int x1 = std::clamp(int(std::floor((mxx + border - cfg.bmin[0]) / tcs)), 0, tw - 1);
        int z0 = std::clamp(int(std::floor((mnz - border - cfg.bmin[2]) / tcs)), 0, th - 1);
        int z1 = std::clamp(int(std::floor((mxz + border - cfg.bmin[2]) / tcs)), 0, th - 1);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) jobs[size_t(z) * tw + x].tris.push_back(t);
    }

    // One slot per job, sized before the threads start. Only the worker that took job j writes
    // results[j], so no lock is needed.
    std::vector<LayerOut> results(jobs.size());
    std::atomic<size_t> nextJob{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        QuietContext ctx;
        // fetch_add hands each index to exactly one worker, and a worker ends when the number it
        // draws is past the last job.
        for (size_t j; (j = nextJob.fetch_add(1)) < jobs.size();) {
            if (jobs[j].tris.empty()) continue;
            if (!rasterizeTile(ctx, cfg, g, jobs[j], results[j])) failed = true;
        }
    };
    // hardware_concurrency may answer 0 when it doesn't know, which then counts as one thread.
    int threads = s.buildThreads > 0 ? s.buildThreads
                                     : int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::clamp(threads, 1, int(std::max<size_t>(1, jobs.size())));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works through the jobs as well; with one thread no
    // other is created.
    for (int i = 1; i < threads; ++i) pool.emplace_back(worker);
    worker();
    for (std::thread& t : pool) t.join();
    if (failed) logWarning("Navmesh: some tiles failed to build and are left out");

    // Joined by job number, not by who finished first, so the layers come out in the same order
    // for any number of threads.
    out.layers.clear();
    for (LayerOut& r : results)
        for (auto& l : r.layers) out.layers.push_back(std::move(l));

    out.cacheParams = grid.cacheParams;
    out.meshParams = grid.meshParams;
    return true;
}

}  // namespace zs::navdetail
