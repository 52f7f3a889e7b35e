// Level files come from disk: any text must parse to pieces or a logged refusal, and every piece
// that parses must build into a mesh without crashing or asking for unbounded memory.
#include "content/LevelGeometry.h"
#include "content/LevelPieceMesh.h"
#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zs::Log::setQuiet(true);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto geometry = zs::LevelGeometry::parse(text, "fuzz");
    if (!geometry) return 0;
    for (const zs::LevelPiece& piece : geometry->pieces) {
        zs::MeshBuilder mesh, roof, windows;
        zs::LevelPieceMesh::append(piece, mesh, {1.f, 1.f, 1.f, 1.f}, &roof, &windows);
    }
    return 0;
}
