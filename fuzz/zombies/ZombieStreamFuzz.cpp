// A zombie's object stream and peer messages as a hostile peer could send them: a sequence of
// packets of typed values in any order, count and range, each followed by a frame, reaches a
// fresh replica of the game's own zombie; some packets carry one of the zombie's peer messages
// with those values as arguments instead. Nothing may crash, and the body must stay finite. The
// replica and its scene are made anew per input (only the engine with its synthesised content is
// kept, for speed), so a finding replays from its input alone.
#include "fuzz/player/SurvivorStreamFuzzInput.h"

#include "content/ContentModule.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Engine.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeRegistry.h"
#include "net/NetStream.h"
#include "net/NetView.h"
#include "net/RoomClient.h"
#include "net/ValueConvert.h"
#include "zombies/ZombieManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr const char* kMessages[] = {"RPC_SetAnimVariant", "RPC_AttackedByFire", "RPC_SetDead"};

}  // namespace

zs::Engine* gEngine = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zs::Log::setQuiet(true);
    gEngine = new zs::Engine;
    zs::AudioSystem::install(*gEngine, true);
    zs::registerContent(*gEngine);
    zs::RoomClient::install(*gEngine);  // not connected: views of actor 2 are replicas
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zs;
    Engine& engine = *gEngine;
    Scene& scene = engine.scenes().createScene("zombie_stream_fuzz");
    scene.createObject("Ground").addComponent<BoxCollider>().setSize({200.f, 1.f, 200.f});
    Object* root = scene.instantiate("ZMan_mult_mob");
    if (!root) __builtin_trap();
    root->transform().setPosition({0.f, 0.5f, 0.f});
    NetView* view = root->getComponent<NetView>();
    ZombieManager* z = root->getComponentInChildren<ZombieManager>(true);
    if (!view || !z) __builtin_trap();
    view->assign(2 * kIdsPerActor + 1, 2, 0, {});
    engine.runFrame(1.f / 60.f);

    fuzzing::StreamBytes r{data, size};
    for (size_t i = 0; i < 64 && r.n > 0; ++i) {
        uint8_t kind = 0;
        r.take(&kind, 1);
        NetArray packet = fuzzing::nextStreamPacket(r);
        if (kind % 4 == 3) {
            // The peer message as the room client hands it over: the arguments that can travel.
            std::vector<Value> args;
            std::string why;
            for (const NetValue& v : packet)
                if (auto value = toValue(v, why)) args.push_back(std::move(*value));
            TypeRegistry::dispatchRpc(*root, Name(kMessages[(kind / 4) % 3]), args);
        } else {
            NetStream in(std::move(packet));
            z->readStream(in);
        }
        engine.runFrame(1.f / 60.f);
        for (const auto& body : z->bodies)
            if (const RigidBody* rb = body.get(); rb && !fuzzing::finitePosition(rb->position())) __builtin_trap();
    }
    engine.scenes().unload(scene);
    engine.runFrame(1.f / 60.f);
    return 0;
}
