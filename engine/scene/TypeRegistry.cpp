/*
 * Keeps the process-wide table of component types and sets fields or calls members by name.
 * Building a type goes through newEntry(), then describe() outside the lock, then finish();
 * addName() separately makes it findable for create(). One mutex guards the table's containers.
 * Dispatch walks an object's components and looks the id up in each one's TypeInfo, logging
 * arguments that do not fit.
 */
#include "engine/scene/TypeRegistry.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace zs {
namespace {

struct Registry {
    std::mutex mutex;
    // Held by pointer so a TypeInfo keeps its address as the vector grows; byName and the
    // references handed out rely on that.
    std::vector<std::unique_ptr<TypeInfo>> types;
    std::unordered_map<std::string, const TypeInfo*> byName;
    std::unordered_map<NameId, int> rpcNames;  // how many types registered each RPC name
};

Registry& registry() {
    static Registry* r = new Registry();  // outlives every component, also at exit
    return *r;
}

// Linear, and the first match wins: after inherit() at the start of describe(), a base entry is
// found before a derived one with the same id.
template <typename T> const T* findById(const std::vector<T>& list, NameId id) {
    for (const T& e : list)
        if (e.id == id) return &e;
    return nullptr;
}

std::string argList(const std::vector<const char*>& types) {
    std::string out = "(";
    for (size_t i = 0; i < types.size(); ++i) out += (i ? ", " : "") + std::string(types[i]);
    return out + ")";
}

std::string argList(const std::vector<Value>& values) {
    std::string out = "(";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + std::string(values[i].typeName());
    return out + ")";
}

}  // namespace

const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const CallableInfo* TypeInfo::message(NameId id) const { return messages.empty() ? nullptr : findById(messages, id); }
const RpcInfo* TypeInfo::rpc(NameId id) const { return rpcs.empty() ? nullptr : findById(rpcs, id); }
const CallableInfo* TypeInfo::invokable(NameId id) const {
    return invokables.empty() ? nullptr : findById(invokables, id);
}

TypeInfo& TypeRegistry::newEntry(std::type_index type, std::string name) {
    Registry& r = registry();
    // Released on return, before describe() runs: inherit() in there can build the base type,
    // which locks this non-recursive mutex again.
    std::lock_guard lock(r.mutex);
    r.types.push_back(std::make_unique<TypeInfo>());
    TypeInfo& info = *r.types.back();
    info.type = type;
    info.name = std::move(name);
    return info;
}

void TypeRegistry::addName(const TypeInfo& info, std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // emplace leaves an existing entry alone, so repeating a registration is silent and only a
    // different type under the name warns.
    auto [it, added] = r.byName.emplace(std::string(name), &info);
    if (!added && it->second != &info) {
        logWarning("Component type name \"", name, "\" is already taken; the first registration stays");
    }
}

void TypeRegistry::finish(const TypeInfo& info) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Runs after describe(), when the RPC list is complete. Inherited RPCs were copied into it, so
    // they count for the derived type as well.
    for (const RpcInfo& rpc : info.rpcs) ++r.rpcNames[rpc.id];
}

std::string TypeRegistry::defaultName(const char* mangled) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string full = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // Drop namespaces (and "(anonymous namespace)::"), keep template arguments whole.
    size_t end = full.find('<');
    // Searches backwards from the first '<', so a "::" inside the template arguments is not taken:
    // in a::B<c::D> the '<' is at 4, the match at 1, and the result is B<c::D>.
    size_t cut = full.rfind("::", end == std::string::npos ? std::string::npos : end);
    return cut == std::string::npos ? full : full.substr(cut + 2);
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(std::string(name));
    return it == r.byName.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::create(std::string_view name) {
    const TypeInfo* info = find(name);
    return info && info->create ? info->create() : nullptr;
}

bool TypeRegistry::isRpc(Name name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.rpcNames.count(name.id()) > 0;
}

bool TypeRegistry::dispatchRpc(Object& target, Name name, const std::vector<Value>& args) {
    bool handled = false;
    // A call may change the component list. Fixing the count keeps components appended meanwhile
    // out of this dispatch, and rechecking the current size stops the index running past a
    // shortened list.
    const size_t n = target.components().size();
    for (size_t i = 0; i < n && i < target.components().size(); ++i) {
        Component& c = *target.components()[i];
        if (c.isDestroyed()) continue;
        const RpcInfo* rpc = c.typeInfo().rpc(name.id());
        if (!rpc) continue;
        if (rpc->call(c, args)) handled = true;
        else
            logError("RPC \"", name.text(), "\" to \"", target.name(), "\" (", c.typeName(), ") expects ",
                     argList(rpc->argTypes), ", got ", argList(args));
    }
    return handled;
}

bool TypeRegistry::callOperation(Object& target, Name name, const Value& arg) {
    bool handled = false;
    const size_t n = target.components().size();
    for (size_t i = 0; i < n && i < target.components().size(); ++i) {
        Component& c = *target.components()[i];
        if (c.isDestroyed()) continue;
        const CallableInfo* op = c.typeInfo().invokable(name.id());
        // Messages are tried only when no invokable has the id; an invokable that rejects the
        // argument does not fall back to one.
        if (!op) op = c.typeInfo().message(name.id());
        if (!op) continue;
        if (op->call(c, arg)) handled = true;
        else
            logError("Operation \"", name.text(), "\" on \"", target.name(), "\" (", c.typeName(),
                     ") expects ", op->argType, ", got ", arg.typeName());
    }
    return handled;
}

bool TypeRegistry::setField(Component& component, std::string_view field, const Value& value) {
    const FieldInfo* f = component.typeInfo().field(field);
    if (!f) {
        logError("Unknown field \"", field, "\" of ", component.typeName());
        return false;
    }
    // set() converts first and assigns only on success, so on failure the field keeps its value.
    if (!f->set(component, value)) {
        logError("Field \"", field, "\" of ", component.typeName(), " expects ", f->typeName, ", got ",
                 value.typeName());
        return false;
    }
    return true;
}

}  // namespace zs
