/*
 * Turns the registered components into one RenderFrame per engine frame. render() first compares
 * what the main camera sees with each renderer's visible_ flag and runs the hooks for the changes,
 * then builds a pass per camera and submits the result. Visibility comes first because its hooks
 * may enable, disable or destroy components, which changes the lists that buildFrame walks. The
 * lists hold raw pointers, so a component has to be removed before it dies; whatever must outlive
 * a hook is kept as a handle.
 */
#include "engine/render/RenderWorld.h"

#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"

#include "engine/render/BlobShadow.h"
#include "engine/render/BloodOverlay.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Vignette.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

#include <algorithm>

namespace zs {

namespace {

// Tests the mask bit numbered by the object's layer: mask 0b1000 shows layer 3 (shifted down it
// gives 1) and hides layer 2 (it gives 0b10, whose lowest bit is 0).
bool onLayer(const Camera& camera, const Object& object) {
    return (camera.cullingMask() >> object.layer()) & 1u;
}

/// Inside the view and nearer than the layer's culling distance (0: no limit but the far plane).
bool seenBy(const Camera& camera, const CameraView& view, const Frustum& frustum,
            const Object& object, const Bounds& bounds) {
    if (!onLayer(camera, object) || !frustum.intersects(bounds)) return false;
    float limit = camera.layerCullDistances()[size_t(object.layer())];
    // Measured to the box, not to the object's origin: with a limit of 50, a box 50 away is still
    // seen and one 51 away is not.
    return limit <= 0.f || bounds.distanceTo(view.position) <= limit;
}

const Material& whiteMaterial() {
    static const Material white;
    return white;
}

}  // namespace

// Collects handles before calling anything, since a hook may change the component list being
// walked. Each handle is resolved again just before its call, so a component destroyed by an
// earlier hook is skipped, and one added meanwhile is not called in this round.
void RenderWorld::notify(Object& object, const std::function<void(Component&)>& hook) {
    std::vector<Handle<Component>> targets;
    for (auto& c : object.components())
        if (!c->isDestroyed()) targets.push_back(c->handle());
    for (const Handle<Component>& h : targets)
        if (Component* c = h.get(); c && !c->isDestroyed()) hook(*c);
}

void RenderWorld::remove(MeshRenderer& r) {
    std::erase(renderers_, &r);
    // A renderer that stops drawing stops being visible; its hooks run at the next render,
    // outside the deactivation that got here.
    if (r.visible_) {
        r.visible_ = false;
        visibilityChanges_.emplace_back(r.object().handle(), false);
    }
}

// One pass finds both candidates. The comparisons are strict, so among equal depths the camera
// registered first wins.
Camera* RenderWorld::mainCamera() const {
    Camera* tagged = nullptr;
    Camera* any = nullptr;
    for (Camera* c : cameras_) {
        if (c->object().compareTag(Camera::kMainCameraTag) && (!tagged || c->depth() < tagged->depth()))
            tagged = c;
        if (!any || c->depth() < any->depth()) any = c;
    }
    return tagged ? tagged : any;
}

void RenderWorld::updateVisibility(const Camera* main) {
    CameraView view;
    Frustum frustum;
    if (main) {
        view = main->view();
        frustum = view.frustum();
    }
    for (MeshRenderer* r : renderers_) {
        bool seen = false;
        // Without a main camera or a mesh, a renderer counts as unseen, so losing either one
        // queues an invisible change.
        if (main && r->mesh()) {
            Mat4 model;
            seen = seenBy(*main, view, frustum, r->object(), r->cachedBounds(model));
        }
        if (seen != r->visible_) {
            r->visible_ = seen;
            visibilityChanges_.emplace_back(r->object().handle(), seen);
        }
    }
    // A hook may disable or destroy renderers, or change visibility again: work on a copy.
    std::vector<std::pair<Handle<Object>, bool>> changes;
    // Takes over the changes queued by remove() as well as those found above. Anything a hook
    // queues now lands in the emptied member and waits for the next render.
    changes.swap(visibilityChanges_);
    for (auto& change : changes) {
        Object* o = change.first.get();
        if (!o || o->isDestroyed()) continue;
        const bool visible = change.second;
        notify(*o, [visible](Component& c) { visible ? c.onBecameVisible() : c.onBecameInvisible(); });
    }
}

void RenderWorld::buildFrame(Engine& engine, const Camera* main) {
    frame_ = RenderFrame{};
    // The active scene's look (its level's fog and ambient), else the first one that set it.
    Scene* active = engine.scenes().activeScene();
    if (RenderSystem* rs = active ? active->findSystem<RenderSystem>() : nullptr) {
        frame_.environment = rs->environment();
    } else {
        for (Scene* sc : engine.scenes().scenes())
            if (RenderSystem* other = sc->findSystem<RenderSystem>()) {
                frame_.environment = other->environment();
                break;
            }
    }
    const std::vector<MeshRenderer*>& renderers = renderers_;
    // A copy, because it gets sorted by depth below while cameras_ keeps its registration order.
    std::vector<Camera*> order = cameras_;
    const std::vector<BlobShadow*>& blobs = blobs_;
    const std::vector<ParticleSystem*>& particles = particles_;
    const Light* sun = nullptr;
    for (const Light* l : lights_) {
        if (l->type() == LightType::Directional) {
            // The brightest directional light becomes the sun, the first registered on a tie. The
            // others are dropped and do not become point lights.
            if (!sun || l->intensity() > sun->intensity()) sun = l;
        } else if (l->intensity() > 0.f && l->range() > 0.f) {
            frame_.pointLights.push_back({l->transform().position(), l->color(), l->intensity(), l->range()});
        }
    }
    if (sun) {
        frame_.hasSun = true;
        frame_.sun.direction = Normalized(sun->transform().forward());
        frame_.sun.color = sun->color();
        frame_.sun.intensity = sun->intensity();
        frame_.sun.shadows = sun->shadows() != LightShadows::None;
        frame_.sun.shadowStrength = sun->shadowStrength();
    }
    bool shadows = frame_.hasSun && frame_.sun.shadows;

    // Lower depths are drawn first; stable, so cameras of equal depth keep their registration
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    for (const Camera* cam : order) {
        bool isMain = cam == main;
        // The size before this pass is pushed is the index it will get: with two passes already
        // stored, the main camera's is 2.
        if (isMain) frame_.mainCamera = frame_.cameras.size();
        CameraPass pass;
        pass.view = cam->view();
        pass.clearColor = cam->clearsColor();
        pass.background = cam->backgroundColor();
        Frustum frustum = pass.view.frustum();
        for (MeshRenderer* r : renderers) {
            if (!r->mesh()) continue;
            DrawItem d;
            const Bounds* b = &r->cachedBounds(d.model);
            d.inView = seenBy(*cam, pass.view, frustum, r->object(), *b);
            // The main pass also carries casters out of view: their shadows may fall into it.
            bool caster = isMain && shadows && r->shadowCastingMode() != ShadowCastingMode::Off &&
                          onLayer(*cam, r->object());
            // A mesh behind the main camera that casts a shadow goes on with inView false; in
            // other passes it is dropped here. The caster test ignores the layer's culling
            // distance, so a mesh hidden by that limit can still cast.
            if (!d.inView && !caster) continue;
            // A mesh that catches up only when drawn: its box and the view test again.
            if (r->prepareDraw(renderedFrame_)) {
                if (!r->mesh()) continue;
                b = &r->cachedBounds(d.model);
                d.inView = seenBy(*cam, pass.view, frustum, r->object(), *b);
                if (!d.inView && !caster) continue;
            }
            const Material& m = r->sharedMaterial() ? *r->sharedMaterial() : whiteMaterial();
            d.mesh = r->mesh();
            d.worldBounds = *b;
            d.albedo = m.albedo();
            d.emission = m.emissionColor();
            d.lit = m.lit();
            d.specular = m.specular();
            d.shadowCasting = r->shadowCastingMode();
            d.receiveShadows = r->receiveShadows();
            d.batchGroup = r->batchGroup();
            pass.draws.push_back(std::move(d));
        }
        for (const BlobShadow* blob : blobs) {
            if (!onLayer(*cam, blob->object())) continue;
            Vec3 at = blob->transform().position() + Vec3(0.f, blob->heightOffset(), 0.f);
            // The disc is tested as a cube with sides of twice its radius, centred on the raised
            // position.
            if (!frustum.intersects(Bounds::fromCenterSize(at, Vec3(blob->radius() * 2.f)))) continue;
            pass.blobs.push_back({at, blob->radius(), blob->opacity()});
        }
        // Particle systems are filtered by layer and particle count only, with no view test, so a
        // system behind the camera still adds its batch.
        for (const ParticleSystem* p : particles) {
            if (!onLayer(*cam, p->object()) || p->particleCount() == 0) continue;
            BillboardBatch batch;
            batch.additive = p->settings().additive;
            p->simulation().appendBillboards(batch.sprites);
            pass.billboards.push_back(std::move(batch));
        }
        frame_.cameras.push_back(std::move(pass));
    }
    // Screen effects are read from the main camera's object alone; the same components on another
    // camera change nothing.
    if (main) {
        if (const Vignette* v = main->getComponent<Vignette>(); v && v->isActiveAndEnabled()) {
            frame_.effects.vignette = true;
            frame_.effects.vignetteIntensity = v->intensity();
        }
        if (const BloodOverlay* b = main->getComponent<BloodOverlay>(); b && b->isActiveAndEnabled())
            frame_.effects.blood = b->amount();
    }
}

RenderWorld& RenderWorld::of(Engine& engine) {
    if (RenderWorld* w = engine.service<RenderWorld>()) return *w;
    return engine.setService<RenderWorld>(std::make_unique<RenderWorld>());
}

void RenderWorld::render(Engine& engine) {
    int64_t frame = int64_t(engine.time().frameCount());
    if (frame == renderedFrame_) return;
    // Set before any hook runs, so a nested render() in the same frame returns at once.
    renderedFrame_ = frame;
    updateVisibility(mainCamera());
    Renderer* renderer = engine.service<Renderer>();
    // Without a Renderer the visibility hooks have already run, but frame_ is left as it was.
    if (!renderer) return;
    buildFrame(engine, mainCamera());  // a visibility hook may have switched cameras
    // submit() takes its frame by value, so this copies and frame_ stays intact for lastFrame().
    renderer->submit(frame_);
}

}  // namespace zs
