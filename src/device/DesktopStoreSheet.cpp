/*
 * Shows a store page for one package on a device sheet and passes an install on through the hooks.
 * Open stores the package id and referrer, and Refresh draws the whole page from those two fields,
 * so moving to another page means replacing them and refreshing. The button handlers read the same
 * fields when pressed. Install and Close do nothing unless the page is open, and Install ends by
 * closing it.
 */
#include "device/DesktopStoreSheet.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Text.h"
#include "engine/ui/Button.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace bb {

namespace {

// Long texts from a link are cut for the page, never wrapped off the sheet.
std::string Shortened(const std::string& text, size_t limit)
{
    // The limit is in bytes and includes the dots: a 25-byte name with limit 18 keeps 15 bytes
    // plus "...".
    if (text.size() <= limit)
        return text;
    return text.substr(0, limit - 3) + "...";
}

// The app tile's colour, the same for an id every time.
Color TileColourOf(const std::string& packageId)
{
    // An FNV-1a hash with wrapping 32-bit arithmetic. std::hash would not do, since its values may
    // differ between standard libraries.
    uint32_t hash = 2166136261u;
    for (unsigned char c : packageId)
        hash = (hash ^ c) * 16777619u;
    // Converts HSV to RGB, with the hue scaled to 0 up to but not including 6 so that its whole
    // part picks the sector. A remainder of 90 gives hue 1.5 and sector 1; c is 0.451, x is 0.2255
    // and m is 0.369, so the colour is about (0.59, 0.82, 0.37), a green.
    const float hue = static_cast<float>(hash % 360u) / 60.0f;
    const float s = 0.55f, v = 0.82f;
    const float c = v * s, x = c * (1 - std::fabs(std::fmod(hue, 2.0f) - 1)), m = v - c;
    const int sector = static_cast<int>(hue);
    float r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    return {r + m, g + m, b + m, 1};
}

// T must have a kClassName for the log line. Callers have to test the result, which is null when
// the object or its component is missing.
template<typename T>
T* ComponentAt(GameObject* root, const char* path)
{
    GameObject* node = root ? root->Find(path) : nullptr;
    T* component = node ? node->GetComponent<T>() : nullptr;
    if (!component)
        Log::Warn("DesktopStoreSheet: the template has no {} at {}", T::kClassName, path);
    return component;
}

void SetLabel(GameObject* root, const char* path, const std::string& text)
{
    if (Text* label = ComponentAt<Text>(root, path))
        label->SetText(text);
}

} // namespace

DesktopStoreSheet::DesktopStoreSheet(Hooks hooks)
    : mHooks(std::move(hooks)), mSheet("DesktopStoreSheet", {.back = [this] { Close(); }, .gone = nullptr})
{
}

DesktopStoreSheet::~DesktopStoreSheet() = default;

std::string DesktopStoreSheet::DisplayNameOf(const std::string& packageId)
{
    // An id without a dot is used whole. One that ends in a dot gives an empty name, for which
    // Refresh draws "?" on the tile. The unsigned cast below is needed because toupper is
    // undefined for negative char values.
    const size_t dot = packageId.find_last_of('.');
    std::string name = dot == std::string::npos ? packageId : packageId.substr(dot + 1);
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

bool DesktopStoreSheet::Open(const std::string& packageId, const std::string& referrer)
{
    if (!Engine::Exists()) {
        Log::Warn("DesktopStoreSheet: no engine runs to show the store page of {}", packageId);
        return false;
    }
    // The buttons are not wired again here: their handlers are still attached, and a second
    // listener would make one press act twice.
    if (IsOpen()) {
        // The store navigates to the other page; the game stays paused behind it.
        mPackageId = packageId;
        mReferrer = referrer;
        Refresh();
        Log::Info("DesktopStoreSheet: showing the page of {} instead", packageId);
        return true;
    }
    GameObject* root = mSheet.Open(kTemplate);
    if (!root) {
        Log::Error("DesktopStoreSheet: the store page of {} is not shown", packageId);
        return false;
    }
    // A missing button is logged but does not stop the page from opening; the back key can still
    // close it.
    if (Button* install = ComponentAt<Button>(root, "Sheet/InstallButton"))
        install->onClick.AddListener([this] { Install(); }, kInstallAction);
    if (Button* close = ComponentAt<Button>(root, "Sheet/CloseButton"))
        close->onClick.AddListener([this] { Close(); }, kCloseAction);
    mPackageId = packageId;
    mReferrer = referrer;
    Refresh();
    Log::Info("DesktopStoreSheet: the store page of {} is open{}{}", packageId, referrer.empty() ? "" : ", referrer ",
              referrer);
    return true;
}

std::string DesktopStoreSheet::NameOf(const std::string& packageId) const
{
    // Every hook may be left unset, so each is tested before it is called.
    std::string title = mHooks.titleOf ? mHooks.titleOf(packageId) : std::string();
    return title.empty() ? DisplayNameOf(packageId) : title;
}

void DesktopStoreSheet::Refresh()
{
    GameObject* root = mSheet.GetRoot();
    if (!root)
        return;
    // Without the isInstalled hook, each app counts as not installed.
    const bool installed = mHooks.isInstalled && mHooks.isInstalled(mPackageId);
    const std::string name = NameOf(mPackageId);
    SetLabel(root, "Sheet/Name", Shortened(name, 18));
    SetLabel(root, "Sheet/PackageId", Shortened(mPackageId, 52));
    SetLabel(root, "Sheet/Status", installed ? "Installed on this phone" : "Not installed");
    SetLabel(root, "Sheet/AppTile/Initial", name.empty() ? "?" : name.substr(0, 1));
    if (Image* tile = ComponentAt<Image>(root, "Sheet/AppTile"))
        tile->SetColor(TileColourOf(mPackageId));
    // Parameters one after the other, so that the label can break the line between them.
    std::string referrer = mReferrer;
    // Works on a copy, since the install hook must get the referrer unchanged: "a=1&b=2" is shown
    // as "a=1 b=2".
    std::replace(referrer.begin(), referrer.end(), '&', ' ');
    SetLabel(root, "Sheet/Referrer", referrer.empty() ? "" : "Referrer: " + Shortened(referrer, 150));
    // Set both ways, because the same sheet may go from an installed app's page to one that is not
    // installed.
    if (GameObject* install = root->Find("Sheet/InstallButton"))
        install->SetActive(!installed);
}

void DesktopStoreSheet::Install()
{
    if (!IsOpen())
        return;
    // Asked again at the press, as the answer may have changed since the page was drawn.
    if (mHooks.isInstalled && mHooks.isInstalled(mPackageId)) {
        Log::Info("DesktopStoreSheet: {} is installed already", mPackageId);
    } else if (mHooks.install) {
        mHooks.install(mPackageId, mReferrer);
    }
    Close();
}

void DesktopStoreSheet::Close()
{
    if (!IsOpen())
        return;
    Log::Info("DesktopStoreSheet: the store page of {} closes", mPackageId);
    mSheet.Close();
}

} // namespace bb
