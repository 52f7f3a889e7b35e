// What a component implements to be part of its object's stream: the owner writes its state at
// the send rate, replicas read it. The NetView calls observed components in a fixed order.
#pragma once

#include "net/NetStream.h"

namespace zs {

class NetObserved {
public:
    virtual ~NetObserved() = default;
    /// On the owner: append this component's state.
    virtual void writeStream(NetStream& stream) = 0;
    /// On a replica: read what the owner's writeStream appended, in the same order.
    virtual void readStream(NetStream& stream) = 0;
};

}  // namespace zs
