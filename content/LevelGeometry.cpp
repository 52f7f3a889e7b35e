/*
 * Reads the "geometry" section of a scene's JSON into a flat list of pieces, tolerating mistakes
 * where it can. read() loads the file and passes the text to parse(), which walks the sections and
 * lets readPiece() check and convert each entry. A bad entry is dropped with a warning and the
 * rest still load. Only an unopenable file or text that is not a JSON object gives nullopt; a
 * scene without geometry gives an empty list.
 */
#include "content/LevelGeometry.h"

#include "content/SurfaceMaterial.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace zs {

namespace {

using Json = nlohmann::json;

constexpr float kMaxExtent = 10000.f;  // keeps a damaged file from asking for absurd meshes
constexpr int kMaxCells = 256;

// Rejects NaN and infinities as well as magnitudes above the limit.
bool finite(float v) { return std::isfinite(v) && std::fabs(v) <= kMaxExtent; }

// A missing key, a wrong type and an out-of-range value all give nullopt, so value_or() at the
// callers treats a bad number like an absent one, without a warning.
std::optional<float> number(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    const float v = it->get<float>();
    return finite(v) ? std::optional<float>(v) : std::nullopt;
}

// The array must have exactly N entries, and one bad entry rejects the whole vector.
template <int N>
std::optional<glm::vec<N, float>> vec(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_array() || it->size() != N) return std::nullopt;
    glm::vec<N, float> out{};
    for (int i = 0; i < N; ++i) {
        if (!(*it)[i].is_number()) return std::nullopt;
        out[i] = (*it)[i].get<float>();
        if (!finite(out[i])) return std::nullopt;
    }
    return out;
}

bool positive(const Vec3& s) { return s.x > 0.f && s.y > 0.f && s.z > 0.f; }

// An absent key takes the fallback silently and a non-string takes it with a warning. An unknown
// name becomes "concrete" instead, even for ground, whose fallback is "dirt".
std::string surface(const Json& j, const char* key, const std::string& fallback, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) {
        logWarning(where, ": \"", key, "\" is not a name, using \"", fallback, "\"");
        return fallback;
    }
    std::string name = it->get<std::string>();
    if (!SurfaceMaterial::find(name)) {
        logWarning(where, ": unknown surface material \"", name, "\", using \"concrete\"");
        return "concrete";
    }
    return name;
}

// One entry of a section: false (with a warning) when it is unusable.
bool readPiece(const Json& e, LevelPieceKind kind, const std::string& where, LevelPiece& p) {
    if (!e.is_object()) {
        logWarning(where, ": not an object, skipped");
        return false;
    }
    p.kind = kind;
    p.material = surface(e, "material", kind == LevelPieceKind::Ground ? "dirt" : "concrete", where);
    p.yaw = number(e, "rotation").value_or(0.f);
    switch (kind) {
    case LevelPieceKind::Ground: {
        auto size = vec<2>(e, "size");
        if (!size || size->x <= 0.f || size->y <= 0.f) {
            logWarning(where, ": ground needs \"size\": [width, depth] above 0, skipped");
            return false;
        }
        p.position = vec<3>(e, "position").value_or(Vec3(0.f));
        // Ground is flat: the second number of "size" is its depth along z, and the height is 0.
        p.size = {size->x, 0.f, size->y};
        // Clamped before the cast, which drops fractions: 0 gives 1, 3.7 gives 3 and 500 gives
        // 256. A value above kMaxExtent has already been refused by number() and gives 1.
        p.cells = static_cast<int>(Clamp(number(e, "cells").value_or(1.f), 1.f, float(kMaxCells)));
        return true;
    }
    case LevelPieceKind::Wall: {
        auto from = vec<2>(e, "from");
        auto to = vec<2>(e, "to");
        const float height = number(e, "height").value_or(2.5f);
        const float thickness = number(e, "thickness").value_or(0.3f);
        const float base = number(e, "y").value_or(0.f);
        if (!from || !to || height <= 0.f || thickness <= 0.f) {
            logWarning(where, ": wall needs \"from\" and \"to\" ([x, z]) and a height and thickness above 0, skipped");
            return false;
        }
        // These 2D points hold [x, z], so d.y is the distance along world z.
        const Vec2 d = *to - *from;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Coinciding ends would leave the wall with no length and no direction to turn to.
        if (length <= 0.f) {
            logWarning(where, ": wall from and to are the same point, skipped");
            return false;
        }
        const Vec2 mid = (*from + *to) * 0.5f;
        p.position = {mid.x, base, mid.y};
        p.size = {thickness, height, length};
        // Length lies along the wall's local z, so yaw is measured from +z towards +x and replaces
        // any "rotation" read above. From [0, 0] to [3, 0] gives length 3, centre x 1.5 and yaw
        // 90; from [0, 0] to [0, 4] gives yaw 0.
        p.yaw = std::atan2(d.x, d.y) / kDeg2Rad;
        return true;
    }
    case LevelPieceKind::Building:
    case LevelPieceKind::Ramp:
    case LevelPieceKind::Prop: {
        auto size = vec<3>(e, "size");
        if (!size || !positive(*size)) {
            logWarning(where, ": needs \"size\": [x, y, z] above 0, skipped");
            return false;
        }
        p.size = *size;
        p.position = vec<3>(e, "position").value_or(Vec3(0.f));
        if (kind == LevelPieceKind::Building) {
            // The walls' material is the fallback, so p.material must have been read first.
            p.roof = surface(e, "roof", p.material, where);
            auto w = e.find("windows");
            // Only a JSON true turns windows on; 1 or "true" counts as off.
            p.windows = w != e.end() && w->is_boolean() && w->get<bool>();
        }
        if (kind == LevelPieceKind::Prop) {
            auto s = e.find("shape");
            // A missing or non-string shape becomes a box, whereas an unknown shape name drops the
            // prop.
            const std::string shape = s != e.end() && s->is_string() ? s->get<std::string>() : "box";
            if (shape == "box") p.shape = PropShape::Box;
            else if (shape == "cylinder") p.shape = PropShape::Cylinder;
            else if (shape == "sphere") p.shape = PropShape::Sphere;
            else {
                logWarning(where, ": unknown prop shape \"", shape, "\", skipped");
                return false;
            }
        }
        return true;
    }
    }
    return false;
}

}  // namespace

std::optional<LevelGeometry> LevelGeometry::parse(std::string_view sceneText, const std::string& origin) {
    // The last argument turns exceptions off, so malformed text yields a discarded value, tested
    // below.
    Json root = Json::parse(sceneText.begin(), sceneText.end(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        logError("Cannot read level geometry from ", origin, ": not a JSON object");
        return std::nullopt;
    }
    LevelGeometry out;
    auto geo = root.find("geometry");
    if (geo == root.end()) return out;
    if (!geo->is_object()) {
        logWarning(origin, ": \"geometry\" is not an object, no level geometry");
        return out;
    }
    struct Section {
        const char* key;
        LevelPieceKind kind;
    };
    // The section order here fixes the order of the pieces, whatever the order in the file;
    // LevelBuilder derives each piece's shade from that position.
    constexpr Section kSections[] = {{"ground", LevelPieceKind::Ground},
                                     {"walls", LevelPieceKind::Wall},
                                     {"buildings", LevelPieceKind::Building},
                                     {"ramps", LevelPieceKind::Ramp},
                                     {"props", LevelPieceKind::Prop}};
    for (const Section& s : kSections) {
        auto it = geo->find(s.key);
        if (it == geo->end()) continue;
        // A single ground slab may be written without the list around it.
        const Json list = it->is_array() ? *it : Json::array({*it});
        for (size_t i = 0; i < list.size(); ++i) {
            LevelPiece p;
            // Names the entry in warnings by its place in the file, such as "geometry.walls[2]",
            // counting skipped entries too.
            const std::string where = origin + " geometry." + s.key + "[" + std::to_string(i) + "]";
            if (readPiece(list[i], s.kind, where, p)) out.pieces.push_back(std::move(p));
        }
    }
    return out;
}

std::optional<LevelGeometry> LevelGeometry::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("Cannot open scene file ", path);
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path);
}

}  // namespace zs
