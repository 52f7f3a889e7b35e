/*
 * Stores the layer names and a collision matrix with one 32-bit row per layer, where bit b of row
 * a says that a collides with b. Both halves of the matrix are written together, so the answer is
 * the same in either order. Numbers out of range are caught before they index a table or shift a
 * bit.
 */
#include "engine/physics/Layers.h"

#include "engine/core/Log.h"

namespace zs {

namespace {
bool inRange(int layer) { return layer >= 0 && layer < Layers::kCount; }
// name() returns a reference, so its empty answer needs a string that outlives the call.
const std::string kNoName;
}  // namespace

Layers::Layers() {
    // Slot numbers of the built-in layers follow the component engine the content was made for;
    // game layers start at 8.
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[4] = "Water";
    names_[5] = "UI";
    names_[8] = "Player";
    names_[9] = "Enemy";
    names_[10] = "noCollision";
    names_[11] = "radarTrigger";
    matrix_.fill(kAllLayers);
}

const Layers& Layers::defaults() {
    static const Layers table;
    return table;
}

const std::string& Layers::name(int layer) const {
    return inRange(layer) ? names_[layer] : kNoName;
}

int Layers::nameToLayer(std::string_view name) const {
    // Free slots hold empty names; without this test an empty name would match slot 3, the first
    // free one.
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (names_[i] == name) return i;
    return -1;
}

bool Layers::setName(int layer, std::string name) {
    if (!inRange(layer)) {
        logError("Layer number must be between 0 and 31, got ", layer);
        return false;
    }
    // An empty name finds nothing here, so several slots can be free at once; giving a layer its
    // present name also passes.
    int existing = nameToLayer(name);
    if (existing >= 0 && existing != layer) {
        logError("Layer name \"", name, "\" is already used by layer ", existing);
        return false;
    }
    names_[layer] = std::move(name);
    return true;
}

uint32_t Layers::mask(std::initializer_list<std::string_view> names) const {
    // "Default" and "Water" are bits 0 and 4, giving 1 + 16 = 17.
    uint32_t m = 0;
    for (std::string_view n : names) {
        int layer = nameToLayer(n);
        if (layer < 0)
            logWarning("Unknown layer name \"", n, "\" left out of the mask");
        else
            m |= 1u << layer;
    }
    return m;
}

bool Layers::collides(int a, int b) const {
    if (!inRange(a) || !inRange(b)) return false;
    return (matrix_[a] >> b) & 1u;
}

void Layers::setCollision(int a, int b, bool collide) {
    if (!inRange(a) || !inRange(b)) {
        logError("Layer number must be between 0 and 31, got ", a, " and ", b);
        return;
    }
    if (collide) {
        matrix_[a] |= 1u << b;
        matrix_[b] |= 1u << a;
    } else {
        // Parting layers 8 and 9 clears bit 9 of row 8 and bit 8 of row 9.
        matrix_[a] &= ~(1u << b);
        matrix_[b] &= ~(1u << a);
    }
}

uint32_t Layers::collisionMask(int layer) const { return inRange(layer) ? matrix_[layer] : 0u; }

}  // namespace zs
