#include "engine/Camera.h"
#include "engine/ComponentRegistry.h"

namespace bb {

void RegisterEngineComponents()
{
    auto& r = ComponentRegistry::Get();
    r.Register<Camera>();
}

} // namespace bb
