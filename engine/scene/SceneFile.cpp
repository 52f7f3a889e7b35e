/*
 * Turns JSON scene text into live objects. parse checks only the outer shape and keeps the
 * "objects" array, so mistakes inside an entry show up later, when build reaches it. Builder then
 * walks each entry from parent to child: it makes the object, fills it in, adds components and
 * recurses. Activation stays held for the whole walk, so no object wakes with half its fields set.
 */
#include "engine/scene/SceneFile.h"

#include "engine/core/Log.h"
#include "engine/scene/Engine.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace zs {

using Json = nlohmann::json;

// Defined here so that users of the header need not include the JSON library. After parse,
// `objects` is an array.
struct SceneFile::Data {
    Json objects;
    std::string origin;
};

namespace {

// Scene-file values become Values; fields then take what fits (see FieldConvert.h).
Value toValue(const Json& j) {
    // The order matters: is_number is also true for integers, so the integer test must come before
    // the float one.
    if (j.is_boolean()) return Value(j.get<bool>());
    if (j.is_number_integer()) return Value(static_cast<int32_t>(j.get<int64_t>()));
    if (j.is_number()) return Value(j.get<float>());
    if (j.is_string()) return Value(j.get<std::string>());
    // null and nested JSON objects have no matching kind and give an empty Value.
    if (!j.is_array()) return Value();
    // Each flag starts true and is cleared by the first element that does not fit: [1, 2.5] clears
    // allInt but keeps allNum.
    bool allInt = true, allNum = true, allStr = true, allBool = true, allVec3 = true, allQuat = true;
    for (const Json& e : j) {
        allInt &= e.is_number_integer();
        allNum &= e.is_number();
        allStr &= e.is_string();
        allBool &= e.is_boolean();
        bool numArray = e.is_array() && std::all_of(e.begin(), e.end(), [](const Json& x) { return x.is_number(); });
        allVec3 &= numArray && e.size() == 3;
        allQuat &= numArray && e.size() == 4;
    }
    // Integers are tried before numbers, so [1, 2] is an int list and [1, 2.5] a float list. An
    // empty array leaves every flag true and is taken as an empty int list.
    if (j.empty() || allInt) {
        std::vector<int32_t> v;
        for (const Json& e : j) v.push_back(static_cast<int32_t>(e.get<int64_t>()));
        return Value(std::move(v));
    }
    if (allNum) return Value(j.get<std::vector<float>>());
    if (allStr) return Value(j.get<std::vector<std::string>>());
    if (allBool) return Value(j.get<std::vector<bool>>());
    // Only a list of triples gets here, such as [[0, 0, 1], [1, 0, 0]]. A flat [0, 0, 1] has
    // already left as three ints.
    if (allVec3) {
        std::vector<Vec3> v;
        for (const Json& e : j) v.emplace_back(e[0].get<float>(), e[1].get<float>(), e[2].get<float>());
        return Value(std::move(v));
    }
    // The file puts w last but Quat takes it first, so e[3] leads: [0, 0, 0, 1] is the identity.
    if (allQuat) {
        std::vector<Quat> v;
        for (const Json& e : j)
            v.push_back(Normalized(Quat(e[3].get<float>(), e[0].get<float>(), e[1].get<float>(), e[2].get<float>())));
        return Value(std::move(v));
    }
    // Mixed lists such as [1, "a"], or rows of differing length, give an empty Value.
    return Value();
}

// Leaves `out` untouched on failure, which lets a caller try another form or keep the old value.
bool readVec3(const Json& j, Vec3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const Json& e : j)
        if (!e.is_number()) return false;
    out = Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    return true;
}

// The length picks the form: three numbers are Euler degrees, four are x, y, z, w and get
// normalized.
bool readRotation(const Json& j, Quat& out) {
    Vec3 e;
    if (readVec3(j, e)) {
        out = Euler(e);
        return true;
    }
    if (!j.is_array() || j.size() != 4) return false;
    for (const Json& x : j)
        if (!x.is_number()) return false;
    out = Normalized(Quat(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
    return true;
}

class Builder {
public:
    // Bounds the recursion of build. Top-level entries have depth 0, so depth 64 is still built
    // and 65 is logged and dropped with its children.
    static constexpr int kMaxDepth = 64;

    // Both arguments are kept by reference and must outlive the Builder.
    Builder(Scene& scene, const std::string& origin) : scene_(scene), origin_(origin) {}

    void build(const Json& j, Transform* parent, int depth = 0) {
        if (!j.is_object()) {
            logError(origin_, ": an object entry must be a JSON object");
            return;
        }
        if (depth > kMaxDepth) {
            logError(origin_, ": objects nested deeper than ", kMaxDepth, " levels are skipped");
            return;
        }
        std::string name = "Object";
        if (auto n = j.find("name"); n != j.end()) {
            if (n->is_string()) name = n->get<std::string>();
            else logError(origin_, ": an object name must be a string");
        }
        Object* obj = nullptr;
        // An unknown template is logged, then the entry falls through to a plain object, so its
        // components and children still load.
        if (auto t = j.find("template"); t != j.end() && t->is_string()) {
            const Templates::Builder* b = scene_.engine().templates().find(t->get<std::string>());
            if (b) {
                obj = &(*b)(scene_);
                // The template makes its tree without knowing the parent. Passing false keeps its
                // local placement, now read relative to that parent.
                if (parent) obj->transform().setParent(parent, false);
                obj->setName(name);
            } else {
                logError(origin_, ": unknown template \"", t->get<std::string>(), "\" for \"", name, "\"");
            }
        }
        if (!obj) obj = &scene_.createObject(name, parent);
        if (auto tag = j.find("tag"); tag != j.end() && tag->is_string()) obj->setTag(tag->get<std::string>());
        if (auto layer = j.find("layer"); layer != j.end()) {
            if (layer->is_number_integer()) obj->setLayer(layer->get<int>());
            else logError(origin_, ": layer of \"", name, "\" must be an integer");
        }
        if (auto tr = j.find("transform"); tr != j.end() && tr->is_object()) transform(*obj, *tr);
        if (auto comps = j.find("components"); comps != j.end() && comps->is_array())
            for (const Json& c : *comps) component(*obj, c);
        if (auto kids = j.find("children"); kids != j.end() && kids->is_array())
            for (const Json& c : *kids) build(c, &obj->transform(), depth + 1);
        // Applied after components and children exist. Without the key, the object's flag stays as
        // creation or the template left it.
        if (auto active = j.find("active"); active != j.end() && active->is_boolean())
            obj->setActive(active->get<bool>());
    }

private:
    // Values are local to the parent. Each key stands alone: a bad position is logged while
    // rotation and scale still apply, and a missing key keeps the template's value.
    void transform(Object& obj, const Json& j) {
        Transform& t = obj.transform();
        Vec3 v;
        Quat q;
        if (auto p = j.find("position"); p != j.end()) {
            if (readVec3(*p, v)) t.setLocalPosition(v);
            else logError(origin_, ": position of \"", obj.name(), "\" must be [x, y, z]");
        }
        if (auto r = j.find("rotation"); r != j.end()) {
            if (readRotation(*r, q)) t.setLocalRotation(q);
            else logError(origin_, ": rotation of \"", obj.name(), "\" must be [x, y, z] degrees or [x, y, z, w]");
        }
        if (auto s = j.find("scale"); s != j.end()) {
            if (readVec3(*s, v)) t.setLocalScale(v);
            else logError(origin_, ": scale of \"", obj.name(), "\" must be [x, y, z]");
        }
    }

    void component(Object& obj, const Json& j) {
        // contains must come before the lookup, because operator[] on a const object requires the
        // key to exist.
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            logError(origin_, ": a component of \"", obj.name(), "\" needs a \"type\"");
            return;
        }
        const std::string type = j["type"].get<std::string>();
        const TypeInfo* info = TypeRegistry::find(type);
        Component* c = nullptr;
        // A live component of the same type is reused, so an entry can adjust what the template
        // added.
        if (info)
            for (auto& existing : obj.components())
                if (&existing->typeInfo() == info && !existing->isDestroyed()) {
                    c = existing.get();
                    break;
                }
        if (!c) c = obj.addComponent(type);
        if (!c) return;
        if (auto fields = j.find("fields"); fields != j.end() && fields->is_object())
            for (auto it = fields->begin(); it != fields->end(); ++it)
                TypeRegistry::setField(*c, it.key(), toValue(it.value()));
    }

    Scene& scene_;
    const std::string& origin_;
};

}  // namespace

SceneFile::SceneFile() : data_(std::make_unique<Data>()) {}
SceneFile::~SceneFile() = default;

std::shared_ptr<SceneFile> SceneFile::parse(std::string_view text, const std::string& origin) {
    // With exceptions turned off, bad syntax yields a discarded value, tested next.
    Json root = Json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        logError("Scene data ", origin, " is not valid JSON");
        return nullptr;
    }
    if (!root.is_object() || !root.contains("objects") || !root["objects"].is_array()) {
        logError("Scene data ", origin, " has no \"objects\" list");
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<SceneFile> file(new SceneFile());
    file->data_->objects = std::move(root["objects"]);
    file->data_->origin = origin;
    return file;
}

std::shared_ptr<SceneFile> SceneFile::read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("Cannot read scene data ", path);
        return nullptr;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str(), path);
}

size_t SceneFile::rootCount() const { return data_->objects.size(); }

void SceneFile::build(Scene& scene, size_t first, size_t count) const {
    // Fields are set before awake: hold activation while building (nests with a load's hold).
    scene.holdActivation();
    Builder builder(scene, data_->origin);
    // The range is clipped to the list: with 10 entries, first 8 and count 4 build entries 8 and
    // 9.
    for (size_t i = first; i < first + count && i < data_->objects.size(); ++i) {
        // The try sits inside the loop so that a JSON exception ends one entry and the next ones
        // still get built.
        try {
            builder.build(data_->objects[i], nullptr);
        } catch (const Json::exception& e) {  // a value of an unexpected kind: skip the entry
            logError(data_->origin, ": object entry ", i, " skipped: ", e.what());
        }
    }
    scene.releaseActivation();
}

}  // namespace zs
