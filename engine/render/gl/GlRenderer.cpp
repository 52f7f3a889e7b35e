// The OpenGL 3.3 core forward renderer: a depth pass for the sun's shadow map, then per camera
// opaque surfaces, blended surfaces back to front, blob shadows and particles, then the screen
// effects. Meshes are uploaded on first use and again when their version changes; uploads
// unused for a while are freed. The opaque items of one batch group (a character's pieces) are
// moved into world space on the CPU and drawn in one call: on a software rasteriser a draw
// call costs more than transforming a character's few thousand vertices.
#include "engine/render/Renderer.h"

#include "engine/core/Log.h"
#include "engine/render/gl/GlShaderSources.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

namespace zs {
namespace {

constexpr int kShadowMapSize = 1024;
constexpr int kMaxPointLightsPerDraw = 4;
constexpr int kUnusedFramesBeforeFree = 300;
/// How far along the light a shadow is followed when culling casters (a tall building's
/// shadow at a low sun).
constexpr float kShadowSweep = 40.f;
/// Casters up to this many vertices are batched into one shadow draw.
constexpr size_t kBatchedCasterVertices = 256;
/// The shadow box moves in steps of this share of its view sphere's radius, so the cached
/// depth of the static casters stays valid while the camera walks and turns within a step.
constexpr float kShadowBoxStep = 0.25f;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint32_t version = 0;
    int lastUsed = 0;
};

/// Casters drawn into the cached depth of the level: big and not part of a moving character.
bool isLargeCaster(const DrawItem& d) {
    return d.batchGroup == 0 && d.mesh->vertices().size() > kBatchedCasterVertices;
}

/// What members of a batch group must share to be drawn in one call (colours may differ: they
/// go into the vertices).
auto mergeKey(const DrawItem& d) {
    return std::tuple(d.batchGroup, d.lit, d.receiveShadows, d.specular, d.emission.r, d.emission.g,
                      d.emission.b);
}

struct SpriteVertex {
    Vec3 position;
    Vec2 corner;
    Color color;
};

/// A vertex array reading MeshVertex from a new vertex buffer, with a new index buffer; left bound.
void makeMeshArrays(GLuint& vao, GLuint& vbo, GLuint& ibo) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, color)));
}

GLuint compile(GLenum type, const char* source, const char* label) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        logError("Shader '", label, "' did not compile: ", log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, const char* label) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, label), f = compile(GL_FRAGMENT_SHADER, fs, label);
    if (!v || !f) {
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        logError("Shader program '", label, "' did not link: ", log);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

Vec3 rgb(const Color& c) { return Vec3(c); }

/// Uniform locations looked up once per program.
struct SurfaceProgram {
    GLuint id = 0;
    GLint model, normalMat, viewProj, lightVP, albedo, emission, lit, specular, receiveShadows,
        camPos, sunOn, sunDir, sunColor, shadowOn, shadowStrength, shadowMap, shadowTexel,
        ambientSky, ambientGround, fogOn, fogColor, fogRange, pointCount, pointPos, pointColor;
    void locate() {
        auto u = [&](const char* n) { return glGetUniformLocation(id, n); };
        model = u("uModel"), normalMat = u("uNormalMat"), viewProj = u("uViewProj");
        lightVP = u("uLightVP"), albedo = u("uAlbedo"), emission = u("uEmission"), lit = u("uLit");
        specular = u("uSpecular"), receiveShadows = u("uReceiveShadows"), camPos = u("uCamPos");
        sunOn = u("uSunOn"), sunDir = u("uSunDir"), sunColor = u("uSunColor");
        shadowOn = u("uShadowOn"), shadowStrength = u("uShadowStrength");
        shadowMap = u("uShadowMap"), shadowTexel = u("uShadowTexel");
        ambientSky = u("uAmbientSky"), ambientGround = u("uAmbientGround"), fogOn = u("uFogOn");
        fogColor = u("uFogColor"), fogRange = u("uFogRange"), pointCount = u("uPointCount");
        pointPos = u("uPointPos"), pointColor = u("uPointColor");
    }
};

class GlRenderer final : public Renderer {
public:
    bool init();
    ~GlRenderer() override;
    bool readPixels(PixelImage& out) override;
    bool isNull() const override { return false; }

protected:
    void drawFrame(const RenderFrame* frame, RenderStats& stats) override;

private:
    GpuMesh* upload(const Mesh& mesh);
    void freeUnused();
    Mat4 fitShadow(const RenderFrame& frame) const;
    void shadowPass(const RenderFrame& frame, const Mat4& lightVP, RenderStats& stats);
    void drawCasters(const RenderFrame& frame, const Mat4& lightVP, bool large, RenderStats& stats);
    static uint64_t largeCasterKey(const RenderFrame& frame, const Frustum& lightFrustum);
    void cameraPass(const RenderFrame& frame, const CameraPass& pass, const Mat4& lightVP,
                    bool shadows, RenderStats& stats);
    void queueSurfaces(const CameraPass& pass);
    void applySurface(const DrawItem& d, const RenderFrame& frame);
    void drawSurface(const DrawItem& d, const RenderFrame& frame, RenderStats& stats);
    void drawSprites(const std::vector<SpriteVertex>& verts, bool additive, float softStart,
                     const Mat4& viewProj, RenderStats& stats);
    void screenEffects(const ScreenEffects& fx, RenderStats& stats);

    SurfaceProgram surface_;
    GLuint depthProgram_ = 0, spriteProgram_ = 0, screenProgram_ = 0;
    GLint depthMvp_ = -1, spriteViewProj_ = -1, spriteSoft_ = -1;
    GLint screenSize_ = -1, screenVignette_ = -1, screenBlood_ = -1;
    GLuint shadowFbo_ = 0, shadowTex_ = 0;
    // Depth of the large (level) casters alone, redrawn only when the shadow box, the sun or
    // one of those casters changes; each shadow update copies it and adds the small movers.
    GLuint cacheFbo_ = 0, cacheTex_ = 0;
    Mat4 cacheLightVP_{1.f};
    uint64_t cacheKey_ = 0;
    bool cacheValid_ = false;
    GLuint spriteVao_ = 0, spriteVbo_ = 0, screenVao_ = 0;
    GLuint batchVao_ = 0, batchVbo_ = 0, batchIbo_ = 0;  // small shadow casters, in world space
    std::vector<Vec3> batchPositions_;
    std::vector<uint32_t> batchIndices_;      // closed pieces, drawn first
    std::vector<uint32_t> batchOpenIndices_;  // pieces with open edges, drawn from both sides
    struct Closedness {
        uint32_t version = 0;
        uint64_t triangles = 0;  // hash of the index list
        bool closed = false;
    };
    std::unordered_map<uint64_t, Closedness> closedMeshes_;
    bool isClosed(const Mesh& mesh);
    size_t spriteCapacity_ = 0;
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    int frameNumber_ = 0;
    // The shadow map as last drawn: its light transform, frame and sun direction.
    Mat4 shadowLightVP_{1.f};
    int shadowFrame_ = 0;
    Vec3 shadowDirection_{0.f};
    bool shadowValid_ = false;
    bool loaded_ = false;  // GL entry points exist: only then may the destructor call GL
    bool reportedGlError_ = false;
    std::vector<SpriteVertex> spriteScratch_;
    // A surface to draw in a camera pass: an item, or (item null) merged draw `merged`.
    struct Queued {
        float distance;
        const DrawItem* item;
        size_t merged;
    };
    std::vector<Queued> opaqueScratch_;
    std::vector<Queued> blendScratch_;
    // The pass's batch groups: each merged draw's members in world space, streamed per pass.
    struct MergedDraw {
        DrawItem look;  // the members' shared switches, their joint box, no model transform
        size_t firstIndex = 0;
        size_t indexCount = 0;
        int items = 0;
    };
    std::vector<const DrawItem*> groupScratch_;
    std::vector<MergedDraw> merged_;
    std::vector<MeshVertex> mergedVertices_;
    std::vector<uint32_t> mergedIndices_;
    GLuint mergedVao_ = 0, mergedVbo_ = 0, mergedIbo_ = 0;
};

bool GlRenderer::init() {
    glewExperimental = GL_TRUE;
    GLenum err = glewInit();
    // GLEW may fail to read extensions of a core context yet still load every 3.3 entry point.
    if (err != GLEW_OK && !glCreateShader) {
        logError("OpenGL could not be loaded: ", reinterpret_cast<const char*>(glewGetErrorString(err)));
        return false;
    }
    loaded_ = true;
    while (glGetError() != GL_NO_ERROR) {}  // GLEW leaves an enum error behind on core contexts
    if (!GLEW_VERSION_3_3) {
        logError("OpenGL 3.3 is needed; this context offers ",
                 reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        return false;
    }
    surface_.id = link(gl::kSurfaceVertex, gl::kSurfaceFragment, "surface");
    depthProgram_ = link(gl::kDepthVertex, gl::kDepthFragment, "shadow depth");
    spriteProgram_ = link(gl::kSpriteVertex, gl::kSpriteFragment, "sprite");
    screenProgram_ = link(gl::kScreenVertex, gl::kScreenFragment, "screen effects");
    if (!surface_.id || !depthProgram_ || !spriteProgram_ || !screenProgram_) return false;
    surface_.locate();
    depthMvp_ = glGetUniformLocation(depthProgram_, "uLightMVP");
    spriteViewProj_ = glGetUniformLocation(spriteProgram_, "uViewProj");
    spriteSoft_ = glGetUniformLocation(spriteProgram_, "uSoftStart");
    screenSize_ = glGetUniformLocation(screenProgram_, "uSize");
    screenVignette_ = glGetUniformLocation(screenProgram_, "uVignette");
    screenBlood_ = glGetUniformLocation(screenProgram_, "uBlood");

    glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenTextures(1, &cacheTex_);
    glBindTexture(GL_TEXTURE_2D, cacheTex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    bool complete = true;
    for (auto [fbo, tex] : {std::pair{&shadowFbo_, shadowTex_}, std::pair{&cacheFbo_, cacheTex_}}) {
        glGenFramebuffers(1, fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        logError("The shadow map framebuffer is incomplete");
        return false;
    }

    glGenVertexArrays(1, &spriteVao_);
    glGenBuffers(1, &spriteVbo_);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
    glGenVertexArrays(1, &screenVao_);
    glGenVertexArrays(1, &batchVao_);
    glGenBuffers(1, &batchVbo_);
    glGenBuffers(1, &batchIbo_);
    glBindVertexArray(batchVao_);
    glBindBuffer(GL_ARRAY_BUFFER, batchVbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
    makeMeshArrays(mergedVao_, mergedVbo_, mergedIbo_);
    glBindVertexArray(0);
    logInfo("Renderer: OpenGL ", reinterpret_cast<const char*>(glGetString(GL_VERSION)), " on ",
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return true;
}

GlRenderer::~GlRenderer() {
    if (!loaded_) return;
    for (auto& [id, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteVertexArrays(1, &spriteVao_);
    glDeleteVertexArrays(1, &screenVao_);
    glDeleteVertexArrays(1, &batchVao_);
    glDeleteBuffers(1, &batchVbo_);
    glDeleteBuffers(1, &batchIbo_);
    glDeleteVertexArrays(1, &mergedVao_);
    glDeleteBuffers(1, &mergedVbo_);
    glDeleteBuffers(1, &mergedIbo_);
    glDeleteBuffers(1, &spriteVbo_);
    glDeleteFramebuffers(1, &shadowFbo_);
    glDeleteTextures(1, &shadowTex_);
    glDeleteFramebuffers(1, &cacheFbo_);
    glDeleteTextures(1, &cacheTex_);
    for (GLuint p : {surface_.id, depthProgram_, spriteProgram_, screenProgram_})
        if (p) glDeleteProgram(p);
}

GpuMesh* GlRenderer::upload(const Mesh& mesh) {
    if (mesh.indices().empty()) return nullptr;
    GpuMesh& g = meshes_[mesh.id()];
    g.lastUsed = frameNumber_;
    if (g.vao && g.version == mesh.version()) return &g;
    if (!g.vao) {
        makeMeshArrays(g.vao, g.vbo, g.ibo);
    } else {
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh.vertices().size() * sizeof(MeshVertex)),
                 mesh.vertices().data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh.indices().size() * sizeof(uint32_t)),
                 mesh.indices().data(), GL_STATIC_DRAW);
    g.indexCount = GLsizei(mesh.indices().size());
    g.version = mesh.version();
    return &g;
}

bool GlRenderer::isClosed(const Mesh& mesh) {
    auto [it, added] = closedMeshes_.try_emplace(mesh.id());
    if (!added && it->second.version == mesh.version()) return it->second.closed;
    // A skin re-posed every frame keeps its triangles: same index list, same answer, without
    // walking its edges again.
    uint64_t triangles = 1469598103934665603ull;
    for (uint32_t i : mesh.indices()) triangles = (triangles ^ i) * 1099511628211ull;
    if (!added && it->second.triangles == triangles) {
        it->second.version = mesh.version();
        return it->second.closed;
    }
    // Closed when every edge, matched by position (faces split their vertices for normals),
    // is walked once in each direction by consistently wound triangles.
    auto key = [&](uint32_t i) {
        Vec3 p = mesh.vertices()[i].position * 1e4f;
        return std::array<int64_t, 3>{std::llround(p.x), std::llround(p.y), std::llround(p.z)};
    };
    std::map<std::pair<std::array<int64_t, 3>, std::array<int64_t, 3>>, int> edges;
    const auto& idx = mesh.indices();
    for (size_t t = 0; t + 2 < idx.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            auto a = key(idx[t + e]), b = key(idx[t + (e + 1) % 3]);
            if (a == b) continue;  // a degenerate edge (sphere poles) joins nothing
            ++edges[{a, b}];
        }
    bool closed = !edges.empty();
    for (const auto& [edge, count] : edges) {
        auto back = edges.find({edge.second, edge.first});
        if (back == edges.end() || back->second != count) {
            closed = false;
            break;
        }
    }
    it->second = {mesh.version(), triangles, closed};
    return closed;
}

void GlRenderer::freeUnused() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frameNumber_ - it->second.lastUsed > kUnusedFramesBeforeFree) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

Mat4 GlRenderer::fitShadow(const RenderFrame& frame) const {
    // A sphere around the main camera's view out to the shadow distance, so the box does not
    // change size as the camera turns; its centre moves in whole steps (see kShadowBoxStep).
    const CameraView& cam = frame.cameras[frame.mainCamera].view;
    float reach = std::min(frame.environment.shadowDistance, cam.farClip);
    float tanHalf = std::tan(cam.fieldOfView * kDeg2Rad * 0.5f);
    Vec3 farCorner{tanHalf * cam.aspect() * reach, tanHalf * reach, reach};
    float mid = reach * 0.5f;
    Vec3 center = cam.position + cam.forward() * mid;
    float viewRadius = std::max(glm::length(farCorner - Vec3(0, 0, mid)), 1.f);
    // The step follows the view's reach, rounded to quarter octaves so it holds still too; the
    // box grows by the most a snap can move the centre away from the view.
    float step = std::exp2(std::round(std::log2(viewRadius * kShadowBoxStep) * 4.f) / 4.f);
    float radius = viewRadius + step * 0.8660254f;
    float texel = 2.f * radius / kShadowMapSize;
    step = std::max(texel, std::round(step / texel) * texel);  // whole texels: no shimmering
    Vec3 dir = Normalized(frame.sun.direction);
    Vec3 up = std::fabs(dir.y) > 0.99f ? kVec3Forward : kVec3Up;
    float back = radius + 60.f;  // casters behind the view sphere (tall buildings) still count
    Mat4 view = glm::lookAtLH(Vec3(0.f), dir, up);
    Vec3 lc = Vec3(view * Vec4(center, 1.f));
    lc = (glm::floor(lc / step) + 0.5f) * step;
    Mat4 proj = glm::orthoLH_NO(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius,
                                lc.z - back, lc.z + radius);
    return proj * view;
}

uint64_t GlRenderer::largeCasterKey(const RenderFrame& frame, const Frustum& lightFrustum) {
    // Order-independent, so a change in draw order alone does not redraw the cache.
    uint64_t key = 0x9e3779b97f4a7c15ull;
    for (const DrawItem& d : frame.cameras[frame.mainCamera].draws) {
        if (!d.mesh || d.shadowCasting == ShadowCastingMode::Off || !isLargeCaster(d)) continue;
        if (!lightFrustum.intersects(d.worldBounds)) continue;
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](const void* p, size_t n) {
            for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
        };
        uint64_t id = d.mesh->id();
        uint32_t version = d.mesh->version();
        mix(&id, sizeof id);
        mix(&version, sizeof version);
        mix(glm::value_ptr(d.model), sizeof(Mat4));
        key += h * 0xff51afd7ed558ccdull + (h >> 29);
    }
    return key;
}

void GlRenderer::drawCasters(const RenderFrame& frame, const Mat4& lightVP, bool large,
                             RenderStats& stats) {
    glEnable(GL_DEPTH_TEST);  // without the test GL writes no depth at all
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);  // thin walls and planes cast from either side
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.f, 4.f);
    glUseProgram(depthProgram_);
    Frustum lightFrustum(lightVP);
    // A small caster counts only if its shadow can fall into the shadowed part of the view: its
    // box swept along the light must meet the main camera's view cut at the shadow distance.
    // Large casters fill the whole box, as they are kept while the camera moves within it.
    CameraView near = frame.cameras[frame.mainCamera].view;
    near.farClip = std::max(near.nearClip * 2.f, std::min(near.farClip, frame.environment.shadowDistance));
    Frustum shadowedView = near.frustum();
    Vec3 sweep = Normalized(frame.sun.direction) * kShadowSweep;
    for (const DrawItem& d : frame.cameras[frame.mainCamera].draws) {
        if (!d.mesh || d.shadowCasting == ShadowCastingMode::Off) continue;
        if (isLargeCaster(d) != large) continue;
        if (!lightFrustum.intersects(d.worldBounds)) continue;
        if (!large) {
            Bounds swept = d.worldBounds;
            swept.encapsulate(Bounds{d.worldBounds.min + sweep, d.worldBounds.max + sweep});
            if (!shadowedView.intersects(swept)) continue;
            // Small pieces and characters go into one batch, moved on the CPU: a draw
            // call costs a software rasteriser more than transforming a few hundred points.
            uint32_t base = uint32_t(batchPositions_.size());
            for (const MeshVertex& v : d.mesh->vertices())
                batchPositions_.push_back(Vec3(d.model * Vec4(v.position, 1.f)));
            auto& indices = isClosed(*d.mesh) ? batchIndices_ : batchOpenIndices_;
            for (uint32_t i : d.mesh->indices()) indices.push_back(base + i);
            continue;
        }
        GpuMesh* g = upload(*d.mesh);
        if (!g) continue;
        Mat4 mvp = lightVP * d.model;
        glUniformMatrix4fv(depthMvp_, 1, GL_FALSE, glm::value_ptr(mvp));
        glBindVertexArray(g->vao);
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats.shadowDraws;
    }
    if (!batchIndices_.empty() || !batchOpenIndices_.empty()) {
        size_t closedCount = batchIndices_.size();
        batchIndices_.insert(batchIndices_.end(), batchOpenIndices_.begin(), batchOpenIndices_.end());
        glUniformMatrix4fv(depthMvp_, 1, GL_FALSE, glm::value_ptr(lightVP));
        glBindVertexArray(batchVao_);
        glBindBuffer(GL_ARRAY_BUFFER, batchVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(batchPositions_.size() * sizeof(Vec3)),
                     batchPositions_.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(batchIndices_.size() * sizeof(uint32_t)),
                     batchIndices_.data(), GL_STREAM_DRAW);
        if (closedCount > 0) {
            // Closed pieces cast from their far side alone: half the triangles to set up,
            // and the depth lies behind the lit surface instead of on it.
            glEnable(GL_CULL_FACE);
            glFrontFace(GL_CW);
            glCullFace(GL_FRONT);
            glDrawElements(GL_TRIANGLES, GLsizei(closedCount), GL_UNSIGNED_INT, nullptr);
            glDisable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            ++stats.shadowDraws;
        }
        if (batchIndices_.size() > closedCount) {
            glDrawElements(GL_TRIANGLES, GLsizei(batchIndices_.size() - closedCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(closedCount * sizeof(uint32_t)));
            ++stats.shadowDraws;
        }
    }
    batchPositions_.clear();
    batchIndices_.clear();
    batchOpenIndices_.clear();
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::shadowPass(const RenderFrame& frame, const Mat4& lightVP, RenderStats& stats) {
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    glDepthMask(GL_TRUE);
    uint64_t key = largeCasterKey(frame, Frustum(lightVP));
    if (!cacheValid_ || key != cacheKey_ || cacheLightVP_ != lightVP) {
        glBindFramebuffer(GL_FRAMEBUFFER, cacheFbo_);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawCasters(frame, lightVP, true, stats);
        cacheValid_ = true;
        cacheKey_ = key;
        cacheLightVP_ = lightVP;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, cacheFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadowFbo_);
    glBlitFramebuffer(0, 0, kShadowMapSize, kShadowMapSize, 0, 0, kShadowMapSize, kShadowMapSize,
                      GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    drawCasters(frame, lightVP, false, stats);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::queueSurfaces(const CameraPass& pass) {
    opaqueScratch_.clear();
    blendScratch_.clear();
    groupScratch_.clear();
    merged_.clear();
    mergedVertices_.clear();
    mergedIndices_.clear();
    const Vec3 eye = pass.view.position;
    auto distance = [&](const Bounds& b) { return SqrMagnitude(b.center() - eye); };
    for (const DrawItem& d : pass.draws) {
        if (!d.mesh || !d.inView || d.shadowCasting == ShadowCastingMode::ShadowsOnly) continue;
        if (d.albedo.a < 0.999f) {
            blendScratch_.push_back({distance(d.worldBounds), &d, 0});
        } else if (d.batchGroup != 0 && !d.mesh->indices().empty()) {
            groupScratch_.push_back(&d);
        } else {
            opaqueScratch_.push_back({distance(d.worldBounds), &d, 0});
        }
    }
    std::stable_sort(groupScratch_.begin(), groupScratch_.end(),
                     [](const DrawItem* a, const DrawItem* b) { return mergeKey(*a) < mergeKey(*b); });
    for (size_t first = 0; first < groupScratch_.size();) {
        size_t end = first + 1;
        while (end < groupScratch_.size() && mergeKey(*groupScratch_[end]) == mergeKey(*groupScratch_[first])) ++end;
        const DrawItem& lead = *groupScratch_[first];
        if (end - first == 1) {
            opaqueScratch_.push_back({distance(lead.worldBounds), &lead, 0});
            first = end;
            continue;
        }
        MergedDraw m;
        m.look.lit = lead.lit;
        m.look.specular = lead.specular;
        m.look.emission = lead.emission;
        m.look.receiveShadows = lead.receiveShadows;
        m.firstIndex = mergedIndices_.size();
        for (size_t k = first; k < end; ++k) {
            const DrawItem& d = *groupScratch_[k];
            const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(d.model)));
            const uint32_t base = uint32_t(mergedVertices_.size());
            for (const MeshVertex& v : d.mesh->vertices())
                mergedVertices_.push_back({Vec3(d.model * Vec4(v.position, 1.f)), normalMat * v.normal, d.albedo * v.color});
            for (uint32_t i : d.mesh->indices()) mergedIndices_.push_back(base + i);
            m.look.worldBounds.encapsulate(d.worldBounds);
        }
        m.indexCount = mergedIndices_.size() - m.firstIndex;
        m.items = int(end - first);
        opaqueScratch_.push_back({distance(m.look.worldBounds), nullptr, merged_.size()});
        merged_.push_back(std::move(m));
        first = end;
    }
    if (!mergedIndices_.empty()) {
        glBindVertexArray(mergedVao_);
        glBindBuffer(GL_ARRAY_BUFFER, mergedVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mergedVertices_.size() * sizeof(MeshVertex)),
                     mergedVertices_.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mergedIndices_.size() * sizeof(uint32_t)),
                     mergedIndices_.data(), GL_STREAM_DRAW);
    }
}

void GlRenderer::drawSurface(const DrawItem& d, const RenderFrame& frame, RenderStats& stats) {
    GpuMesh* g = upload(*d.mesh);
    if (!g) return;
    applySurface(d, frame);
    glBindVertexArray(g->vao);
    glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += size_t(g->indexCount / 3);
}

void GlRenderer::applySurface(const DrawItem& d, const RenderFrame& frame) {
    const SurfaceProgram& s = surface_;
    glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(d.model)));
    glUniformMatrix4fv(s.model, 1, GL_FALSE, glm::value_ptr(d.model));
    glUniformMatrix3fv(s.normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
    glUniform4fv(s.albedo, 1, glm::value_ptr(d.albedo));
    Vec3 emission = rgb(d.emission);
    glUniform3fv(s.emission, 1, glm::value_ptr(emission));
    glUniform1i(s.lit, d.lit ? 1 : 0);
    glUniform1f(s.specular, d.specular);
    glUniform1i(s.receiveShadows, d.receiveShadows ? 1 : 0);
    // The point lights whose reach touches this draw, brightest first, at most four.
    std::array<Vec4, kMaxPointLightsPerDraw> pos{};
    std::array<Vec3, kMaxPointLightsPerDraw> col{};
    int count = 0;
    if (d.lit) {
        for (const PointLight& p : frame.pointLights) {
            if (p.range <= 0.f || p.intensity <= 0.f) continue;
            if (d.worldBounds.distanceTo(p.position) > p.range) continue;
            Vec3 c = rgb(p.color);
            Vec3 cl = c * c * p.intensity;  // light colours are authored like surface colours
            if (count < kMaxPointLightsPerDraw) {
                pos[count] = Vec4(p.position, p.range);
                col[count++] = cl;
            } else {
                auto dim = std::min_element(col.begin(), col.end(), [](const Vec3& a, const Vec3& b) {
                    return a.x + a.y + a.z < b.x + b.y + b.z;
                });
                if (cl.x + cl.y + cl.z > dim->x + dim->y + dim->z) {
                    pos[dim - col.begin()] = Vec4(p.position, p.range);
                    *dim = cl;
                }
            }
        }
    }
    glUniform1i(s.pointCount, count);
    if (count > 0) {
        glUniform4fv(s.pointPos, count, glm::value_ptr(pos[0]));
        glUniform3fv(s.pointColor, count, glm::value_ptr(col[0]));
    }
}

void GlRenderer::drawSprites(const std::vector<SpriteVertex>& verts, bool additive,
                             float softStart, const Mat4& viewProj, RenderStats& stats) {
    if (verts.empty()) return;
    glUseProgram(spriteProgram_);
    glUniformMatrix4fv(spriteViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1f(spriteSoft_, softStart);
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteVbo_);
    size_t bytes = verts.size() * sizeof(SpriteVertex);
    if (bytes > spriteCapacity_) {
        spriteCapacity_ = std::max(bytes, spriteCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), verts.data());
    glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(verts.size()));
    ++stats.drawCalls;
}

void GlRenderer::cameraPass(const RenderFrame& frame, const CameraPass& pass, const Mat4& lightVP,
                            bool shadows, RenderStats& stats) {
    const CameraView& cam = pass.view;
    int w = outputWidth(), h = outputHeight();
    GLint x = GLint(std::max(0.f, cam.pixelRect.x)), y = GLint(std::max(0.f, cam.pixelRect.y));
    GLsizei vw = GLsizei(std::min(cam.pixelRect.width, float(w - x)));
    GLsizei vh = GLsizei(std::min(cam.pixelRect.height, float(h - y)));
    if (vw <= 0 || vh <= 0) return;
    glViewport(x, y, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, vw, vh);
    glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.f);
    glClear((pass.clearColor ? GL_COLOR_BUFFER_BIT : 0) | GL_DEPTH_BUFFER_BIT);

    Mat4 viewProj = cam.viewProjection();
    const SurfaceProgram& s = surface_;
    const RenderEnvironment& env = frame.environment;
    glUseProgram(s.id);
    glUniformMatrix4fv(s.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(s.lightVP, 1, GL_FALSE, glm::value_ptr(lightVP));
    glUniform3fv(s.camPos, 1, glm::value_ptr(cam.position));
    glUniform1i(s.sunOn, frame.hasSun ? 1 : 0);
    Vec3 sunDir = Normalized(frame.sun.direction);
    Vec3 sunColor = rgb(frame.sun.color);
    sunColor *= sunColor * frame.sun.intensity;
    glUniform3fv(s.sunDir, 1, glm::value_ptr(sunDir));
    glUniform3fv(s.sunColor, 1, glm::value_ptr(sunColor));
    glUniform1i(s.shadowOn, shadows ? 1 : 0);
    glUniform1f(s.shadowStrength, Clamp01(frame.sun.shadowStrength));
    glUniform1f(s.shadowTexel, 1.f / kShadowMapSize);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glUniform1i(s.shadowMap, 0);
    Vec3 sky = rgb(env.ambientSky), ground = rgb(env.ambientGround);
    sky *= sky;
    ground *= ground;
    glUniform3fv(s.ambientSky, 1, glm::value_ptr(sky));
    glUniform3fv(s.ambientGround, 1, glm::value_ptr(ground));
    glUniform1i(s.fogOn, env.fog ? 1 : 0);
    Vec3 fog = rgb(env.fogColor);
    glUniform3fv(s.fogColor, 1, glm::value_ptr(fog));
    glUniform2f(s.fogRange, env.fogStart, env.fogEnd);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes are wound by cross(b - a, c - a) along the outward normal; with the left-handed
    // view that turns clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    queueSurfaces(pass);
    // Near to far: the depth test then rejects hidden pixels before they are shaded, which is
    // most of the fill cost on a software rasteriser.
    std::sort(opaqueScratch_.begin(), opaqueScratch_.end(),
              [](const Queued& a, const Queued& b) { return a.distance < b.distance; });
    for (const Queued& q : opaqueScratch_) {
        if (q.item) {
            drawSurface(*q.item, frame, stats);
            continue;
        }
        const MergedDraw& m = merged_[q.merged];
        applySurface(m.look, frame);
        glBindVertexArray(mergedVao_);
        glDrawElements(GL_TRIANGLES, GLsizei(m.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(m.firstIndex * sizeof(uint32_t)));
        ++stats.drawCalls;
        stats.triangles += m.indexCount / 3;
        stats.batchedItems += m.items;
    }

    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    if (!blendScratch_.empty()) {
        std::sort(blendScratch_.begin(), blendScratch_.end(),
                  [](const Queued& a, const Queued& b) { return a.distance > b.distance; });
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (const Queued& q : blendScratch_) drawSurface(*q.item, frame, stats);
    }
    glDisable(GL_CULL_FACE);

    // Blob shadows: flat discs just above the ground point, under everything else blended.
    spriteScratch_.clear();
    for (const BlobDecal& b : pass.blobs) {
        Vec3 p = b.position + Vec3(0.f, 0.02f, 0.f);
        Vec3 u{b.radius, 0.f, 0.f}, v{0.f, 0.f, b.radius};
        Color c{0.f, 0.f, 0.f, Clamp01(b.opacity)};
        SpriteVertex q[4] = {{p - u - v, {-1, -1}, c}, {p + u - v, {1, -1}, c},
                             {p + u + v, {1, 1}, c}, {p - u + v, {-1, 1}, c}};
        spriteScratch_.insert(spriteScratch_.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    }
    drawSprites(spriteScratch_, false, 0.2f, viewProj, stats);

    // Particles face the camera: corners along its right and up.
    Vec3 right = cam.rotation * kVec3Right, up = cam.rotation * kVec3Up;
    for (const BillboardBatch& batch : pass.billboards) {
        spriteScratch_.clear();
        for (const Billboard& b : batch.sprites) {
            Vec3 r = right * (b.size * 0.5f), u = up * (b.size * 0.5f);
            SpriteVertex q[4] = {{b.position - r - u, {-1, -1}, b.color},
                                 {b.position + r - u, {1, -1}, b.color},
                                 {b.position + r + u, {1, 1}, b.color},
                                 {b.position - r + u, {-1, 1}, b.color}};
            spriteScratch_.insert(spriteScratch_.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
        }
        stats.billboards += int(batch.sprites.size());
        drawSprites(spriteScratch_, batch.additive, 0.45f, viewProj, stats);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

void GlRenderer::screenEffects(const ScreenEffects& fx, RenderStats& stats) {
    float vignette = fx.vignette ? Clamp01(fx.vignetteIntensity) : 0.f;
    float blood = Clamp01(fx.blood);
    if (vignette <= 0.f && blood <= 0.f) return;
    glViewport(0, 0, outputWidth(), outputHeight());
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(screenProgram_);
    glUniform2f(screenSize_, float(outputWidth()), float(outputHeight()));
    glUniform1f(screenVignette_, vignette);
    glUniform1f(screenBlood_, blood);
    glBindVertexArray(screenVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void GlRenderer::drawFrame(const RenderFrame* frame, RenderStats& stats) {
    ++frameNumber_;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, outputWidth(), outputHeight());
    if (!frame || frame->mainCamera >= frame->cameras.size()) {
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        bool shadows = frame->hasSun && frame->sun.shadows && frame->sun.shadowStrength > 0.f;
        Mat4 lightVP{1.f};
        if (shadows) {
            int interval = std::max(1, frame->environment.shadowUpdateInterval);
            Vec3 dir = Normalized(frame->sun.direction);
            Mat4 fitted = fitShadow(*frame);
            bool due = !shadowValid_ || frameNumber_ - shadowFrame_ >= interval ||
                       Dot(dir, shadowDirection_) < 0.9999f || fitted != shadowLightVP_;
            if (due) {
                shadowLightVP_ = fitted;
                shadowPass(*frame, shadowLightVP_, stats);
                shadowValid_ = true;
                shadowFrame_ = frameNumber_;
                shadowDirection_ = dir;
            }
            lightVP = shadowLightVP_;
        } else {
            shadowValid_ = false;
            cacheValid_ = false;
        }
        // Depth texture coordinates: clip -1..1 to 0..1 happens in the shader.
        for (const CameraPass& pass : frame->cameras) cameraPass(*frame, pass, lightVP, shadows, stats);
        screenEffects(frame->effects, stats);
    }
    glBindVertexArray(0);
    glUseProgram(0);
    if (frameNumber_ % 60 == 0) freeUnused();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR && !reportedGlError_) {
        reportedGlError_ = true;  // once: a broken state would otherwise flood the log
        logError("OpenGL error 0x", std::hex, err, " while drawing a frame");
    }
}

bool GlRenderer::readPixels(PixelImage& out) {
    int w = outputWidth(), h = outputHeight();
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    if (glGetError() != GL_NO_ERROR) return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(rows.size());
    size_t stride = size_t(w) * 4;
    for (int y = 0; y < h; ++y)  // GL reads bottom row first
        std::copy_n(&rows[size_t(h - 1 - y) * stride], stride, &out.rgba[size_t(y) * stride]);
    for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace

std::unique_ptr<Renderer> createGlRenderer() {
    auto r = std::make_unique<GlRenderer>();
    if (!r->init()) return nullptr;
    return r;
}

}  // namespace zs
