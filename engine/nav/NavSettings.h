// Settings of a navigation mesh build: the agent the mesh is cut for and the voxel sizes.
// Part of the cache key, so changing any field rebuilds the cached mesh.
#pragma once

namespace zs {

struct NavSettings {
    float agentRadius = 0.5f;    ///< metres kept clear of walls
    float agentHeight = 2.f;     ///< metres of headroom needed
    float agentMaxClimb = 0.4f;  ///< highest step walked up
    float agentMaxSlope = 45.f;  ///< steepest walkable slope, degrees
    float cellSize = 0.3f;       ///< horizontal voxel size; a third of the radius or more
    float cellHeight = 0.2f;     ///< vertical voxel size
    /// Tile edge in cells. Tiles build in parallel and let obstacles rebuild only what they touch.
    int tileSize = 48;
    float maxEdgeLength = 12.f;  ///< metres
    float maxSimplificationError = 1.3f;
    float minRegionArea = 8.f;     ///< cells (squared side); smaller islands are dropped
    float mergeRegionArea = 20.f;  ///< cells (squared side)
    float detailSampleDistance = 6.f;  ///< cells
    float detailSampleMaxError = 1.f;  ///< cell heights
    int maxAgents = 256;
    int maxObstacles = 512;
    /// Worker threads for the build; 0 uses the machine's cores.
    int buildThreads = 0;
};

}  // namespace zs
