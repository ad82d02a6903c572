#pragma once

namespace bb {

// Registers the cross-promotion's components (the catalogue, the promotion dialogs, the
// more-games list and its rows, the gift icon) and the operations their layouts bind.
void RegisterPromotionComponents();

} // namespace bb
