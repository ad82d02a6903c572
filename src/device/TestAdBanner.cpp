/*
 * Builds a banner strip from a template and drives it through a Ref to its node. Create fills in
 * the node, unit and click handler before it writes the first caption, which needs the first two.
 * The later calls look the node up again and do nothing, or report not visible, once it has gone.
 */
#include "device/TestAdBanner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Templates.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"

#include <fmt/format.h>

namespace bb {

std::unique_ptr<TestAdBanner> TestAdBanner::Create(GameObject* parent, const std::string& network,
                                                   const std::string& unitId, Edge edge, std::function<void()> onClick)
{
    GameObject* node = Templates::Instantiate("Device/TestAdBanner", parent);
    if (!node) {
        Log::Error("TestAds {}: no banner strip for {} (Device/TestAdBanner is missing)", network, unitId);
        return nullptr;
    }
    std::unique_ptr<TestAdBanner> banner(new TestAdBanner());
    banner->mNode = node;
    banner->mUnitId = unitId;
    banner->mOnClick = std::move(onClick);
    // With both anchors and the pivot at 1 the strip hangs from the parent's top edge; a bottom
    // strip keeps the template's layout.
    if (edge == Edge::Top) {
        RectData& r = node->GetRectData();
        r.anchorMin.y = r.anchorMax.y = 1;
        r.pivot.y = 1;
    }
    if (Button* button = node->GetComponent<Button>()) {
        // The listener keeps a plain pointer to the banner, whose heap address stays the same when
        // the unique_ptr is moved.
        TestAdBanner* self = banner.get();
        button->onClick.AddListener(
            [self] {
                if (self->mOnClick)
                    self->mOnClick();
            },
            "TestAd.BannerClick");
    }
    if (GameObject* name = node->Find("Network"))
        if (Text* text = name->GetComponent<Text>())
            text->SetText(network);
    banner->SetCreative(1);
    return banner;
}

TestAdBanner::~TestAdBanner()
{
    if (GameObject* node = mNode.Get())
        GameObject::Destroy(node);
}

void TestAdBanner::SetVisible(bool visible)
{
    if (GameObject* node = mNode.Get())
        node->SetActive(visible);
}

bool TestAdBanner::IsVisible() const
{
    // A hidden parent also makes this false, whatever SetVisible was last given.
    GameObject* node = mNode.Get();
    return node && node->ActiveInHierarchy();
}

void TestAdBanner::SetCreative(int number)
{
    GameObject* node = mNode.Get();
    GameObject* detail = node ? node->Find("Detail") : nullptr;
    Text* text = detail ? detail->GetComponent<Text>() : nullptr;
    if (!text)
        return;
    // A unit id can be long ("ca-app-pub-.../...."): its end tells units apart, and the line
    // must stay clear of the Open mark.
    constexpr size_t kShown = 24;
    std::string unit = mUnitId.empty() ? "(no unit)" : mUnitId;
    if (unit.size() > kShown) {
        // Lengths are in bytes. A 30-byte id starts at 30 - 23 = 7, so its last 23 bytes follow
        // the ellipsis; an id of 24 bytes is shown whole.
        size_t from = unit.size() - (kShown - 1);
        while (from < unit.size() && (static_cast<unsigned char>(unit[from]) & 0xC0) == 0x80)
            ++from; // never start inside a character
        unit = "\u2026" + unit.substr(from);
    }
    text->SetText(fmt::format("Banner \u00b7 {} \u00b7 ad #{}", unit, number));
}

} // namespace bb
