#pragma once

#include "monetisation/AdBase.h"

namespace bb {

// The "ironsrc" network is a name only: the phone offers no SDK for it, so its adapter reads its
// priorities and ids like every other and never loads or shows anything.
class AdIronSrc : public AdBase {
public:
    std::string ToString() const override { return "ironsrc"; }
};

} // namespace bb
