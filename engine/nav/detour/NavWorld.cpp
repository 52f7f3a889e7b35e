// NavWorld over Detour: the mesh with its tile cache (for carving), queries, and the crowd.
#include "engine/nav/detour/NavWorldImpl.h"

#include "engine/core/Log.h"
#include "engine/core/UserDataDir.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

namespace zs {

using namespace navdetail;

namespace {

// Puts Detour behind NavWorld: building or loading the mesh, path queries, a crowd of moving
// agents, and obstacles that carve holes. build fills an Impl either from the cache file or
// through buildLayers, and install makes the Detour objects from the result. Obstacle calls just
// queue work; update then rebuilds the touched tiles, a limited number per call, before it moves
// the crowd. With no mesh installed the objects are null, and the queries, agent and obstacle
// calls answer with a failure or a default value.
constexpr float kSnapHalfExtents[3] = {2.f, 4.f, 2.f};  // how far off the mesh a point may be
// Sizes the shared path buffers. A path through more polygons is cut off there, which findPath
// reports as partial.
constexpr int kMaxPathPolys = 4096;
constexpr int kMaxQueryNodes = 8192;
// The tile cache rebuilds at most one tile per update call, so this caps the carving work done in
// one frame.
constexpr int kMaxTileUpdatesPerFrame = 16;
constexpr float kWarpDistance = 2.f;  // farther moves place the agent anew
constexpr uint32_t kKeyVersion = 1;   // rises when the build pipeline changes its output

// Folds n bytes into a running hash. The result goes in again as h for the next piece, so the
// order of the pieces counts as well as their content.
uint64_t mix(uint64_t h, const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    return h;
}

}  // namespace

// ---- Impl -------------------------------------------------------------------------------------

NavWorld::Impl::Impl() {
    // Matches the flag WalkableFlags::process puts on the polygons; with a different one, each
    // search would come back empty.
    filter.setIncludeFlags(kPolyFlagWalk);
    filter.setExcludeFlags(0);
    // Scratch space that findPath and remainingDistance write into although they are const. Two of
    // these calls on the same NavWorld must therefore not run at once.
    polys.resize(kMaxPathPolys);
    straight.resize(kMaxPathPolys * 3);
}

NavWorld::Impl::~Impl() { release(); }

// The crowd and the query hold pointers to the mesh, so they go before it. Detour's free functions
// accept null, and the pointers are reset, so calling this twice does no harm. settings and
// version survive.
void NavWorld::Impl::release() {
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
    dtFreeTileCache(tileCache);
    dtFreeNavMesh(mesh);
    crowd = nullptr;
    query = nullptr;
    tileCache = nullptr;
    mesh = nullptr;
    pinned.clear();
    pinPositions.clear();
    polygons = 0;
    // With no tile cache no carving is pending, so nothing is left to wait for.
    upToDate = true;
}

// Builds the Detour objects from blobs: all of them, or on any failure none, because each failing
// path calls release. withNavTiles takes the finished tiles of a cache file; without it the tiles
// are built here from the layers.
bool NavWorld::Impl::install(const MeshBlobs& blobs, bool withNavTiles) {
    release();
    mesh = dtAllocNavMesh();
    tileCache = dtAllocTileCache();
    if (!mesh || !tileCache || dtStatusFailed(mesh->init(&blobs.meshParams)) ||
        dtStatusFailed(tileCache->init(&blobs.cacheParams, &allocator, &compressor, &meshProcess)))
        return release(), false;
    std::set<std::pair<int, int>> columns;
    // The layers are loaded in both cases, since carving an obstacle later rebuilds a tile from
    // them.
    for (const auto& layer : blobs.layers) {
        // The tile cache will free this block with dtFree, so it has to come from dtAlloc. If
        // addTile fails, ownership stays here and the block is freed by hand.
        auto* data = static_cast<unsigned char*>(dtAlloc(int(layer.size()), DT_ALLOC_PERM));
        std::memcpy(data, layer.data(), layer.size());
        if (dtStatusFailed(tileCache->addTile(data, int(layer.size()), DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            return release(), false;
        }
        const auto* h = reinterpret_cast<const dtTileCacheLayerHeader*>(layer.data());
        // A column can hold several layers, and buildNavMeshTilesAt builds all of them in one
        // call. The set makes sure that three layers at (2, 5) cause one build and not three.
        columns.emplace(h->tx, h->ty);
    }
    if (withNavTiles) {
        for (const auto& tile : blobs.navTiles) {
            auto* data = static_cast<unsigned char*>(dtAlloc(int(tile.size()), DT_ALLOC_PERM));
            std::memcpy(data, tile.data(), tile.size());
            if (dtStatusFailed(mesh->addTile(data, int(tile.size()), DT_TILE_FREE_DATA, 0, nullptr))) {
                dtFree(data);
                return release(), false;
            }
        }
    } else {
        for (const auto& [tx, ty] : columns) tileCache->buildNavMeshTilesAt(tx, ty, mesh);
    }
    query = dtAllocNavMeshQuery();
    crowd = dtAllocCrowd();
    // The lower limits keep the crowd valid with small settings: at least one agent, and a largest
    // radius of at least 2. An agent radius of 0.6 gives 2.4.
    if (!query || dtStatusFailed(query->init(mesh, kMaxQueryNodes)) || !crowd ||
        !crowd->init(std::max(1, settings.maxAgents), std::max(2.f, settings.agentRadius * 4.f), mesh))
        return release(), false;
    // Medium-quality avoidance: good enough among zombies, a fraction of the default's cost.
    dtObstacleAvoidanceParams ap = *crowd->getObstacleAvoidanceParams(0);
    ap.adaptiveDivs = 5;
    ap.adaptiveRings = 2;
    ap.adaptiveDepth = 2;
    // Slot 0 is the set that toCrowd picks through obstacleAvoidanceType.
    crowd->setObstacleAvoidanceParams(0, &ap);
    // getAgentCount is the crowd's capacity, not the number of agents in use, so each possible
    // AgentId has an entry in both lists.
    pinned.assign(crowd->getAgentCount(), 0);
    pinPositions.assign(crowd->getAgentCount(), kVec3Zero);
    polygons = countPolygons();
    return true;
}

// Adds up the polygons of the occupied tile slots; an unused slot has no header. install stores
// the sum, and carving in update doesn't refresh it.
int NavWorld::Impl::countPolygons() const {
    if (!mesh) return 0;
    int n = 0;
    // The const pointer is needed: it picks Detour's public getTile, while the overload for a
    // non-const mesh is private.
    const dtNavMesh* m = mesh;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

// Copies the finished tiles out of the mesh for writeCache. It needs a mesh, and it must run
// before any obstacle is carved, or the holes would be saved as if they were part of the scene.
void NavWorld::Impl::collect(MeshBlobs& blobs) const {
    blobs.navTiles.clear();
    const dtNavMesh* m = mesh;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header && t->data && t->dataSize > 0)
            blobs.navTiles.emplace_back(t->data, t->data + t->dataSize);
    }
}

// Finds the closest walkable point within a box around p. Detour reports success with a ref of 0
// when the box holds no polygon, so both are tested. `out` is written only on true.
bool NavWorld::Impl::nearest(const Vec3& p, const Vec3& halfExtents, dtPolyRef& ref, Vec3& out) const {
    ref = 0;
    if (!query) return false;
    float pt[3];
    if (dtStatusFailed(query->findNearestPoly(toDt(p), toDt(halfExtents), &filter, &ref, pt)) || !ref)
        return false;
    out = fromDt(pt);
    return true;
}

// ---- build ------------------------------------------------------------------------------------

NavWorld::NavWorld() : impl_(std::make_unique<Impl>()) {}
NavWorld::~NavWorld() = default;

// Hashes what shapes the mesh: the settings listed here and the raw bytes of the geometry.
// maxAgents and buildThreads are left out because the layers and tiles don't depend on them;
// maxObstacles is in because the cache file stores it. A new setting that changes the result must
// be added, or an old file would be taken for a match.
uint64_t NavWorld::cacheKey(const NavBuildInput& input, const NavSettings& s) {
    uint64_t h = 1469598103934665603ull;
    h = mix(h, &kKeyVersion, sizeof(kKeyVersion));
    const float fs[] = {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope,
                        s.cellSize, s.cellHeight, s.maxEdgeLength, s.maxSimplificationError,
                        s.minRegionArea, s.mergeRegionArea, s.detailSampleDistance,
                        s.detailSampleMaxError};
    const int is[] = {s.tileSize, s.maxObstacles};
    h = mix(h, fs, sizeof(fs));
    h = mix(h, is, sizeof(is));
    for (const NavTriangleMesh& m : input.meshes) {
        // Hashing the sizes first marks where one mesh ends and the next begins, so the same
        // numbers split differently give another key.
        const uint64_t sizes[] = {m.vertices.size(), m.indices.size(), m.walkable ? 1u : 0u};
        h = mix(h, sizes, sizeof(sizes));
        if (!m.vertices.empty()) h = mix(h, m.vertices.data(), m.vertices.size() * sizeof(Vec3));
        if (!m.indices.empty()) h = mix(h, m.indices.data(), m.indices.size() * sizeof(uint32_t));
    }
    return h;
}

std::string NavWorld::cacheFileName(uint64_t key) {
    char name[40];
    // Zero padding keeps the length fixed: key 0x1f gives navmesh-000000000000001f.bin, 28
    // characters, well within the buffer.
    std::snprintf(name, sizeof(name), "navmesh-%016llx.bin", static_cast<unsigned long long>(key));
    return name;
}

NavBuildReport NavWorld::build(const NavBuildInput& input, const NavSettings& settings,
                               const std::string& cacheFolder) {
    const auto t0 = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    // Drops the old mesh with its crowd and obstacles before anything else, so earlier agent and
    // obstacle ids mean nothing afterwards. The version rises even if the new mesh turns out
    // empty.
    clear();
    ++impl_->version;
    impl_->settings = settings;
    NavBuildReport report;
    report.key = cacheKey(input, settings);
    // An empty folder gives an empty path, which turns off both reading and writing the cache.
    const std::string path = cacheFolder.empty() ? std::string()
                                                 : cacheFolder + "/" + cacheFileName(report.key);
    MeshGrid grid;
    // Nothing walkable is never cached (the build below writes no file for it).
    if (!path.empty() && planGrid(input, settings, grid)) {
        MeshBlobs blobs;
        bool damaged = false;
        std::string why;
        // There are three outcomes: a good file, a file that can't be opened (false with damaged
        // unset, so a quiet rebuild), and a file that opened but failed a check.
        if (readCache(path, report.key, grid, blobs, damaged, why)) {
            if (impl_->install(blobs, true)) {
                report.ok = report.fromCache = true;
                report.polygons = impl_->polygons;
                report.empty = report.polygons == 0;
                report.tiles = int(blobs.navTiles.size());
                report.seconds = elapsed();
                logInfo("Navmesh loaded from cache ", path, ": ", report.tiles, " tiles, ",
                        report.polygons, " polygons");
                return report;
            }
            // The file passed its checks but Detour didn't accept the tiles; it is treated like
            // any other damaged file.
            damaged = true;
            why = "the navigation library refused its tiles";
        }
        if (damaged) {
            impl_->release();
            const std::string kept = keepDamagedAside(path);
            if (kept.empty())
                logError("Navmesh cache file ", path, " is damaged (", why, "); rebuilding (could not keep it aside: ",
                         std::strerror(errno), ")");
            else
                logError("Navmesh cache file ", path, " is damaged (", why, "); rebuilding, old file kept as ", kept);
        }
    }

    MeshBlobs blobs;
    int walkable = 0;
    // install builds the tiles from the layers, and collect then fetches them, so that blobs holds
    // both parts for the cache file. If either step fails, polygons stays 0 and the empty branch
    // below takes over.
    if (buildLayers(input, settings, blobs, walkable) && impl_->install(blobs, false)) {
        impl_->collect(blobs);
        report.tiles = int(blobs.navTiles.size());
        report.polygons = impl_->polygons;
    }
    // ok is set for an empty result as well; a caller that needs a mesh has to look at
    // report.empty.
    report.ok = true;
    report.empty = report.polygons == 0;
    report.seconds = elapsed();
    if (report.empty) {
        // Leaves no crowd behind, so later addAgent calls return -1 instead of placing agents on a
        // mesh without polygons.
        impl_->release();
        logWarning("Navmesh: the scene has no walkable geometry; agents stay put");
        return report;
    }
    logInfo("Navmesh built: ", report.tiles, " tiles, ", report.polygons, " polygons in ",
            int(report.seconds * 1000.0), " ms");
    // The return value can be ignored: writeCache logs its own failure, and the mesh in memory is
    // complete without the file.
    if (!path.empty()) writeCache(path, report.key, blobs);
    return report;
}

void NavWorld::clear() { impl_->release(); }
bool NavWorld::empty() const { return impl_->polygons == 0; }
const NavSettings& NavWorld::settings() const { return impl_->settings; }
int NavWorld::polygonCount() const { return impl_->polygons; }

// ---- queries ----------------------------------------------------------------------------------

bool NavWorld::samplePosition(const Vec3& position, float maxDistance, Vec3& out) const {
    dtPolyRef ref = 0;
    Vec3 p;
    if (maxDistance <= 0.f || !impl_->nearest(position, Vec3(maxDistance), ref, p)) return false;
    // The search covers a box, whose corners are farther away than maxDistance. With a limit of 1,
    // a hit at (0.9, 0, 0.9) is inside the box but 1.27 away, and is refused here.
    if (Distance(p, position) > maxDistance) return false;
    out = p;
    return true;
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls it into a line
// of corner points. corners is cleared first and stays empty on Invalid; otherwise it begins with
// the snapped start.
NavPathStatus NavWorld::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
    corners.clear();
    Impl& m = *impl_;
    dtPolyRef startRef = 0, endRef = 0;
    Vec3 start, end;
    const Vec3 ext = fromDt(kSnapHalfExtents);
    if (!m.nearest(from, ext, startRef, start) || !m.nearest(to, ext, endRef, end))
        return NavPathStatus::Invalid;
    int n = 0;
    dtStatus st = m.query->findPath(startRef, endRef, toDt(start), toDt(end), &m.filter,
                                    m.polys.data(), &n, int(m.polys.size()));
    if (dtStatusFailed(st) || n == 0) return NavPathStatus::Invalid;
    // The second test also catches a chain that filled the buffer before it reached the end
    // polygon.
    const bool partial = dtStatusDetail(st, DT_PARTIAL_RESULT) || m.polys[n - 1] != endRef;
    if (partial) {
        float closest[3];
        // The goal can't be reached, so the line ends at the point of the last polygon that is
        // closest to it. Otherwise the corners would run on beyond the polygons that were found.
        if (dtStatusSucceed(m.query->closestPointOnPoly(m.polys[n - 1], toDt(end), closest, nullptr)))
            end = fromDt(closest);
    }
    int ns = 0;
    st = m.query->findStraightPath(toDt(start), toDt(end), m.polys.data(), n, m.straight.data(),
                                   nullptr, nullptr, &ns, int(m.straight.size() / 3));
    if (dtStatusFailed(st) || ns == 0) return NavPathStatus::Invalid;
    corners.reserve(ns);
    // Points lie one after another as three floats each, hence the steps of three.
    for (int i = 0; i < ns; ++i) corners.push_back(fromDt(&m.straight[i * 3]));
    return partial ? NavPathStatus::Partial : NavPathStatus::Complete;
}

// ---- agents -----------------------------------------------------------------------------------

namespace {

dtCrowdAgentParams toCrowd(const NavAgentParams& p) {
    dtCrowdAgentParams ap{};
    ap.radius = p.radius;
    ap.height = p.height;
    // A pinned agent has no speed, acceleration or steering flags, yet remains in the crowd so
    // that the others walk around it.
    ap.maxAcceleration = p.pinned ? 0.f : p.maxAcceleration;
    ap.maxSpeed = p.pinned ? 0.f : p.maxSpeed;
    // Both ranges grow with the agent: a radius of 0.5 looks 6 units around for neighbours and
    // walls, and 15 along the path for shortcuts.
    ap.collisionQueryRange = p.radius * 12.f;
    ap.pathOptimizationRange = p.radius * 30.f;
    ap.separationWeight = 2.f;
    ap.obstacleAvoidanceType = 0;
    ap.updateFlags = p.pinned ? 0
                              : DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS |
                                    DT_CROWD_OPTIMIZE_TOPO |
                                    (p.avoidance ? DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION : 0);
    return ap;
}

}  // namespace

NavWorld::AgentId NavWorld::addAgent(const Vec3& position, const NavAgentParams& params,
                                     float maxDistance) {
    Impl& m = *impl_;
    if (!m.crowd) return -1;
    dtPolyRef ref = 0;
    Vec3 p;
    // The search reaches at least the agent's height up and down, so a small maxDistance still
    // finds the floor below a raised position.
    if (!m.nearest(position, Vec3(maxDistance, std::max(maxDistance, params.height), maxDistance), ref, p))
        return -1;
    dtCrowdAgentParams ap = toCrowd(params);
    // The id is a slot number in the crowd. After removeAgent the slot can go to another agent, so
    // an old id must not be kept.
    int idx = m.crowd->addAgent(toDt(p), &ap);
    if (idx < 0) {
        logWarning("Navmesh: crowd is full (", m.crowd->getAgentCount(), " agents)");
        return -1;
    }
    m.pinned[idx] = params.pinned ? 1 : 0;
    // Reads back the position the crowd settled on, so that a pinned agent is held exactly where
    // it was placed.
    m.pinPositions[idx] = fromDt(m.crowd->getAgent(idx)->npos);
    return idx;
}

void NavWorld::removeAgent(AgentId id) {
    if (!impl_->crowd || id < 0 || id >= impl_->crowd->getAgentCount()) return;
    impl_->crowd->removeAgent(id);
    // Cleared so that the next agent in this slot doesn't start out pinned.
    impl_->pinned[id] = 0;
}

void NavWorld::setAgentParams(AgentId id, const NavAgentParams& params) {
    Impl& m = *impl_;
    // A freed slot's id is still within range, which is why the active flag is tested too.
    if (!m.crowd || id < 0 || id >= m.crowd->getAgentCount() || !m.crowd->getAgent(id)->active) return;
    dtCrowdAgentParams ap = toCrowd(params);
    m.crowd->updateAgentParameters(id, &ap);
    m.pinned[id] = params.pinned ? 1 : 0;
}

// Snaps the target to the mesh and hands it to the crowd. True means the request was taken, not
// that a path exists; the search runs during later updates, and agentState shows how it went.
bool NavWorld::requestMove(AgentId id, const Vec3& target) {
    Impl& m = *impl_;
    if (!m.crowd || id < 0 || id >= m.crowd->getAgentCount() || !m.crowd->getAgent(id)->active) return false;
    dtPolyRef ref = 0;
    Vec3 p;
    if (!m.nearest(target, fromDt(kSnapHalfExtents), ref, p)) return false;
    return m.crowd->requestMoveTarget(id, ref, toDt(p));
}

void NavWorld::resetMove(AgentId id) {
    Impl& m = *impl_;
    if (!m.crowd || id < 0 || id >= m.crowd->getAgentCount() || !m.crowd->getAgent(id)->active) return;
    m.crowd->resetMoveTarget(id);
}

// Moves the agent to where its owner has put it and returns where it really stands. Short moves
// slide along the mesh and stop at its edges; a move of more than kWarpDistance places the agent
// anew. An unknown id gives the position back unchanged.
Vec3 NavWorld::moveAgent(AgentId id, const Vec3& position) {
    Impl& m = *impl_;
    if (!m.crowd || id < 0 || id >= m.crowd->getAgentCount()) return position;
    dtCrowdAgent* ag = m.crowd->getEditableAgent(id);
    if (!ag || !ag->active) return position;
    if (Distance(fromDt(ag->npos), position) > kWarpDistance) {
        dtPolyRef ref = 0;
        Vec3 p;
        // With no mesh near the new place the agent stays where it was, and the caller learns its
        // old position.
        if (!m.nearest(position, fromDt(kSnapHalfExtents), ref, p)) return fromDt(ag->npos);
        // The corridor, the nearby walls, the velocities and the corners all belong to the old
        // place, so each is reset; leftovers would steer the agent by surroundings it has left.
        ag->corridor.reset(ref, toDt(p));
        ag->boundary.reset();
        ag->state = DT_CROWDAGENT_STATE_WALKING;
        dtVcopy(ag->npos, toDt(p));
        dtVset(ag->vel, 0.f, 0.f, 0.f);
        dtVset(ag->dvel, 0.f, 0.f, 0.f);
        ag->ncorners = 0;
        // The new corridor holds only the polygon underfoot, so the path to the old target has to
        // be searched again. The target is copied first because the request writes to the agent's
        // own targetPos.
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->targetRef) {
            float target[3];
            dtVcopy(target, ag->targetPos);
            m.crowd->requestMoveTarget(id, ag->targetRef, target);
        }
    } else {
        ag->corridor.movePosition(toDt(position), m.query, &m.filter);
        // The crowd expects npos to be the start of the corridor, so the slid position is taken
        // back from there.
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    // Moves the pin along; otherwise the next update would put the agent back at its old spot.
    if (m.pinned[id]) m.pinPositions[id] = fromDt(ag->npos);
    return fromDt(ag->npos);
}

NavAgentState NavWorld::agentState(AgentId id) const {
    NavAgentState s;
    const Impl& m = *impl_;
    if (!m.crowd || id < 0 || id >= m.crowd->getAgentCount()) return s;
    const dtCrowdAgent* ag = m.crowd->getAgent(id);
    if (!ag || !ag->active) return s;
    s.position = fromDt(ag->npos);
    s.velocity = fromDt(ag->vel);
    s.desiredVelocity = fromDt(ag->dvel);
    // The first corner ahead is what the agent walks toward; without corners it is its own
    // position, so the direction to it is zero.
    s.steeringTarget = ag->ncorners > 0 ? fromDt(ag->cornerVerts) : s.position;
    s.target = fromDt(ag->targetPos);
    const unsigned char ts = ag->targetState;
    s.pathPending = ts == DT_CROWDAGENT_TARGET_REQUESTING ||
                    ts == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                    ts == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
    // True while the path is still being searched as well, so hasTarget alone doesn't mean that
    // the agent has a path.
    s.hasTarget = ts != DT_CROWDAGENT_TARGET_NONE && ts != DT_CROWDAGENT_TARGET_FAILED;
    s.failed = ts == DT_CROWDAGENT_TARGET_FAILED;
    s.partial = ag->partial;
    return s;
}

// Length of the path still ahead. It also returns 0 when there is no valid path yet, so a caller
// must check pathPending before it reads 0 as arrival. exactBelow sets when the costly exact
// answer is worth it.
float NavWorld::remainingDistance(AgentId id, float exactBelow) const {
    const Impl& m = *impl_;
    if (!m.crowd || id < 0 || id >= m.crowd->getAgentCount()) return 0.f;
    const dtCrowdAgent* ag = m.crowd->getAgent(id);
    if (!ag || !ag->active || ag->targetState != DT_CROWDAGENT_TARGET_VALID) return 0.f;
    Vec3 prev = fromDt(ag->npos);
    float d = 0.f;
    // If the last corner the crowd keeps is the end of the path, the sum over the corners is
    // already the full length.
    if (ag->ncorners > 0 && (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) {
        for (int i = 0; i < ag->ncorners; ++i) {
            Vec3 c = fromDt(&ag->cornerVerts[i * 3]);
            d += Distance(prev, c);
            prev = c;
        }
        return d;
    }
    // The end lies beyond the corners the crowd keeps. The corners plus a straight line to the
    // end never overestimate; walk the whole corridor only when that bound is close enough.
    for (int i = 0; i < ag->ncorners; ++i) {
        Vec3 c = fromDt(&ag->cornerVerts[i * 3]);
        d += Distance(prev, c);
        prev = c;
    }
    d += Distance(prev, fromDt(ag->targetPos));
    // With exactBelow at 5 and a bound of 12 the real length is at least 12, so the bound is good
    // enough. A bound of 4 could still hide a long detour, so the corridor is walked.
    if (d >= exactBelow) return d;
    prev = fromDt(ag->npos);
    d = 0.f;
    int ns = 0;
    dtStatus st = m.query->findStraightPath(ag->npos, ag->corridor.getTarget(), ag->corridor.getPath(),
                                            ag->corridor.getPathCount(), m.straight.data(), nullptr,
                                            nullptr, &ns, int(m.straight.size() / 3));
    // If the corridor can't be straightened, the direct distance to the target serves as the
    // estimate.
    if (dtStatusFailed(st)) return Distance(prev, fromDt(ag->targetPos));
    for (int i = 0; i < ns; ++i) {
        Vec3 c = fromDt(&m.straight[i * 3]);
        d += Distance(prev, c);
        prev = c;
    }
    return d;
}

int NavWorld::agentCount() const {
    if (!impl_->crowd) return 0;
    int n = 0;
    // The loop covers the crowd's whole capacity, so unused slots have to be skipped.
    for (int i = 0; i < impl_->crowd->getAgentCount(); ++i) n += impl_->crowd->getAgent(i)->active ? 1 : 0;
    return n;
}

// ---- obstacles --------------------------------------------------------------------------------

namespace {

// The tile cache queues obstacle requests; a full queue is drained once and the call retried.
template <typename Add>
NavWorld::ObstacleId addWithRetry(dtTileCache* tc, dtNavMesh* mesh, Add add) {
    dtObstacleRef ref = 0;
    dtStatus st = add(&ref);
    // Only a full queue is worth a second try; update works off the waiting requests and so makes
    // room. Other failures fall through to the warning, and 0 stands for no obstacle.
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        tc->update(0.f, mesh);
        st = add(&ref);
    }
    if (dtStatusFailed(st)) {
        logWarning("Navmesh: obstacle refused (too many obstacles)");
        return 0;
    }
    return ref;
}

}  // namespace

NavWorld::ObstacleId NavWorld::addCylinderObstacle(const Vec3& base, float radius, float height) {
    Impl& m = *impl_;
    if (!m.tileCache) return 0;
    ObstacleId id = addWithRetry(m.tileCache, m.mesh, [&](dtObstacleRef* r) {
        // The mesh marks where an agent's centre may be, so the hole is wider than the obstacle by
        // one agent radius: 1.0 with agents of 0.5 carves 1.5.
        return m.tileCache->addObstacle(toDt(base), radius + m.settings.agentRadius, height, r);
    });
    // The request is only queued so far. Clearing the flag makes update work on the tile cache
    // until the hole is in the mesh.
    if (id) m.upToDate = false;
    return id;
}

NavWorld::ObstacleId NavWorld::addBoxObstacle(const Vec3& center, const Vec3& halfExtents,
                                              float yawDegrees) {
    Impl& m = *impl_;
    if (!m.tileCache) return 0;
    // Our yaw turns +z toward +x (clockwise seen from above); Detour's angle runs the other way.
    const float yaw = -yawDegrees * kDeg2Rad;
    // Grown sideways for the agent's radius as with cylinders; the height stays as given.
    const Vec3 grown = halfExtents + Vec3(m.settings.agentRadius, 0.f, m.settings.agentRadius);
    ObstacleId id = addWithRetry(m.tileCache, m.mesh, [&](dtObstacleRef* r) {
        return m.tileCache->addBoxObstacle(toDt(center), toDt(grown), yaw, r);
    });
    if (id) m.upToDate = false;
    return id;
}

void NavWorld::removeObstacle(ObstacleId id) {
    Impl& m = *impl_;
    if (!m.tileCache || !id) return;
    dtStatus st = m.tileCache->removeObstacle(id);
    // The same drain and second try as in addWithRetry, so that a full queue doesn't leave the
    // obstacle in place.
    if (dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) {
        m.tileCache->update(0.f, m.mesh);
        m.tileCache->removeObstacle(id);
    }
    m.upToDate = false;
}

int NavWorld::obstacleCount() const {
    const Impl& m = *impl_;
    if (!m.tileCache) return 0;
    int n = 0;
    for (int i = 0; i < m.tileCache->getObstacleCount(); ++i) {
        const dtTileCacheObstacle* o = m.tileCache->getObstacle(i);
        // Counts obstacles from the moment they are added, carved or not. One that is being
        // removed drops out once the tile cache has taken up the request.
        if (o && (o->state == DT_OBSTACLE_PROCESSING || o->state == DT_OBSTACLE_PROCESSED)) ++n;
    }
    return n;
}

bool NavWorld::obstaclesUpToDate() const { return impl_->upToDate; }
// Rises with each build and each time carving catches up, so a caller can compare it with an
// earlier value to see whether its stored paths may be out of date.
uint32_t NavWorld::meshVersion() const { return impl_->version; }

// Carves first and moves the crowd second, so agents steer on the mesh as it is after this frame's
// rebuilds.
void NavWorld::update(float deltaTime) {
    Impl& m = *impl_;
    if (m.tileCache && !m.upToDate) {
        bool done = false;
        // Stops as soon as nothing is waiting. 40 waiting tiles take three frames: 16, 16 and 8.
        for (int i = 0; i < kMaxTileUpdatesPerFrame && !done; ++i) m.tileCache->update(deltaTime, m.mesh, &done);
        m.upToDate = done;
        // The version waits for the last tile, so nobody is told to look again at a mesh that is
        // half carved.
        if (done) ++m.version;
    }
    if (!m.crowd) return;
    m.crowd->update(deltaTime, nullptr);
    for (int i = 0; i < m.crowd->getAgentCount(); ++i) {
        if (!m.pinned[i]) continue;
        dtCrowdAgent* ag = m.crowd->getEditableAgent(i);
        if (!ag->active) continue;
        // Even at zero speed, the crowd's collision step can push a pinned agent aside when others
        // press against it. Putting it back after each update keeps it still.
        dtVcopy(ag->npos, toDt(m.pinPositions[i]));
        dtVset(ag->vel, 0.f, 0.f, 0.f);
    }
}

}  // namespace zs
