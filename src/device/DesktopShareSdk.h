#pragma once

#include "device/DeviceSheet.h"
#include "device/ShareSdk.h"

#include <optional>
#include <string>

namespace bb {

class GameObject;

// The emulated phone's share SDK. Sharing a link shows the phone's share sheet over the paused
// game (template "Prefabs/DeviceShareSheet", one of the phone's sheets, DeviceSheet): the link's
// site, the link itself, its title and description, and the controls Share and Cancel; the back
// key cancels. The result comes once the sheet has gone and the game runs again, in the
// Foreground phase of the engine's frame, on the main thread.
//
// `failWith` (the launcher's --share-error) makes every share that the player sends fail with
// that error text, as a phone without a network would; empty: shares succeed. A link that is no
// http or https address is refused with an error (nothing is shown). A share asked for while
// one is in progress fails at once with an error, and so does one with no running engine.
class DesktopShareSdk : public ShareSdk {
public:
    static constexpr const char* kTemplate = "Prefabs/DeviceShareSheet";
    // Names that input scripts press ("300 press DeviceShareSheet.Share").
    static constexpr const char* kShareAction = "DeviceShareSheet.Share";
    static constexpr const char* kCancelAction = "DeviceShareSheet.Cancel";

    explicit DesktopShareSdk(std::string failWith = {});
    ~DesktopShareSdk() override;

    bool IsInitialized() const override { return mInitialized; }
    void Initialize() override;
    void ShareLink(const LinkContent& content, ResultHandler done) override;

    // The Share control.
    void Send();
    // The Cancel control and the back key.
    void Cancel();

    bool IsOpen() const { return mSheet.IsOpen(); }
    bool HoldsForeground() const { return mSheet.HoldsForeground(); }
    GameObject* GetRoot() const { return mSheet.GetRoot(); }
    const LinkContent& GetContent() const { return mContent; }
    // How many shares have been sent from the sheet (successful or failed), for tests.
    int SentCount() const { return mSent; }

    // "https://www.example.com/x?y" -> "www.example.com"; "" when there is none.
    static std::string SiteOf(const std::string& url);
    // Whether `url` is an http or https address with a site, printable, at most 2048 characters.
    static bool IsShareableUrl(const std::string& url);

private:
    void Refresh();
    void Finish(Result result);
    // Hands a result to the game: in the next Foreground phase when an engine runs, else at once.
    void DeliverLater(ResultHandler done, Result result);
    void OnSheetGone();

    std::string mFailWith;
    bool mInitialized = false;
    LinkContent mContent;
    ResultHandler mDone;               // the share in progress
    std::optional<Result> mResult;     // its result, given when the sheet has gone
    int mSent = 0;
    DeviceSheet mSheet; // last: it goes first, while the fields its hooks read still exist
};

} // namespace bb
