/*
 * Walks a submitted frame and tallies draws, triangles and billboards without drawing; a null
 * frame adds nothing.
 */
#include "engine/render/NullRenderer.h"

namespace zs {

bool NullRenderer::readPixels(PixelImage&) { return false; }

void NullRenderer::drawFrame(const RenderFrame* frame, RenderStats& stats) {
    if (!frame) return;
    // The same counts the GL renderer reports, so benchmarks and tests can compare.
    for (size_t i = 0; i < frame->cameras.size(); ++i) {
        const CameraPass& pass = frame->cameras[i];
        for (const DrawItem& d : pass.draws) {
            if (!d.mesh) continue;
            bool cast = frame->hasSun && frame->sun.shadows && d.shadowCasting != ShadowCastingMode::Off;
            // Shadow draws count once, for the main camera, even for items out of view. A
            // ShadowsOnly item adds here but not to drawCalls or triangles.
            if (cast && i == frame->mainCamera) ++stats.shadowDraws;
            if (d.inView && d.shadowCasting != ShadowCastingMode::ShadowsOnly) {
                ++stats.drawCalls;
                stats.triangles += d.mesh->triangleCount();
            }
        }
        for (const BillboardBatch& b : pass.billboards)
            stats.billboards += static_cast<int>(b.sprites.size());
    }
}

}  // namespace zs
